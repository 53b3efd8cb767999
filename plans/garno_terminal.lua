-- run: --com2 'sim:garno --terminal 1'
-- A GARNO 4 terminal asks for its tables and books on them; the station
-- answers from its table memory.

step("the terminal's table request is answered", function()
  wait_received("^0213", 10)
  local answer = wait_sent("^0021", 5)
  check(answer:find("^0021%d%d00400033"), "an answer for waiter 4, table 33: " .. answer)
end)

step("the terminal's booking is shown", function()
  wait_message("Kell +4 Pr%.1 Ti +33 +2%*PLU +42 Su: +7,00", 10)
end)

step("the next answer carries the booked sum from the table memory", function()
  wait_received("^0213", 10)
  local answer, code, meaning = wait_sent("^0021", 5)
  check(answer:sub(-6) == "000700", "table 33 holds 7,00; the answer was " .. answer)
  check(code == 0, "the terminal took the answer, not: " .. meaning)
end)
