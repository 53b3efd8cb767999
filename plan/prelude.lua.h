// The plan's own functions, written in Lua over the runner's primitives
// (the table P, which the plan never sees).
#pragma once

namespace plan {

// Defines the functions a plan calls, as one Lua chunk that gets the primitives as its argument P
// and keeps them in a local. Every wait_ function runs through wait_for(), which tries its search,
// then checks the deadline, then yields, so a search runs at least once even with 0 seconds. Event
// waits look only past the mark, and matched remembers per kind how far they got, so one event
// satisfies such a wait once. step() catches errors and lets P.step_end() decide what is raised
// again. lua_given must be copied before the first definition, because the declaring pass tells
// Lua's functions from the plan's by it.
inline constexpr const char* kPrelude = R"lua(
local P = ...
local find, format, concat, pack, unpack = string.find, string.format, table.concat,
    table.pack, table.unpack

-- What Lua itself gives the plan, before the plan's own functions.
local lua_given = {}
for k, v in pairs(_G) do lua_given[k] = v end

local KEYS = {
  Enter = 13, Esc = 27, Tab = 9, Backspace = 8, Space = 32,
  Home = 0x147, Up = 0x148, PgUp = 0x149, Left = 0x14B, Right = 0x14D,
  End = 0x14F, Down = 0x150, PgDn = 0x151, ["Alt+1"] = 0x178,
}

local function failure(message) return {failure = message} end
function fail(message) error(failure(tostring(message)), 0) end
function check(condition, message)
  if not condition then fail(message or "check failed") end
  return condition
end

function print(...)
  local t = pack(...)
  for i = 1, t.n do t[i] = tostring(t[i]) end
  P.out(concat(t, "\t"))
end

-- A key name ("Enter", "Down", "Alt+1") or a one-character string.
local function code_of(name)
  if type(name) == "number" then return name end
  local code = KEYS[name]
  if code then return code end
  if type(name) == "string" and #name == 1 then return name:byte() end
  P.error(format("press: no key called %q", tostring(name)))
end

function press(...)
  local codes = {}
  for i, name in ipairs({...}) do codes[i] = code_of(name) end
  P.keys(unpack(codes))
end

function press_n(name, n) for _ = 1, n do press(name) end end

-- Seconds as a plan gives them: a number (or a text of one), none below 0;
-- the C side takes a time beyond its longest as for ever.
local function seconds_of(what, seconds)
  local s = tonumber(seconds)
  if s == nil or s ~= s then
    P.error(format("%s: seconds must be a number, not %s", what, tostring(seconds)))
  end
  return math.max(0, s)
end

function sleep(seconds)
  local deadline = P.now() + seconds_of("sleep", seconds) * 1000
  while P.now() < deadline do P.yield(deadline) end
end

-- Waits until find_it() gives something, or fails after `seconds` with
-- what was expected and what showed instead.
local function wait_for(find_it, seconds, expected, showed)
  seconds = seconds_of("wait", seconds or 5)
  local deadline = P.now() + seconds * 1000
  while true do
    local r = pack(find_it())
    if r[1] ~= nil then return unpack(r, 1, r.n) end
    if P.now() >= deadline then
      fail(format("expected %s within %g s; %s", expected, seconds, showed()))
    end
    P.yield(deadline)
  end
end

-- Each kind of wait looks at what came after the plan's last key, past what
-- it matched before.
local matched = {}
local function find_event(kinds, pattern, code)
  local mark = P.mark()
  local from = matched[kinds]
  if not from or from.mark ~= mark then from = {mark = mark, i = mark} end
  for i = from.i + 1, P.count() do
    local kind, text, c, meaning, port = P.event(i)
    if kinds[kind] and (pattern == nil or find(text, pattern)) and (code == nil or c == code) then
      matched[kinds] = {mark = mark, i = i}
      return text, c, meaning, port
    end
  end
end

-- The last five events of these kinds, after `what`; `none` if there were none.
local function heard(kinds, what, none)
  local shown = {}
  for i = 1, P.count() do
    local kind, text, c, meaning = P.event(i)
    if kinds[kind] then
      shown[#shown + 1] = format("%s %s (%d%s)", kind, text, c, meaning ~= "" and ": " .. meaning or "")
    end
  end
  if #shown == 0 then return none end
  local from = math.max(1, #shown - 4)
  return what .. ":\n" .. concat(shown, "\n", from)
end

local function window_showed(name)
  return function()
    local text = P.screen(name):gsub("%s+$", "")
    if text == "" then return format("the window %s showed nothing", name) end
    return format("the window %s showed:\n%s", name, text)
  end
end

local MESSAGE = {message = true}
local FAULT = {fault = true}
local SENT = {["lsv2-sent"] = true, ["record-sent"] = true}
local RECEIVED = {["lsv2-received"] = true, ["record-received"] = true}
local EXCHANGE = {["lsv2-sent"] = true, ["record-sent"] = true,
                  ["lsv2-received"] = true, ["record-received"] = true}
local function exchanges() return heard(EXCHANGE, "the line showed", "the line showed nothing") end

function wait_message(pattern, seconds)
  return (wait_for(function() return find_event(MESSAGE, pattern) end, seconds,
                  format("a message line matching %q", pattern), window_showed("MELDUNG")))
end

function wait_sent(pattern, seconds)
  return wait_for(function() return find_event(SENT, pattern) end, seconds,
                  format("a sent text matching %q", pattern), exchanges)
end

function wait_received(pattern, seconds)
  return wait_for(function() return find_event(RECEIVED, pattern) end, seconds,
                  format("a received text matching %q", pattern), exchanges)
end

function wait_fault(pattern, seconds)
  return (wait_for(function() return find_event(FAULT, pattern) end, seconds,
                   format("a fault made matching %q", pattern), function()
    return heard(FAULT, "the faults made were", "no fault was made") .. "; " .. exchanges()
  end))
end

function wait_code(code, seconds)
  local text, c, meaning = wait_for(function() return find_event(EXCHANGE, nil, code) end,
                                    seconds, format("an exchange with result code %d", code),
                                    exchanges)
  return meaning, text
end

-- The screen or one window as text, a line per row.
function screen(name) return P.screen(name) end

function wait_screen(pattern, seconds, name)
  return wait_for(function()
    for line in (P.screen(name) .. "\n"):gmatch("(.-)\n") do
      if find(line, pattern) then return line end
    end
  end, seconds, format("%q on the screen", pattern), window_showed(name or "screen"))
end

-- What waits look at begins after what was heard so far.
function forget() P.set_mark(P.count()) end

function result(port)
  local r = {}
  for i = P.count(), 1, -1 do
    local kind, text, c, meaning = P.event(i)
    if EXCHANGE[kind] then
      r.kind, r.text, r.code, r.meaning = kind, text, c, meaning
      break
    end
  end
  r.bid_ms, r.ack_ms, r.answer_ms = P.timing(port)
  return r
end

function fault(kind, options)
  options = options or {}
  P.fault(kind, options.count or 1, options.ms or 0, options.at or 1, options.port or 0)
end

-- The modem lines: cts, dsr, dcd, ri (nil where the line has none) and
-- dtr, rts as the station's program set them.
function modem(options) return P.modem(options and options.port or 0) end

local MODEM_LINES = {"cts", "dsr", "dcd", "ri", "dtr", "rts"}
local function lines_now(port)
  local m, said = P.modem(port), {}
  for _, name in ipairs(MODEM_LINES) do
    local v = m[name]
    said[#said + 1] = name:upper() .. (v == nil and " none" or v and " on" or " off")
  end
  return "the lines are " .. concat(said, ", ")
end

function wait_modem(name, state, seconds, options)
  local known = false
  for _, n in ipairs(MODEM_LINES) do known = known or n == name end
  if not known then
    P.error(format("wait_modem: no modem line %q (%s)", tostring(name), concat(MODEM_LINES, ", ")))
  end
  if type(state) ~= "boolean" then P.error("wait_modem: the state is true or false") end
  local port = options and options.port or 0
  return wait_for(function() if P.modem(port)[name] == state then return true end end, seconds,
                  format("%s %s", name:upper(), state and "on" or "off"),
                  function() return lines_now(port) end)
end

-- Bytes of the plan's own on the line, between the station's exchanges.
function send(bytes, options)
  if type(bytes) ~= "string" then P.error("send: the bytes are a string") end
  P.send(bytes, options and options.port or 0)
end

local function trimmed(s) return (s:gsub("^%s+", ""):gsub("%s+$", "")) end
local function characters(s) return #s - select(2, s:gsub("[\128-\191]", "")) end

-- The line that reads `text`, else the first that begins with it, else one
-- that the window's width cut short of it.
local function line_of(lines, text, what)
  local width = select(6, P.menu())
  for i, l in ipairs(lines) do if trimmed(l) == text then return i end end
  for i, l in ipairs(lines) do
    if trimmed(l):sub(1, #text) == text then return i end
  end
  for i, l in ipairs(lines) do
    local t = trimmed(l)
    if characters(l) >= width and #t > 0 and text:sub(1, #t) == t then return i end
  end
  local names = {}
  for _, l in ipairs(lines) do
    local t = trimmed(l)
    if t ~= "" and not find(t, "^\u{2500}+$") then names[#names + 1] = format("%q", t) end
  end
  P.error(format("%s: no line %q in this menu; it has %s", what, text, concat(names, ", ")))
end

local function go_to(index)
  local _, current, lines = P.menu()
  local n = #lines
  local down = (index - current) % n
  if down <= n - down then press_n("Down", down) else press_n("Up", n - down) end
end

-- Goes from the top menu through each submenu to the last text's line;
-- a last text that heads a submenu opens it too.
function menu(...)
  local path = {...}
  while not P.menu() do press("Esc") end
  for i, text in ipairs(path) do
    local _, _, lines, _, opens = P.menu()
    local index = line_of(lines, text, "menu")
    go_to(index)
    if opens[index] then
      press("Enter")
    elseif i < #path then
      P.error(format("menu: %q opens no submenu", text))
    end
  end
end

-- Puts a value into a number line of the menu shown, as its keys would:
-- the line cleared and the digits typed, no Enter (which on some lines
-- does something: sends a record, opens the port at a new rate).
function number(label, value)
  local n = tonumber(tostring(value))
  n = n and math.tointeger(n)
  if n == nil or n < 0 then
    P.error(format("number: the value must be a whole number 0 or more, not %s", tostring(value)))
  end
  local _, _, lines = P.menu()
  local index = line_of(lines, label, "number")
  go_to(index)
  press("-")
  for digit in tostring(n):gmatch("%d") do press(digit) end
  -- The line as the screen shows it: the menu writes its own text of the
  -- line anew only once the line is left.
  local name = trimmed((trimmed(lines[index]):gsub("%d+$", "")))
  local line = ""
  for row in (P.screen("MENUE") .. "\n"):gmatch("(.-)\n") do
    if trimmed(row):sub(1, #name) == name then
      line = trimmed(row)
      break
    end
  end
  -- Typed digits beyond the field's width start a new number: a value that
  -- does not fit would leave another one there.
  if tonumber(line:match("(%d+)$")) ~= n then
    P.error(format("number: %s does not fit the line %q, which now reads %q", tostring(value),
                   label, line))
  end
  return line
end

local in_step = false
function step(name, fn, options)
  if in_step then P.error("step: a step inside a step") end
  P.step_begin(name)
  in_step = true
  local ok, err = xpcall(fn, P.located)
  in_step = false
  local rethrow = P.step_end(ok, err)
  if rethrow ~= nil then error(rethrow, 0) end
  if not ok and options and options.stop then
    error({abort = format("step %q failed", name)}, 0)
  end
  return ok
end

-- The environment of the plan's top level when it is run before the run
-- to name its steps: step() names one, print() says nothing, a check on
-- what the top level computed does not fail, and any other of the plan's
-- functions ends the pass.
P.declaring(function(declare)
  local env = {}
  local function action() error("an action outside a step", 0) end
  env._G = env
  env.step = function(name) declare(name) return true end
  env.print = function() end
  env.check = function(condition) return condition end
  env.fail = function() end
  return setmetatable(env, {__index = function(_, k)
    local v = lua_given[k]
    if v ~= nil then return v end
    if _G[k] ~= nil then return action end
  end})
end)
)lua";

}  // namespace plan
