-- run: --com2 sim:garno
-- A GARNO 4 node asked from the menu: its version, a bon record, a day
-- report, and a table cleared and opened.

step("version query answered", function()
  menu("VERSION-Anfragen")
  press("Enter")
  wait_message("^Version: GARNO%-4", 5)
  local r = result()
  check(r.code == 0, "the answer came in whole, not: " .. tostring(r.meaning))
end)

step("bon query answered with the first bon record", function()
  menu("GARNO 4 TISCH-BONS", "BON-Anfragen")
  press("Enter")
  wait_sent("^0018$", 5)
  wait_message("Kell +1 Pr%.1 Ti +12 +2%*PLU +101 Su: +9,00", 5)
  local r = result()
  if r.bid_ms and r.answer_ms then
    print(string.format("bid answered in %.1f ms, the record came %.1f ms after the query",
                        r.bid_ms, r.answer_ms))
  end
end)

step("day report of the departments", function()
  menu("GARNO 4 ABRECHNUNGEN", "Ges.Sparten  Abr.TAG")
  press("Enter")
  wait_message("^Gesamt Sparten TAG:", 5)
  wait_message("^Summe:", 5)
end)

step("table 33 cleared and opened", function()
  menu("GARNO 4 TISCH-BONS")
  check(number("Tisch Nr.", 33):find("33$"), "the table number line shows 33")
  -- The request after the clearing opens the table (MAKE) rather than
  -- only asking after it (TEST).
  menu("GARNO 4 TISCH-BONS", "Anfrage:")
  press("Right")
  check(screen("MENUE"):find("Öffne: +MAKE +33"), "the request line opens table 33")
  menu("GARNO 4 TISCH-BONS", "lösche & öffne Ti")
  press("Enter")
  local text, code, meaning = wait_sent("^000912%d%d%d%d%d%d00033$", 5)
  check(code == 0, "the node took the clearing " .. text .. ", not: " .. meaning)
  text, code, meaning = wait_sent("^001301%d%d%d00033$", 5)
  check(code == 0, "the node took the open request " .. text .. ", not: " .. meaning)
  local answer = wait_received("^0121", 5)
  check(answer:find("^012107%d%d%d00033"), "table 33 answered as newly opened: " .. answer)
  wait_message("Tisch +33 +Tisch neu angelegt", 5)
end)
