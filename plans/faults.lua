-- run: --com2 sim:garno
-- Faults on the station's side against a GARNO 4 node: each is made once,
-- on the next exchange, and the node has to cope with it.

local function bon_query()
  menu("GARNO 4 TISCH-BONS", "BON-Anfragen")
  press("Enter")
end

step("a wrong check character is answered NAK", function()
  fault("bad-check")
  bon_query()
  wait_fault("check character", 5)
  local _, code, meaning = wait_sent("^0018$", 5)
  check(code ~= 0, "the node refused the block, not: " .. meaning)
  print("the station's result: " .. code .. " " .. meaning)
end)

step("a bid answered NAK is made again", function()
  fault("nak-bid")
  bon_query()
  wait_fault("NAK", 5)
  wait_message("Kell +1 ", 5)
end)

step("a bid left unanswered is made again", function()
  fault("ignore-bid")
  bon_query()
  wait_fault("unanswered", 5)
  wait_message("Kell +%d ", 5)
end)

step("a withheld acknowledgement", function()
  fault("withhold-ack")
  bon_query()
  wait_fault("withheld", 5)
  local _, code, meaning = wait_received(".", 5)
  print("the station's result: " .. code .. " " .. meaning)
end)

step("an answer 300 ms late still arrives", function()
  fault("late", {ms = 300})
  bon_query()
  wait_fault("held back", 5)
  wait_message("Kell +%d ", 5)
  local r = result()
  check(r.bid_ms and r.bid_ms >= 300, "the bid took 300 ms or more: " .. tostring(r.bid_ms))
end)

step("a break, and the next query is answered", function()
  fault("break")
  sleep(0.5)
  bon_query()
  wait_message("Kell +%d ", 5)
end)
