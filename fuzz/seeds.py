#!/usr/bin/env python3
"""Writes the seed corpora (fuzz/corpus/TARGET/NAME) from readable cases:
each seed is an input that reaches a path worth growing from."""

import os

HERE = os.path.dirname(os.path.abspath(__file__))
ENQ, STX, ETX, EOT, DLE, NAK = 5, 2, 3, 4, 0x10, 0x15


def bcc(text):
    c = ETX
    for b in text:
        c ^= b
    return c


def block(text):
    return bytes([STX]) + text + bytes([ETX, bcc(text)])


def room(n, stored=True):
    sel = (n - 1) | (0 if stored else 0x8000)
    return bytes([sel & 0xFF, sel >> 8])


HEX = "0123456789ABCDEFabcdef"
MIRAX = "0123456789E@KSCYZRF\r"
KEYS = ["Enter", "Esc", "Tab", "Home", "Up", "PgUp", "Left", "Right", "End", "Down", "PgDn",
        "Alt1", "+", "-", "0", "1", "2", "5", "9", "J", "j", "n"]


def keys(*names):
    return b"".join(bytes([0, KEYS.index(n)]) for n in names)


def call(text):
    return bytes([4, len(text)]) + bytes((b - 0x20) % 0x60 for b in text)


def tolv(text):
    return bytes(HEX.index(c) for c in text)


GARNO_TYPES = ["05", "07", "13", "19", "21"]
GARNO_SUBS = ["13", "42", "43", "44", "45", "46", "47"]
GARNO_OTHER = "ABCDEF -+.x"


def garno_char(c):
    if c.isdigit():
        return int(c)
    if ord(c) - 0x20 <= 0x3D:
        return 0xC0 + ord(c) - 0x20
    return next(b for b in range(0xA0, 0xC0) if GARNO_OTHER[b % 11] == c)


def garno(text, repeat=None):
    """A GARNO 4 message: node and type (and for 05 the sub-kind) by index,
    the body by character; repeat=(unit index, times) repeats its last field."""
    out = bytes([int(text[0:2])])
    if text[2:4] in GARNO_TYPES:
        out += bytes([GARNO_TYPES.index(text[2:4])])
    else:
        out += bytes([0xC0, ord(text[2]) - 0x20, ord(text[3]) - 0x20])
    body = text[4:]
    if text[2:4] == "05":
        out += bytes([GARNO_SUBS.index(body[0:2])])
        body = body[2:]
    out += bytes(garno_char(c) for c in body)
    if repeat:
        out += bytes([0xFE, repeat[0] + 3 * (repeat[1] - 1)])
    return out + b"\xff"


KAV_LETTERS = "@ABCKSQqTWERFf"


def kav(*runs):
    """KAV runs: digits and letters by character, "!" the run's right check
    character, other bytes raw."""
    out = b""
    for r in runs:
        for c in r:
            if c.isdigit():
                out += bytes([int(c)])
            elif c in KAV_LETTERS:
                out += bytes([0x80 + (KAV_LETTERS.index(c) - 0x80 % 14) % 14])
            elif c == "!":
                out += b"\xb0"
            else:
                out += bytes([0xC0, ord(c)])
        out += b"\xff"
    return out


def kav_setup(mode, kel, plu, tis):
    return bytes([mode, kel, plu & 0xFF, plu >> 8, tis & 0xFF, tis >> 8])


IAC, SB, SE, WILL, WONT, DO, DONT, COM_PORT = 255, 250, 240, 251, 252, 253, 254, 44


def telnet(*ops, cuts=b""):
    """A server's stream for the Telnet target: ("data", bytes), ("verb",
    WILL..DONT, option), ("command", index), ("sub", bytes), ("rate", rate),
    ("endless", extra); then where it is cut (and set) in pieces."""
    out = b""
    for op in ops:
        if op[0] == "data":
            out += b"".join(bytes([1, b]) for b in op[1])
        elif op[0] == "verb":
            out += bytes([2, op[1] - WILL]) + (bytes([0]) if op[2] == COM_PORT else bytes([1, op[2]]))
        elif op[0] == "command":
            out += bytes([3, op[1]])
        elif op[0] == "sub":
            out += bytes([4, len(op[1])]) + op[1]
        elif op[0] == "rate":
            out += bytes([5, 1]) + op[1].to_bytes(4, "big")
        elif op[0] == "endless":
            out += bytes([5, 2 * op[1]]) + b"x" * 300
    return out + b"\0" + cuts


def capture(how, *lines):
    return bytes([how]) + "".join(l + "\n" for l in lines).encode()


SEEDS = {
    "lsv2_receive": {
        "block": room(2000) + bytes([ENQ]) + block(b"0019") + bytes([EOT]),
        "check-05": room(2000) + bytes([ENQ]) + block(b"0005130001") + bytes([EOT]),
        "nak": room(2000) + bytes([ENQ, NAK]),
        "wrong-check": room(2000) + bytes([ENQ, STX]) + b"0019" + bytes([ETX, 0x4A]),
        "long": room(2000) + bytes([ENQ]) + block(b"A" * 1995) + bytes([EOT]),
        "too-long": room(10) + bytes([ENQ]) + block(b"0123456789AB") + bytes([EOT]),
        "unstored": room(100, stored=False) + bytes([ENQ]) + block(b"0019") + bytes([EOT]),
        "control": room(2000) + bytes([ENQ, STX]) + b"00\x80\x01" + bytes([ETX, 0, EOT]),
    },
    "number": {
        "waiter": bytes([0, 7, 0, 0, 0, 61]) + b"123\xe1",
        "table-plus": bytes([1, 0x39, 0x30, 0, 0, 61]) + b"9+-5\xe1",
        "sum": bytes([5, 0x40, 0x42, 0x0F, 0, 20]) + b"+++\xe1",
        "byte": bytes([4, 0xFF, 0xFF, 0xFF, 0xFF, 61]) + b"999\xe1",
        "own": bytes([0xC0, 3]) + b"ul9" + bytes([9]) + b"%lu %5d %" + bytes([1, 2, 3, 4, 30]) + b"12",
    },
    "keys": {
        "plain": bytes([0x60, ord("a"), 0x60, 0x84, 0x60, 0xFC, 0xF0]),
        "alt": bytes([0xA0, 0x60, ord("1"), 0xA0, 0x60, ord("x"), 0xF0]),
        "function": bytes([0x00, 0x09, 0x00, 0x03, 0x01, 0x02, 0x40, 0xF0]),
        "unicode": bytes([0xB0, 0x50, 0x25, 0x00, 0xB0, 0xAC, 0x20, 0x00, 0xF0]),
        "resize-esc": bytes([0xA0, 0x50, 0xF0, 0xA0, 0xA0]),
    },
    "options": {
        "pty": b"--com2\0pty:/tmp/com2",
        "all": b"--com1=/dev/ttyS0\0--com2\0none\0--com3=pty:a\0--com4\0/dev/ttyUSB0",
        "help": b"--help\0-h",
        "twice": b"--com3\0pty:x\0--com3\0pty:x",
        "same": b"--com1\0pty:/tmp/./x\0--com2\0/tmp/x",
        "unknown": b"--baud\0009600",
        "network": b"--com1=rfc2217:h:7000\0--com2\0tcp:[::1]:7001\0--com3\0h:7000",
    },
    "main_loop": {
        "walk": keys("Down", "Enter", "Down", "Down", "Enter", "Esc", "End", "Up", "Home", "PgUp",
                     "Esc", "n", "Esc", "J"),
        "numbers": keys("Down", "Down", "Enter", "Down", "1", "2", "+", "Enter", "Esc", "Esc",
                        "j"),
        "receive": bytes([3, 2]) + b"Hi" + bytes([3, 0, ENQ]) + call(b"0019") + call(b"0005130001"),
        "tolv": bytes([3, 0, ENQ, 7, 16]) + tolv("40123CC900070C00"),
        "send": keys("Enter", "Enter", "Enter") + bytes([5, 2]) + keys("Alt1", "Esc", "Esc", "J"),
        "silent-peer": bytes([6, 0]) + keys("Enter", "Enter", "Enter", "Esc", "Esc", "J"),
    },
    "tolv_decoder": {
        "request-booking": tolv("40123CC900070C00") + b"\xff" + tolv("40123CB50007020103000C00"),
        "minus": tolv("40123CB5000702FFFF0C00") + b"\xff" + tolv("40923CC900070C00"),
        "other-code": tolv("40123CA0000701") + b"\xff" + tolv("40"),
    },
    "mirax_decoder": {
        "bon": bytes([0]) + bytes(MIRAX.index(c) for c in "00100501230020"),
        "poll": bytes([1]) + bytes(MIRAX.index(c) for c in "E\r"),
        "records": bytes([0]) + bytes(MIRAX.index(c) for c in "@005001CYZR00000\r"),
        "storno-zero": bytes([1]) + bytes(MIRAX.index(c) for c in "0010050123000100100501230021"),
    },
    "garno_decoder": {
        "version": bytes([0]) + garno("0005130001") + garno("000513")
        + garno("0005130001GARNO-CONTROL V 1.990101"),
        "bons-and-tables": bytes([0]) + garno("0013010030001")
        + garno("0007000000030030010001200001000050000350") + garno("00130100300012")
        + garno("00130000400012") + garno("00130100300009") + garno("00130100300055"),
        "departments": bytes([0]) + garno("0005420000" + "00000100000000019999999900000000",
                                          (2, 24)),
        "waiters": bytes([0x80]) + garno("0005440000" + "0010000123400000100", (1, 6))
        + garno("0005460007" + "00000100", (0, 24)),
        "answers": bytes([0]) + garno("00210500300012" + "00000350") + garno("0019") + garno("0099"),
        "forced": bytes([3]) + garno("00130199900012") + garno("00130100100077"),
    },
    "kav_decoder": {
        "records": kav_setup(0, 1, 1, 0)
        + kav("A012!", "B012!", "C012!", "@01203!", "K00030025!", "S0025!", "Q012025!",
              "q012025!", "T0070121!", "W0121!"),
        "wrong": kav_setup(0, 1, 1, 0) + kav("A012\x00", "T007012"),
        "poll": kav_setup(0, 12, 3456, 789) + kav("E", "E0"),
        "short": kav_setup(2, 1, 1, 0) + kav("A0", "@", "K"),
        "mode-1-auto": kav_setup(0x81, 5, 25, 12) + kav("K0025!", "E"),
        "answers": kav_setup(0, 1, 1, 0) + kav("R", "F", "f", "x"),
    },
    "telnet": {
        "opening": telnet(("verb", WILL, 3), ("verb", DO, 3), ("verb", WILL, 1), ("verb", DONT, 1),
                          ("verb", DO, 0), ("verb", WILL, 0), ("verb", DO, COM_PORT),
                          ("data", b"\x05\xff0"), cuts=b"\x02\x81\x40\x03"),
        "acks": telnet(("verb", DO, COM_PORT), ("rate", 9600), ("sub", bytes([COM_PORT, 102, 8])),
                       ("data", b"ab"), ("command", 1), ("data", bytes([IAC, SE])),
                       cuts=b"\x00\x01\xc5\x07"),
        "refused": telnet(("verb", DONT, COM_PORT), ("verb", DO, 24), ("verb", WONT, 0),
                          ("sub", bytes([24, 1])), ("data", b"x")),
        "endless": telnet(("data", b"ok"), ("verb", DO, COM_PORT), ("endless", 0), ("data", b"no"),
                          cuts=b"\x3f\x3f\x3f\x3f\x3f\x3f"),
    },
    "replay": {
        "station": capture(1, "# line capture", "  100 COM2 TX 05  |.|", "  101 COM2 RX 10 30  |.0|",
                           "  102 COM2 TX 02 30 03 33  |.0.3|", "  110 COM2 RX 10 31  |.1|",
                           "  300 COM2 RX 05  |.|"),
        "ports": capture(0x10, "  100 COM1 RX 31  |1|", "  100 COM2 RX 32  |2|",
                         "  5000 COM1 RX 33  |3|\r"),
        "simulator": capture(2, "  100 TX 05  |.|", "  101 RX 10 30  |.0|", "  102 TX 41  |A|",
                             "  90 TX 41 42"),
        "far": capture(1, "1 RX 41", "999999999999999999 RX 42", "0 RX 43", "5 COM2 RX 44"),
        "bad": capture(1, "  12 COM2 RX 05  |.|", "\x1b]0;x\x07"),
    },
}

SEEDS["plan"] = {
    "query": b'step("bon", function()\n  menu("GARNO 4 TISCH-BONS", "BON-Anfragen")\n'
             b'  press("Enter")\n  print(wait_sent(".", 2))\n  print(result().code)\nend)\n',
    "number": b'menu("GARNO 4 TISCH-BONS")\nprint(number("Kellner", 7))\n'
              b'menu("MIRAX neues Protokoll")\nnumber("Credit aufz\xc3\xa4hlen", 5)\n',
    "stop": b'step("a", function() check(false, "no") end, {stop = true})\n'
            b'step("b", function() end)\n',
    "names": b'step("\\255\\254 bad <&>\\"\' \\1\\2\\27[31m", function() fail("why \\255 \\1") end)\n',
    "error-object": b'error(setmetatable({}, {__index = function() error("boom") end}))\n',
    "spin": b'step("s", function() table.sort({3, 2, 1}, function() while true do end end) end)\n',
    "times": b'step("t", function() sleep(1e300) end)\nwait_message("x", math.huge)\n',
    "faults": b'fault("late", {ms = 2^40})\nfault("break", {count = 20000000})\n',
    "memory": b'local t = {} for i = 1, 1e9 do t[i] = ("x"):rep(1000) .. i end\n',
    # Long strings made over and over before the first step: few
    # instructions, much time, unless the bytes count while the steps are
    # named too.
    "strings": b'local t = {} for i = 1, 1e9 do t[i] = #("\xff\xffx"):rep(100000) .. i end\n'
               b'step("a", function() end)\n',
    "screen": b'print(screen()) print(screen("MELDUNG")) forget() wait_screen("GARNO", 1)\n',
}

for target, seeds in SEEDS.items():
    d = os.path.join(HERE, "corpus", target)
    os.makedirs(d, exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(d, name), "wb") as f:
            f.write(data)
