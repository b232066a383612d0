#!/usr/bin/env python3
"""Writes the seed inputs of the fuzz targets into corpus/TARGET/seed-*.

The targets take their numbers from the end of an input and the file or text
under test from its front (see input_bytes.h), so each seed is built as:
front bytes, then the numbers in reverse order of taking.

usage: make_seeds.py [RESCOMP]   (RESCOMP compiles app/orvela.rc and
app/lang/*.rc into resource module seeds; without it they are left alone)
"""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))


class Taken:
    """The numbers a target takes, in the order it takes them."""

    def __init__(self):
        self.order = []

    def byte(self, v):
        self.order.append(v & 0xFF)

    def u16(self, v):
        self.byte(v)
        self.byte(v >> 8)

    def u32(self, v):
        self.u16(v & 0xFFFF)
        self.u16(v >> 16)

    def range(self, lo, v):
        self.u16(v - lo)

    def tail(self):
        return bytes(reversed(self.order))


def write(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "seed-" + name), "wb") as f:
        f.write(data)


# line_reading: mode (prefix in bits 0-1: none, FF FE, "A" 00, "AB"; bit 2:
# UTF-8 code page; bit 3: the viewer's scan at the end), repeat (F0 + exponent,
# anything else none), steps (op, arg), then the body.
STORE, SEEK_BACK, READ, READ_VIEWER, READ_WHOLE, PIECE, SEEK_PAST_END = range(7)


def line_seed(name, body, mode, steps, repeat=0):
    t = Taken()
    t.byte(mode | 8)
    t.byte(0xF0 | repeat if repeat else 0)
    t.range(0, len(steps))
    for op, arg in steps:
        t.byte(op)
        t.u16(arg)
    write("line_reading", name, body + t.tail())


def utf16(text):
    return text.encode("utf-16-le")


MIXED = [(STORE, 0), (READ, 5), (READ, 0x8000 + 300), (READ, 0x9000 + 3000), (STORE, 0),
         (PIECE, 3), (SEEK_BACK, 3), (READ_VIEWER, 0), (READ_WHOLE, 0), (SEEK_BACK, 1), (READ, 2), (READ, 1), (SEEK_PAST_END, 7),
         (READ_VIEWER, 0)]


def line_seeds():
    text = b"first line\r\nsecond\tline\n\nthird \rline\r\r\nno end"
    line_seed("8bit-crlf", text, 3, MIXED)
    line_seed("8bit-utf8-page", "wörter ünd € 😀\nzweite\r\n".encode("utf-8"), 3 | 4, MIXED)
    line_seed("utf8-cut", "ab😀c€\n".encode("utf-8") * 3, 3 | 4,
              [(READ, 2), (READ, 3), (READ, 4), (STORE, 0), (READ, 5), (SEEK_BACK, 3), (PIECE, 2)])
    line_seed("utf8-invalid", b"a\xe2\x82b\xf0\x9f\x98\n\xc0\xaf\xed\xa0\x80\xf4\x90\x80\x80z",
              3 | 4, MIXED)
    line_seed("utf16-mark", utf16("Zeile eins\r\nzwei\nḀ\u010a\n"), 1, MIXED)
    line_seed("utf16-nomark-odd", utf16("x\ny\r\nz") + b"\x41", 2, MIXED)
    line_seed("utf16-nul", utf16("before\0after\nnext\n" + "w" * 300 + "\0tail\n"), 1,
              [(READ_VIEWER, 0)] * 4 + [(SEEK_BACK, 1), (READ_VIEWER, 0)])
    line_seed("raw-recognised", b"\x00\x00\x0a\x00\x0d\x0d\x0a", 0, MIXED)
    line_seed("nul-in-8bit", b"ab\x00cd\nef\n", 3, MIXED)
    line_seed("crs-only", b"\r" * 400, 3, [(READ_VIEWER, 0), (READ, 20), (READ_WHOLE, 0)])
    line_seed("long-line", b"x" * 2046 + b"\n" + b"y" * 2047 + b"\nz", 3,
              [(READ_VIEWER, 0)] * 5 + [(SEEK_BACK, 1), (PIECE, 0x8000 + 2000), (READ, 0xF000)])
    line_seed("window-pass", b"0123456789abcde\n" * 256, 3, [(READ_VIEWER, 0), (SEEK_PAST_END, 0)],
              repeat=5)
    line_seed("utf16-window-pass", utf16("line of text\r\n" * 200), 1,
              [(READ, 0xF000 + 100), (STORE, 0), (READ_VIEWER, 0), (SEEK_BACK, 3)], repeat=5)
    line_seed("empty", b"", 0, [(READ_VIEWER, 0), (READ_WHOLE, 0), (PIECE, 10)])
    line_seed("one-byte", b"q", 0, [(READ_VIEWER, 0), (READ_WHOLE, 0)])
    line_seed("cp1252-undefined", bytes(range(0x80, 0x100)) + b"\n", 3, MIXED)


# ini_reader: mode (bit 0: UTF-16 with mark, bit 1: one odd byte more, bit 2:
# UTF-8 code page, bit 3: section from the file, bits 4-6: 7 no file, 1 null
# section, bit 7: key from the file), pick, capacity, integer default, then
# section, key and default (lengths first) and the file at the front.
def ini_seed(name, body, mode, pick=0, capacity=128, default_int=7, section=b"", key=b"",
             default=b"dflt"):
    t = Taken()
    t.byte(mode)
    t.byte(pick)
    t.range(0, capacity)
    t.u32(default_int)
    t.range(0, len(section))
    t.range(0, len(key))
    t.range(0, len(default))
    write("ini_reader", name, section + key + default + body + t.tail())


def ini_seeds():
    settings = (b"; settings\r\n[Tab]\r\nNumSpaces=8\r\n[Font]\r\nnSize = 14 ; big\r\n"
                b"FaceName=Courier New  ; face\r\nnWeight=-700\r\n[Alloc]\r\nMaxNumLines= 2147483647\r\n"
                b"[Window]\r\nTitlebar=1\r\n#x=y=z\r\n[ScreenPosition]\r\nWidth=0\r\n")
    ini_seed("keys-from-file", settings, 0x88, pick=2)
    ini_seed("keys-from-file-utf16", settings, 0x89, pick=4)
    ini_seed("keys-utf16-odd", settings, 0x8B, pick=1, capacity=3)
    ini_seed("named", settings, 0, section=b"font", key=b"FACENAME", capacity=5)
    ini_seed("utf8-page", "[Ünï]\nkëy=välue\n".encode("utf-8"), 0x84 | 0x08)
    ini_seed("long-line", b"[S]\n" + b"k" * 1500 + b"=v\n" + b"=" * 1100 + b"[x]\nk=1\n", 0x88,
             pick=1)
    ini_seed("long-section", b"[" + b"s" * 251 + b"]\nk=1\n", 0x88)
    ini_seed("no-file", b"", 0x70, default=b"fallback")
    ini_seed("null-section", b"[S]\nk=1\n", 0x10)
    ini_seed("capacity-one", b"[S]\nk=value\n", 0x88, capacity=1)
    ini_seed("capacity-zero", b"[S]\nk=value\n", 0x88, capacity=0)
    ini_seed("digits", b"[S]\nk=123456789012345678\nj=00042abc\n", 0x88, pick=0)


def command_line_seeds():
    for name, data in [
            ("plain", b"notes.txt\0My title"),
            ("blanks", b"my notes.txt\0two words\0third"),
            ("empty-args", b"\0\0x"),
            ("quotes", b'a"b\0"c d"\0e'),
            ("tab", b"one\ttwo\0three"),
            ("units", '"c:\\my file.txt" "My title" x'.encode("utf-16-le")),
            ("units-open-quote", '"unclosed name'.encode("utf-16-le")),
            ("units-blanks", "    ".encode("utf-16-le")),
            ("not-utf8", b"\xff\xfe name\0\xc3(")]:
        write("command_line", name, data)


def resource_seeds(rescomp):
    descriptions = [os.path.join(ROOT, "app", "orvela.rc")]
    lang = os.path.join(ROOT, "app", "lang")
    descriptions += [os.path.join(lang, f) for f in sorted(os.listdir(lang)) if f.endswith(".rc")]
    with tempfile.TemporaryDirectory() as tmp:
        for d in descriptions:
            out = os.path.join(tmp, "image")
            subprocess.run([rescomp, d, "--image", out], check=True)
            with open(out, "rb") as f:
                image = f.read()
            name = os.path.splitext(os.path.basename(d))[0]
            write("resource_module", name, image)
            write("resource_module", name + "-cut", image[: len(image) // 2])
    write("resource_module", "header-only", b"ORVR\x01\x00\x28\x00\x28" + b"\x00" * 31)


if __name__ == "__main__":
    line_seeds()
    ini_seeds()
    command_line_seeds()
    if len(sys.argv) > 1:
        resource_seeds(sys.argv[1])
