#!/usr/bin/python3
"""stored_zip_test.py STORED_ZIP: the page's zip writer (web/stored_zip.js),
run in node, against Python's zipfile and Debian's unzip -t: a few entries
with plain records and with ZIP64 records forced, and entries of 4.5 GiB in
all, and entries just under 4 GiB in all that their headers and directory take
past it, for both of which the writer must choose ZIP64 itself (written as
sparse files: the entries are zeros, and so are its holes); and an entry
whose bytes fall short of its size."""
import json
import struct
import subprocess
import sys
import tempfile
import zipfile
from pathlib import Path

STORED_ZIP = Path(sys.argv[1]).resolve()
MAKER = Path(__file__).resolve().parent / "zip_maker.js"
failures = []


def check(what, condition, detail=""):
    print(("ok: " if condition else "FAILED: ") + what + (f" ({detail})" if detail and not condition else ""))
    if not condition:
        failures.append(what)


SMALL = {"FANFARE.MID": b"MThd fanfare", "\u00c7\u00fc\u00e9.MID": b"MThd high bytes", "EMPTY.MID": b"",
         "TAIL.MID": b"MThd" + bytes(70000),
         "SLICED.MID": bytes((i * 7 + (i >> 8)) % 251 for i in range((9 << 20) + 5))}
PIECE = 4 << 20


def pieces_of(told, entries):
    """The bytes read between one telling and the next: the pieces read,
    none past 4 MiB; an entry read in slices (the last, SLICED.MID, where
    there is one) or made of parts larger than that, in pieces of 4 MiB and
    what is left."""
    steps = [b[0] - a[0] for a, b in zip([[0, 0]] + told, told)]
    sliced = [e for e in entries if e.filename == "SLICED.MID"] or entries
    exact = [piece for e in sliced for piece in [PIECE] * (e.file_size // PIECE) + [e.file_size % PIECE] if piece]
    return (all(0 < step <= PIECE for step in steps) and steps[-len(exact):] == exact,
            f"{steps[:4]} ... {steps[-4:]} against ... {exact[-4:]}")


with tempfile.TemporaryDirectory() as folder:
    for kind, zip64 in (("small", False), ("small-zip64", True), ("past-4-gib", True), ("at-the-limit", True)):
        path = Path(folder) / (kind + ".zip")
        made = subprocess.run(["node", str(MAKER), str(STORED_ZIP), str(path), kind], capture_output=True, text=True)
        check(f"{kind}: the zip is written", made.returncode == 0, made.stderr)
        if made.returncode != 0:
            continue
        told = json.loads(made.stdout)
        with zipfile.ZipFile(path) as bundle:
            entries = bundle.infolist()
            total = sum(e.file_size for e in entries)
            check(f"{kind}: the bytes read are told as they rise, to all of them",
                  len(told) > 0 and all(t == total for _, t in told) and told[-1][0] == total and
                  all(a[0] <= b[0] for a, b in zip(told, told[1:])), f"{told[:3]} ... {told[-3:]} of {total}")
            check(f"{kind}: each entry's bytes read in pieces of 4 MiB", *pieces_of(told, entries))
            check(f"{kind}: every entry stored", all(e.compress_type == zipfile.ZIP_STORED for e in entries))
            check(f"{kind}: every entry dated 1 January 1980, the zip's earliest date",
                  {e.date_time for e in entries} == {(1980, 1, 1, 0, 0, 0)}, str({e.date_time for e in entries}))
            check(f"{kind}: zipfile finds every CRC right", bundle.testzip() is None)
            # Each entry's record in the directory: its name in UTF-8, no file
            # attributes (neither text nor read-only), its first disk the only
            # one, no comment, and no extra field but ZIP64's.
            records = {(e.flag_bits, e.internal_attr, e.external_attr, e.volume, e.comment, e.extra[:2]) for e in entries}
            check(f"{kind}: each entry's directory record, field by field",
                  records == {(0x800, 0, 0, 0, b"", b"\x01\x00" if zip64 else b"")}, str(records))
            if kind == "past-4-gib":
                sizes = {e.filename: e.file_size for e in entries}
                check(f"{kind}: the entries and their sizes", sizes == dict.fromkeys(["ONE.MID", "TWO.MID", "THREE.MID"],
                                                                                      3 << 29), str(sizes))
                check(f"{kind}: the zip passes 4 GiB", path.stat().st_size > 0xFFFFFFFF)
            elif kind == "at-the-limit":
                sizes = [e.file_size for e in entries]
                check(f"{kind}: the entries' sizes, under 4 GiB in all, and the zip past it",
                      sum(sizes) == 0xFFFFFFFF - 100 and sizes[:2] == [3 << 29, 3 << 29] and
                      path.stat().st_size > 0xFFFFFFFF, f"{sizes}, {path.stat().st_size}")
            else:
                contents = {e.filename: bundle.read(e) for e in entries}
                check(f"{kind}: the entries, their names in UTF-8 and their bytes", contents == SMALL, str(sorted(contents)))
        data = path.open("rb")
        data.seek(-22, 2)
        end = data.read(22)
        data.seek(-(22 + 20), 2)
        locator = data.read(4)
        check(f"{kind}: ZIP64 records {'written' if zip64 else 'left out'}", (locator == b"PK\x06\x07") == zip64)
        # Every field of the end records: one disk, the entries, the directory's place, no comment.
        size = path.stat().st_size
        count = len(entries)
        _, disk, directory_disk, here, entries_in_all, directory_size, directory_at, comment = struct.unpack(
            "<IHHHHIIH", end)
        if zip64:
            data.seek(-(22 + 20), 2)
            _, record_disk, record_at, disks = struct.unpack("<IIQI", data.read(20))
            data.seek(record_at)
            record = struct.unpack("<IQHHIIQQQQ", data.read(56))
            directory_size, directory_at = record[8], record[9]
            check(f"{kind}: the ZIP64 end record and its locator, field by field",
                  record[:8] == (0x06064B50, 44, 45, 45, 0, 0, count, count) and record_at == size - 22 - 20 - 56
                  and (record_disk, disks) == (0, 1) and directory_at + directory_size == record_at,
                  f"{record}, {record_at}, {record_disk}, {disks}")
            check(f"{kind}: the end record leaves its counts and places to the ZIP64 records",
                  (disk, directory_disk, here, entries_in_all, struct.unpack("<II", end[12:20]), comment)
                  == (0, 0, 0xFFFF, 0xFFFF, (0xFFFFFFFF, 0xFFFFFFFF), 0), str(struct.unpack("<IHHHHIIH", end)))
        else:
            check(f"{kind}: the end record, field by field",
                  (disk, directory_disk, here, entries_in_all, comment) == (0, 0, count, count, 0)
                  and directory_at + directory_size == size - 22, str(struct.unpack("<IHHHHIIH", end)))
        check(f"{kind}: the end record closes the zip", end[:4] == b"PK\x05\x06")
        tested = subprocess.run(["unzip", "-tq", str(path)], capture_output=True, text=True)
        check(f"{kind}: unzip -t finds no error", tested.returncode == 0, tested.stdout + tested.stderr)

    path = Path(folder) / "short.zip"
    made = subprocess.run(["node", str(MAKER), str(STORED_ZIP), str(path), "short"], capture_output=True, text=True)
    check("an entry that gives fewer bytes than its size fails the zip, in words that name it",
          made.returncode == 1 and "Error: SHORT.MID gave 3 of its 10 bytes" in made.stderr, made.stderr)

if failures:
    print(f"stored zip test: {len(failures)} checks failed")
    sys.exit(1)
print("stored zip test: every check passed")
