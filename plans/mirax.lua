-- run: --com2 sim:mirax
-- A MIRAX device polled for its bon records and sent table records.

step("a poll brings the first bon record", function()
  menu("MIRAX neues Protokoll", "BON-Anfragen")
  press("Enter")
  wait_sent("^E$", 5)
  wait_message("^MIRAX: Bon +Kel%. +1, Tisch +5, Plu +123, Stk +2", 5)
  local _, _, meaning = wait_received("^0010050123", 5)
  check(meaning:find("R"), "the station acknowledged it: " .. meaning)
end)

step("table records cleared and opened, and answered", function()
  menu("MIRAX neues Protokoll", "lösche & öffne Ti")
  press("Enter")
  wait_sent("^@000000$", 5)
  wait_sent("^@000001$", 5)
  wait_received("^R$", 5)
end)

step("the automatic poll fetches the rest, then the device has none", function()
  menu("MIRAX neues Protokoll", "BON-Anfragen")
  press("Right")
  wait_message("^MIRAX: Bon +Kel%. +3, Tisch +12, Plu +77, Stk +3", 10)
  wait_received("^F$", 10)
  press("Left")
end)
