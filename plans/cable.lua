-- run: --com2 /dev/ttyUSB0
-- A cable or an adapter checked with a loopback plug on its far end: TxD
-- to RxD (pins 3 and 2 of a DB9), RTS to CTS (7 and 8), DTR to DSR and DCD
-- (4 to 6 and 1). What the station sends comes back, and each output it
-- drops takes down the inputs wired to it, and only those. Give --com2 the
-- port the plug is on.

step("the plug answers the station's outputs", function()
  -- A network line learns them from the server a moment after it opens.
  for _ = 1, 20 do
    if modem().cts ~= nil then break end
    sleep(0.1)
  end
  check(modem().cts ~= nil, "the line has no modem lines (a pseudo-terminal or a raw network line)")
  wait_modem("cts", true, 2)
  wait_modem("dsr", true, 2)
  wait_modem("dcd", true, 2)
end)

step("what is sent comes back", function()
  -- Before any exchange the station shows what it receives as it comes.
  send("LOOP-1")
  wait_screen("LOOP%-1", 2, "MELDUNG")
end)

step("RTS dropped: CTS falls and comes back, DSR stays", function()
  fault("rts-drop", {ms = 300})
  wait_modem("cts", false, 1)
  check(modem().dsr, "DSR fell with CTS: RTS and DTR are joined in the plug")
  wait_modem("cts", true, 2)
end)

step("DTR dropped: DSR and DCD fall and come back, CTS stays", function()
  fault("dtr-drop", {ms = 300})
  wait_modem("dsr", false, 1)
  local m = modem()
  check(not m.dcd, "DCD stayed up without DTR: pin 1 is not joined to 4")
  check(m.cts, "CTS fell with DSR: RTS and DTR are joined in the plug")
  wait_modem("dsr", true, 2)
  wait_modem("dcd", true, 2)
end)
