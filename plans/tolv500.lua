-- run: --com2 'sim:tolv500 --terminal 1'
-- A TOLV 500 terminal asks for table 12 and books on it.

step("the terminal's table request is shown", function()
  wait_message("TOLV 500 Anfrage: Kellner: +7 Tisch +12", 10)
end)

step("the table is answered as newly opened", function()
  local answer = wait_sent("^923C5540CA06", 5)
  check(answer == "923C5540CA06070500000000", "status 5 and sum 0,00, not " .. answer)
end)

step("the booking is shown and acknowledged", function()
  wait_message("TOLV 500: Kell: +7 Ti +12 +3%*PLU +258", 10)
  wait_sent("^923C554005$", 5)
end)

step("the next answer carries the booked sum", function()
  local answer = wait_sent("^923C5540CA06", 10)
  check(answer == "923C5540CA0607002C010000", "status 0 and sum 3,00, not " .. answer)
end)
