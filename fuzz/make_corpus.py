#!/usr/bin/env python3
"""Writes the fuzz target's seed corpus into fuzz/corpus."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def header(kind, name, length):
    return kind + name.ljust(8, b"\0")[:8] + struct.pack("<i", length)


def archive(resources, directory_length=512, signature=b"RMAPresource"):
    directory = b"".join(header(k, n, len(d) if l is None else l) for k, n, d, l in resources)
    body = b"".join(header(k, n, len(d) if l is None else l) + d for k, n, d, l in resources)
    return signature + struct.pack("<i", directory_length) + directory[:512].ljust(max(directory_length, 0), b"\0")[:512] + body


def r(kind, name, data, length=None):
    return (kind, name, data, length)


TUNE = b"MThd\0\0\0\x06\0\0\0\x01\0\x60MTrk\0\0\0\x04\0\xff\x2f\0"
SEEDS = {
    "mixed": archive([r(b"PLTT", b"colours", b"p" * 20), r(b"GMID", b"intro", TUNE), r(b"TEXT", b"t", b"x"),
                      r(b"GMID", b"BATTLE12", b"junk" + TUNE)]),
    "straddle": archive([r(b"GMID", b"A", b"xxM"), r(b"Thdx", b"B", b""), r(b"GMID", b"C", b"")]),
    "no-header": archive([r(b"GMID", b"NONE", b"nothing here"), r(b"GMID", b"AGAIN", b"MTh")]),
    "cut-off": archive([r(b"GMID", b"CUT", TUNE, 5000)]),
    "minus-16": archive([r(b"GMID", b"LOOP", b"MThd", -16)]),
    "backwards": archive([r(b"TEXT", b"BACK", b"", -600)]),
    "wraps": archive([r(b"TEXT", b"BIG", b"", 0x7FFFFFF0), r(b"GMID", b"AFTER", TUNE)]),
    "huge-music": archive([r(b"GMID", b"HUGE", TUNE, 0x7FFFFF00)]),
    "bad-names": archive([r(b"GMID", b"OK", TUNE), r(b"GMID", b"A.B", TUNE), r(b"GMID", b"A/B", TUNE)]),
    "empty-name": archive([r(b"GMID", b"", TUNE)]),
    "nul-inside": archive([r(b"GMID", b"AB\0CD", TUNE), r(b"GMID", b"  lead", TUNE)]),
    "same-name": archive([r(b"GMID", b"SAME", TUNE + b"1"), r(b"GMID", b"same", TUNE)]),
    "bad-signature": archive([r(b"GMID", b"A", TUNE)], signature=b"rmapresource"),
    "bad-directory": archive([r(b"GMID", b"A", TUNE)], directory_length=496),
    "fourteen-bytes": b"RMAPresource\x00\x02",
    "empty": b"",
}


def main():
    folder = os.path.join(HERE, "corpus")
    os.makedirs(folder, exist_ok=True)
    for name, data in SEEDS.items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)


if __name__ == "__main__":
    main()
