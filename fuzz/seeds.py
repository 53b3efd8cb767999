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
}

for target, seeds in SEEDS.items():
    d = os.path.join(HERE, "corpus", target)
    os.makedirs(d, exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(d, name), "wb") as f:
            f.write(data)
