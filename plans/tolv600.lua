-- run: --com2 sim:tolv600
-- A TOLV 600 terminal takes a credit and the clearing of its totals.

step("credit taken", function()
  menu("TOLV 600 Test", "Credit")
  press("Enter")
  local _, code, meaning = wait_sent("^55405540DE060101000100$", 5)
  check(code == 0, "acknowledged, not: " .. meaning)
end)

step("the day's totals cleared", function()
  menu("TOLV 600 Test", "Lösche gesamt")
  press("Enter")
  local _, code, meaning = wait_sent("^55405540940100$", 5)
  check(code == 0, "acknowledged, not: " .. meaning)
end)

step("the month's totals cleared", function()
  press("Right", "Enter")
  local _, code, meaning = wait_sent("^55405540940180$", 5)
  check(code == 0, "acknowledged, not: " .. meaning)
end)
