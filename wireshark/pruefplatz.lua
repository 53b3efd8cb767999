-- The serial lines of a pruefplatz capture (pruefplatz or pruefplatz-sim
-- with --capture-format pcapng): one interface per port, link type USER0,
-- one packet per run of bytes in one direction, what the station made of an
-- exchange as the comment of the packet that ends it.
--
-- Protocols: lsv2 (the block protocol: ENQ bids, DLE '0' / DLE '1', STX
-- text ETX and its check character, EOT, NAK; GARNO 4 node and message type
-- and TOLV terminal address read from the text), mirax and kav (unframed
-- records; kav with its check character). Records carry no mark of their
-- family: it is taken from the preference "pruefplatz.records" or, on
-- "auto", from the shape of the run and the family seen last on the port.
--
-- A block cut over two or more packets (a pause of 100 ms or more inside
-- it, or a block that takes longer than a second at a slow rate) is put
-- together again in the packet that ends it.
--
-- Nothing here throws on a cut or garbled run: what cannot be read is left
-- out of the tree and said in an expert note.
--
-- Install: the global Lua plugin folder (Debian:
-- /usr/lib/x86_64-linux-gnu/wireshark/plugins/, where the package puts it)
-- or the personal one (~/.local/lib/wireshark/plugins/), or for one run:
--   tshark -X lua_script:pruefplatz.lua -r line.pcapng

local line = Proto("pruefplatz", "pruefplatz serial line")
local lsv2 = Proto("lsv2", "LSV2 block protocol")
local mirax = Proto("mirax", "MIRAX records")
local kav = Proto("kav", "KAV records")

local ENQ, STX, ETX, EOT, DLE, NAK = 0x05, 0x02, 0x03, 0x04, 0x10, 0x15

local bxor = (bit and bit.bxor) or (bit32 and bit32.bxor)

-- Fields -------------------------------------------------------------------

local f_direction = ProtoField.string("pruefplatz.direction", "Direction")
local f_meaning = ProtoField.string("pruefplatz.meaning", "Meaning")
line.fields = { f_direction, f_meaning }

local garno_types = {
  [5] = "report",
  [6] = "deletion",
  [7] = "bon record",
  [9] = "table operation",
  [13] = "table request",
  [18] = "bon query",
  [19] = "no bons",
  [21] = "table answer",
}
local garno_reports = {
  [13] = "version",
  [42] = "departments, day",
  [43] = "departments, month",
  [44] = "waiters, day",
  [45] = "waiters, month",
  [46] = "one waiter, day",
  [47] = "one waiter, month",
}
local tolv_codes = {
  [0x05] = "booking acknowledged",
  [0x94] = "clear totals",
  [0xB5] = "booking",
  [0xC9] = "table request",
  [0xCA] = "table answer",
  [0xDE] = "credit count-up",
  [0xDF] = "credit cancel",
}

local l_control = ProtoField.string("lsv2.control", "Control")
local l_text = ProtoField.string("lsv2.text", "Text")
local l_check = ProtoField.uint8("lsv2.check", "Check character", base.HEX)
local l_expected = ProtoField.uint8("lsv2.check_expected", "Check expected", base.HEX)
local l_check_ok = ProtoField.bool("lsv2.check_ok", "Check right")
local l_node = ProtoField.uint8("lsv2.garno.node", "GARNO 4 node", base.DEC)
local l_type = ProtoField.uint8("lsv2.garno.type", "GARNO 4 message type", base.DEC, garno_types)
local l_report = ProtoField.uint8("lsv2.garno.report", "GARNO 4 report", base.DEC, garno_reports)
local l_terminal = ProtoField.string("lsv2.tolv.terminal", "TOLV terminal")
local l_tolv_code = ProtoField.uint8("lsv2.tolv.code", "TOLV message", base.HEX, tolv_codes)
local l_tolv_answer = ProtoField.bool("lsv2.tolv.answer", "TOLV answer")
local l_begins = ProtoField.framenum("lsv2.begins_in", "Block begins in frame")
lsv2.fields = { l_control, l_text, l_check, l_expected, l_check_ok, l_node, l_type, l_report,
  l_terminal, l_tolv_code, l_tolv_answer, l_begins }

local m_record = ProtoField.string("mirax.record", "Record")
local m_kind = ProtoField.string("mirax.kind", "Kind")
mirax.fields = { m_record, m_kind }

local k_record = ProtoField.string("kav.record", "Record")
local k_kind = ProtoField.string("kav.kind", "Kind")
local k_check = ProtoField.uint8("kav.check", "Check character", base.HEX)
local k_expected = ProtoField.uint8("kav.check_expected", "Check expected", base.HEX)
local k_check_ok = ProtoField.bool("kav.check_ok", "Check right")
kav.fields = { k_record, k_kind, k_check, k_expected, k_check_ok }

local e_cut = ProtoExpert.new("pruefplatz.cut", "Cut off: the rest is not in this capture",
  expert.group.MALFORMED, expert.severity.WARN)
local e_garbled = ProtoExpert.new("pruefplatz.garbled", "Bytes that belong to nothing",
  expert.group.MALFORMED, expert.severity.WARN)
local e_check = ProtoExpert.new("pruefplatz.check_wrong", "Wrong check character",
  expert.group.CHECKSUM, expert.severity.WARN)
local e_continued = ProtoExpert.new("pruefplatz.continued",
  "Block not ended in this packet: put together where its end comes",
  expert.group.REASSEMBLE, expert.severity.CHAT)
local e_error = ProtoExpert.new("pruefplatz.error", "Dissector error",
  expert.group.MALFORMED, expert.severity.ERROR)
line.experts = { e_cut, e_garbled, e_check, e_continued, e_error }

local records_pref = {
  { 1, "auto", 1 },
  { 2, "mirax", 2 },
  { 3, "kav", 3 },
}
line.prefs.records = Pref.enum("Records are", 1,
  "Family of unframed records: auto (by their shape), mirax or kav", records_pref, false)

local fx_direction = Field.new("frame.packet_flags_direction")
local fx_interface = Field.new("frame.interface_id")
local fx_comment = Field.new("frame.comment")
local fx_name = Field.new("frame.interface_name")
local fx_description = Field.new("frame.interface_description")

-- State across packets, kept per frame so that a second pass sees what
-- the first saw.
-- A block not ended: its bytes so far, the frame it begins in, the last
-- frame that had a part of it.
local pending = {}   -- "interface/direction" -> {data =, frame =, last =}
local prefix = {}    -- frame number -> what was pending when it came
local continued_in = {} -- frame number -> the frame where its block goes on
local family_at = {} -- frame number -> "mirax" / "kav"
local last_family = {} -- interface -> "mirax" / "kav"
local proto_at = {} -- frame number -> "lsv2" / "records"
local last_proto = {} -- interface -> "lsv2" / "records"

function line.init()
  pending, prefix, continued_in, family_at, last_family, proto_at, last_proto =
      {}, {}, {}, {}, {}, {}, {}
end

-- Helpers ------------------------------------------------------------------

local function xor_of(s, from, to)
  local x = 0
  for i = from, to do x = bxor(x, s:byte(i)) end
  return x
end

local function printable(s)
  return (s:gsub("[^\32-\126]", function(c) return string.format("\\x%02X", c:byte()) end))
end

-- A text as a field's value: what the protocol allows as it is, anything
-- else escaped, so that a field is always valid UTF-8.
local function escaped(s)
  return (s:gsub("[^\32-\127]", function(c) return string.format("\\x%02X", c:byte()) end))
end

local function is_digit(b) return b and b >= 0x30 and b <= 0x39 end

local function all_hex(s) return s:match("^[0-9A-Fa-f]+$") ~= nil end

-- LSV2 ---------------------------------------------------------------------

-- What the text says of its sender and kind: TOLV terminals exchange hex
-- digit pairs, to and from address 55 40; anything else that begins with
-- digits is a GARNO 4 message, node and type two digits each.
local function name_text(text, tree, range)
  if #text >= 10 and #text % 2 == 0 and all_hex(text) then
    local to, from = text:sub(1, 4):upper(), text:sub(5, 8):upper()
    if to == "5540" or from == "5540" then
      -- A terminal's message goes to 55 40; the answer to the terminal,
      -- with the answer bit in its first byte.
      local terminal = to == "5540" and from or to
      local first = tonumber(terminal:sub(1, 2), 16)
      local answer = to ~= "5540"
      if answer then first = bxor(first, 0x80) end
      local address = string.format("%02X %s", first, terminal:sub(3, 4))
      local code = tonumber(text:sub(9, 10), 16)
      tree:add(l_terminal, range, address)
      tree:add(l_tolv_answer, range, answer)
      tree:add(l_tolv_code, range, code)
      return string.format("TOLV %s %s %s", tolv_codes[code] or string.format("code %02X", code),
        answer and "to" or "from", address)
    end
  end
  if #text >= 4 and text:match("^%d%d%d%d") then
    local node, kind = tonumber(text:sub(1, 2)), tonumber(text:sub(3, 4))
    tree:add(l_node, range, node)
    tree:add(l_type, range, kind)
    local words = garno_types[kind] or string.format("type %02d", kind)
    if kind == 5 and text:match("^%d%d%d%d%d%d") then
      local sub = tonumber(text:sub(5, 6))
      tree:add(l_report, range, sub)
      words = words .. ": " .. (garno_reports[sub] or string.format("%02d", sub))
    end
    return string.format("GARNO node %02d %s", node, words)
  end
  return nil
end

-- The block from STX at `at` in `s`; returns where the next thing begins,
-- or nil where the block does not end in `s`.
local function block(s, at, tvb, tree, summary)
  local etx = s:find("\3", at + 1, true)
  if not etx or etx + 1 > #s then return nil end
  local text = s:sub(at + 1, etx - 1)
  local sub = tree:add(tvb(at - 1, etx - at + 2), "Block")
  sub:add(l_text, tvb(at, etx - at - 1), escaped(text))
  if text:find("[^\32-\127]") then
    sub:add_proto_expert_info(e_garbled, "Characters not allowed in a text")
  end
  local expected = bxor(xor_of(s, at + 1, etx - 1), ETX)
  local got = s:byte(etx + 1)
  sub:add(l_check, tvb(etx, 1), got)
  sub:add(l_expected, tvb(etx, 1), expected)
  local ok = got == expected
  local ok_item = sub:add(l_check_ok, tvb(etx, 1), ok)
  if not ok then
    ok_item:add_proto_expert_info(e_check,
      string.format("Wrong check character %02X (expected %02X)", got, expected))
  end
  local named = name_text(text, sub, tvb(at, math.max(etx - at - 1, 0)))
  summary[#summary + 1] = string.format('STX "%s" ETX %02X%s%s', printable(text), got,
    ok and "" or string.format(" (expected %02X)", expected), named and (" " .. named) or "")
  return etx + 2
end

local function dissect_lsv2(s, tvb, pinfo, tree, key, begins)
  local summary = {}
  local sub = tree:add(lsv2, tvb(), "LSV2")
  if begins then sub:add(l_begins, begins) end
  local i = 1
  while i <= #s do
    local c = s:byte(i)
    if c == ENQ or c == EOT or c == NAK then
      local word = c == ENQ and "ENQ" or c == EOT and "EOT" or "NAK"
      sub:add(l_control, tvb(i - 1, 1), word)
      summary[#summary + 1] = word
      i = i + 1
    elseif c == DLE then
      local d = s:byte(i + 1)
      if d == 0x30 or d == 0x31 then
        local word = d == 0x30 and "DLE 0" or "DLE 1"
        sub:add(l_control, tvb(i - 1, 2), word)
        summary[#summary + 1] = word
        i = i + 2
      else
        local item = sub:add(l_control, tvb(i - 1, 1), "DLE")
        item:add_proto_expert_info(d and e_garbled or e_cut,
          d and string.format("DLE followed by %02X, not '0' or '1'", d) or "DLE at the end")
        summary[#summary + 1] = "DLE ?"
        i = i + 1
      end
    elseif c == STX then
      local next_at = block(s, i, tvb, sub, summary)
      if not next_at then
        -- The rest comes in a later packet of the same direction.
        if not pinfo.visited then
          pending[key] = { data = s:sub(i), frame = begins or pinfo.number, last = pinfo.number }
        end
        -- Known once a pass has seen the packets after this one.
        local later = continued_in[pinfo.number]
        if later then
          sub:add_proto_expert_info(e_continued, "Block continues in frame " .. later)
        elseif pinfo.visited then
          sub:add_proto_expert_info(e_cut, "Block without ETX and check character")
        else
          sub:add_proto_expert_info(e_continued)
        end
        summary[#summary + 1] = "STX \"" .. printable(s:sub(i + 1)) .. "\" ..."
        break
      end
      i = next_at
    else
      local j = i
      while j <= #s and s:byte(j) ~= ENQ and s:byte(j) ~= STX and s:byte(j) ~= EOT
          and s:byte(j) ~= DLE and s:byte(j) ~= NAK do
        j = j + 1
      end
      sub:add_proto_expert_info(e_garbled,
        string.format("%d bytes outside a block: %s", j - i, printable(s:sub(i, j - 1))))
      summary[#summary + 1] = "?"
      i = j
    end
  end
  return table.concat(summary, " ")
end

-- Records ------------------------------------------------------------------

-- Digits after the letter; a table record has five from the device, six
-- from the station.
local kav_fields = { ["@"] = { 5, 6 }, A = { 3 }, B = { 3 }, C = { 3 }, K = { 4 }, S = { 4 },
  Q = { 6 }, q = { 6 }, T = { 7 }, W = { 4 } }
local kav_kinds = {
  ["@"] = "table", A = "waiter release", B = "waiter block", C = "waiter delete",
  K = "credit count-up", S = "credit cancel", Q = "auto credit count-up",
  q = "auto credit cancel", T = "waiter table", W = "waiter release or block",
}
local answers = { R = "answer: right", F = "answer: wrong", f = "answer: wrong", E = "poll" }

-- The KAV records of `s` in order, each {from, to, kind, check position};
-- nil where `s` is not made of them. `checked`: all checks right.
local function kav_records(s)
  local out, i, checked = {}, 1, true
  while i <= #s do
    local c = s:sub(i, i)
    local lengths = kav_fields[c]
    if answers[c] then
      out[#out + 1] = { from = i, to = i, kind = answers[c] }
      i = i + 1
    elseif lengths or is_digit(s:byte(i)) then
      local n
      if c == "K" then
        n = is_digit(s:byte(i + 5)) and 8 or 4
      elseif not lengths then
        n = 8 -- the station's answer to a poll: nine digits, no letter
      else
        -- The length whose check is right, else the one that ends the run.
        for _, m in ipairs(lengths) do
          if i + m + 1 <= #s and s:byte(i + m + 1) == xor_of(s, i, i + m) then n = m; break end
        end
        if not n then
          for _, m in ipairs(lengths) do
            if i + m + 1 == #s then n = m end
          end
        end
        n = n or lengths[1]
      end
      local last = i + n
      if last + 1 > #s then
        out[#out + 1] = { from = i, to = #s, kind = kav_kinds[c] or "answer to a poll", cut = true }
        return out, false
      end
      local expected = xor_of(s, i, last)
      local ok = s:byte(last + 1) == expected
      checked = checked and ok
      out[#out + 1] = { from = i, to = last, kind = kav_kinds[c] or "answer to a poll",
        check = last + 1, expected = expected, ok = ok }
      i = last + 2
    else
      return nil
    end
  end
  return out, checked
end

local mirax_set = "[0-9E@KSCYZ]"
local function mirax_length(c)
  if c == "@" or c == "K" or c == "S" then return 7 end
  if c == "C" then return 3 end
  return 14
end
local mirax_kinds = { ["@"] = "table", K = "credit count-up", S = "credit cancel", C = "clear" }

local function mirax_records(s)
  local out, i = {}, 1
  while i <= #s do
    local c = s:sub(i, i)
    if c == "R" or c == "F" or (c == "E" and not s:sub(i + 1, i + 1):match(mirax_set)) then
      out[#out + 1] = { from = i, to = i, kind = answers[c] }
      i = i + 1
    elseif c:match(mirax_set) then
      local last = i + mirax_length(c) - 1
      local r = s:sub(i, math.min(last, #s))
      if not r:match("^" .. mirax_set .. "+$") or last > #s then
        out[#out + 1] = { from = i, to = math.min(last, #s), kind = "record", cut = true }
        return out
      end
      local kind = mirax_kinds[c]
      if not kind then
        kind = (r:sub(14, 14) ~= "0" and "storno" or "bon record") ..
            string.format(": waiter %d, table %d, %d x PLU %d", tonumber(r:sub(1, 3)) or 0,
              tonumber(r:sub(4, 6)) or 0, tonumber(r:sub(11, 13)) or 0, tonumber(r:sub(7, 10)) or 0)
      end
      out[#out + 1] = { from = i, to = last, kind = kind }
      i = last + 1
    else
      return nil
    end
  end
  return out
end

-- The family a port's description names: the simulator's "kav on ...",
-- the station's "sim:kav ...".
local function described_family(description)
  for _, f in ipairs({ "mirax", "kav" }) do
    if description:match("^" .. f .. " ") or description:match("sim:" .. f .. "%f[^%w]") then
      return f
    end
  end
  return nil
end

local function family_of(s, pinfo, interface, description)
  if family_at[pinfo.number] then return family_at[pinfo.number] end
  local forced = records_pref[line.prefs.records]
  local family = forced and forced[2] ~= "auto" and forced[2] or described_family(description)
  if not family then
    local k, checked = kav_records(s)
    local m = mirax_records(s)
    local single = #s == 1
    if single then
      family = last_family[interface]
    elseif k and checked then
      family = "kav"
    elseif m and not m[#m].cut then
      family = "mirax"
    elseif k then
      family = "kav"
    end
    family = family or last_family[interface] or "mirax"
  end
  if not pinfo.visited then
    last_family[interface] = family
    family_at[pinfo.number] = family
  end
  return family
end

local function dissect_records(s, tvb, pinfo, tree, interface, description)
  local family = family_of(s, pinfo, interface, description)
  local summary = {}
  if family == "kav" then
    local sub = tree:add(kav, tvb(), "KAV")
    local records = kav_records(s)
    if not records then
      sub:add_proto_expert_info(e_garbled, "Not KAV records: " .. printable(s))
      return "KAV", "? " .. printable(s)
    end
    for _, r in ipairs(records) do
      local text = s:sub(r.from, r.to)
      local item = sub:add(k_record, tvb(r.from - 1, r.to - r.from + 1), escaped(text))
      item:add(k_kind, tvb(r.from - 1, 1), r.kind)
      if r.cut then
        item:add_proto_expert_info(e_cut, "Record without its check character")
        summary[#summary + 1] = printable(text) .. " ..."
      elseif r.check then
        local got = s:byte(r.check)
        item:add(k_check, tvb(r.check - 1, 1), got)
        item:add(k_expected, tvb(r.check - 1, 1), r.expected)
        local ok = item:add(k_check_ok, tvb(r.check - 1, 1), r.ok)
        if not r.ok then
          ok:add_proto_expert_info(e_check,
            string.format("Wrong check character %02X (expected %02X)", got, r.expected))
        end
        summary[#summary + 1] = string.format("%s check %02X%s", printable(text), got,
          r.ok and "" or string.format(" (expected %02X)", r.expected))
      else
        summary[#summary + 1] = text
      end
    end
    return "KAV", table.concat(summary, " ")
  end
  local sub = tree:add(mirax, tvb(), "MIRAX")
  local records = mirax_records(s)
  if not records then
    sub:add_proto_expert_info(e_garbled, "Not MIRAX records: " .. printable(s))
    return "MIRAX", "? " .. printable(s)
  end
  for _, r in ipairs(records) do
    local text = s:sub(r.from, r.to)
    local item = sub:add(m_record, tvb(r.from - 1, r.to - r.from + 1), escaped(text))
    item:add(m_kind, tvb(r.from - 1, 1), r.kind)
    if r.cut then item:add_proto_expert_info(e_cut, "Record cut short") end
    summary[#summary + 1] = printable(text) .. (r.cut and " ..." or "")
  end
  return "MIRAX", table.concat(summary, " ")
end

-- The line -----------------------------------------------------------------

local function starts_block_protocol(b)
  return b == ENQ or b == STX or b == EOT or b == DLE or b == NAK
end

local function dissect(tvb, pinfo, tree)
  local top = tree:add(line, tvb(), "pruefplatz serial line")
  local fd = fx_direction()
  local direction = fd and fd.value or 0
  local word = direction == 1 and "received" or direction == 2 and "sent" or "-"
  top:add(f_direction, word)
  local comments = { fx_comment() }
  local notes = {}
  for _, c in ipairs(comments) do notes[#notes + 1] = tostring(c.value) end
  local meaning = table.concat(notes, "; ")
  if #notes > 0 then top:add(f_meaning, meaning) end
  local fname = fx_name()
  if fname then
    if direction == 1 then pinfo.cols.src = tostring(fname.value) end
    if direction == 2 then pinfo.cols.dst = tostring(fname.value) end
  end
  local fi = fx_interface()
  local interface = fi and fi.value or 0
  local key = interface .. "/" .. direction

  pinfo.cols.protocol = "pruefplatz"
  local info
  if tvb:len() == 0 then
    info = meaning ~= "" and meaning or "(no bytes)"
    pinfo.cols.info = info
    return
  end
  local s = tvb:raw()
  local first = s:byte(1)

  -- The rest of a block begun in an earlier packet of this direction.
  if not pinfo.visited then
    local p = pending[key]
    pending[key] = nil
    if p and (p.data:byte(-1) == ETX or not starts_block_protocol(first)) then
      prefix[pinfo.number] = p
      continued_in[p.last] = pinfo.number
    end
  end
  local p = prefix[pinfo.number]
  -- Bytes that are no records on a port that carries blocks are taken as
  -- a garbled part of the block protocol.
  if not pinfo.visited then
    local blocks = p or starts_block_protocol(first) or meaning:match("^lsv2%-") or
        last_proto[interface] == "lsv2" and not kav_records(s) and not mirax_records(s)
    proto_at[pinfo.number] = blocks and "lsv2" or "records"
    last_proto[interface] = proto_at[pinfo.number]
  end
  local proto_name
  if proto_at[pinfo.number] == "lsv2" then
    local whole, shown, begins = s, tvb, nil
    if p then
      whole = p.data .. s
      shown = ByteArray.new(whole, true):tvb("Block put together")
      begins = p.frame
    end
    proto_name = "LSV2"
    info = dissect_lsv2(whole, shown, pinfo, tree, key, begins)
  else
    local fdesc = fx_description()
    proto_name, info = dissect_records(s, tvb, pinfo, tree, interface,
      fdesc and tostring(fdesc.value) or "")
  end
  pinfo.cols.protocol = proto_name
  pinfo.cols.info = (word ~= "-" and (word .. " ") or "") .. info ..
      (meaning ~= "" and ("  [" .. meaning .. "]") or "")
end

function line.dissector(tvb, pinfo, tree)
  local ok, err = pcall(dissect, tvb, pinfo, tree)
  if not ok then
    tree:add_proto_expert_info(e_error, "Dissector error: " .. tostring(err))
  end
  return tvb:len()
end

DissectorTable.get("wtap_encap"):add(wtap.USER0, line)
