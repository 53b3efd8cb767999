-- run: --com2 'sim:kav --bad-check 2'
-- A KAV device whose every second record comes with a wrong check.

step("a poll brings a record with its check right", function()
  menu("KAV + Prüfsumme", "BON-Anfragen")
  press("Enter")
  local _, _, meaning = wait_received("^@01203", 5)
  check(meaning:find("check right"), "the check was taken as right: " .. meaning)
  wait_message("^KAV: Tisch anlegen +Tisch +12, Kel +3", 5)
end)

step("a record with a wrong check is answered F", function()
  press("Enter")
  local text, _, meaning = wait_received(".", 5)
  check(meaning:find("wrong"), "the check of " .. text .. " was taken as wrong: " .. meaning)
  wait_message("FEHLER Chk", 5)
end)

step("the station's table record passes the device's check", function()
  menu("KAV + Prüfsumme", "lösche & öffne Ti")
  press("Enter")
  wait_sent("^@000001$", 5)
  wait_received("^R$", 5)
end)
