#!/usr/bin/env python3
"""Times orvantis-extract against cp of the same archive and prints figures.

Besides the times it prints how many bytes one run reads through read calls,
a figure that does not depend on the machine's load (the kernel's copy
between files is not counted in it).

Cases: (a) 32 music resources totalling about 1.5 GiB; (b) 32 music resources
of length 0 at the front of an archive with no "MThd" in it, once with random
filler and once with "MTh" repeated; (c) the same filler, walked backwards: the
first header leads to the archive's end, and from there 31 music resources
with negative lengths step back through it, each searching on to the end; (d)
the same filler with one early "MThd", walked front and back: 16 music
resources at the front, each finding that "MThd", and between them 16 past
it, each searching on to the end. Each round times one cp of the archive, one
plain read of it (dd bs=1M to /dev/null) and one extraction, one after the
other; it prints the ratios of the medians, and the medians of the per-round
ratios, which a slow round of cp or dd moves less.
"""
import argparse
import os
import random
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time

MIB = 1 << 20


def header(kind, name, length):
    return kind + name.ljust(8, b"\0")[:8] + struct.pack("<i", length)


def archive_head(resources):
    directory = b"".join(header(k, n, l) for k, n, l in resources)
    return b"RMAPresource" + struct.pack("<i", 512) + directory.ljust(512, b"\0")


def write_music_archive(path, total):
    """32 music resources, each an "MThd" chunk followed by track bytes."""
    size = total // 32
    resources = [(b"GMID", b"TUNE%02d" % i, size) for i in range(32)]
    rng = random.Random(1)
    block = bytes(rng.getrandbits(8) for _ in range(MIB)).replace(b"MThd", b"MThe")
    with open(path, "wb") as out:
        out.write(archive_head(resources))
        for kind, name, length in resources:
            out.write(header(kind, name, length))
            body = b"MThd\0\0\0\x06\0\x01\0\x01\0\x60MTrk"
            left = length - len(body)
            out.write(body)
            while left > 0:
                piece = block[: min(left, len(block))]
                out.write(piece)
                left -= len(piece)


def write_searching_archive(path, total, filler):
    """32 empty music resources, then filler that holds no "MThd"."""
    resources = [(b"GMID", b"EMPTY%02d" % i, 0) for i in range(32)]
    with open(path, "wb") as out:
        out.write(archive_head(resources))
        for kind, name, length in resources:
            out.write(header(kind, name, length))
        block = (filler * (MIB // len(filler) + 1))[:MIB - MIB % len(filler)]
        left = total
        while left > 0:
            piece = block[: min(left, len(block))]
            out.write(piece)
            left -= len(piece)


def write_backward_archive(path, total, filler):
    """A walk that moves back through filler with no "MThd", one search per visit."""
    write_searching_archive(path, total, filler)
    size = os.path.getsize(path)
    last = size - 16  # 0-based offset of the first music header, at the very end
    step = (last - 528 - 16) // 32
    with open(path, "r+b") as out:
        out.seek(528)
        out.write(header(b"TEXT", b"JUMP", last - 528 - 16))
        for visit in range(2, 33):
            out.seek(last - (visit - 2) * step)
            out.write(header(b"GMID", b"BACK%02d" % visit, -step - 16))


def write_alternating_archive(path, total, filler):
    """A walk that goes front, back, front, back: each front resource finds an
    "MThd" close by, each back one starts past it, with none to the archive's end."""
    write_searching_archive(path, total, filler)
    tag = 4096  # 0-based offset of the one "MThd"
    fronts = [528 + 32 * k for k in range(16)]
    backs = [2 * tag + 32 * k for k in range(16)]
    with open(path, "r+b") as out:
        out.seek(tag)
        out.write(b"MThd")
        for k in range(16):
            out.seek(fronts[k])
            out.write(header(b"GMID", b"FRONT%02d" % k, backs[k] - fronts[k] - 16))
            following = fronts[k + 1] if k < 15 else backs[k] + 16
            out.seek(backs[k])
            out.write(header(b"GMID", b"BACK%02d" % k, following - backs[k] - 16))


def random_bytes_without_mthd():
    """1 MiB of random bytes with no "d" in them, so no "MThd" either."""
    rng = random.Random(2)
    return bytes(rng.getrandbits(8) for _ in range(MIB)).replace(b"d", b"e")


def timed(command, cwd):
    """Wall time in seconds and peak resident memory in KiB, from /usr/bin/time."""
    with tempfile.NamedTemporaryFile("r") as figures:
        start = time.perf_counter()
        status = subprocess.call(["/usr/bin/time", "-f", "%M", "-o", figures.name] + command,
                                 cwd=cwd, stdout=subprocess.DEVNULL)
        elapsed = time.perf_counter() - start
        if status != 0:
            sys.exit(f"bench: {command[0]} failed with status {status}")
        return elapsed, int(figures.read().split()[-1])


def bytes_read(command, cwd):
    """The bytes that one run of `command` reads through read calls (its rchar
    in /proc), or None where the system does not count them."""
    process = subprocess.Popen(command, cwd=cwd, stdout=subprocess.DEVNULL)
    try:
        # Ended but not yet reaped, the process still shows its counts.
        os.waitid(os.P_PID, process.pid, os.WEXITED | os.WNOWAIT)
        with open(f"/proc/{process.pid}/io") as counts:
            return next(int(line.split()[1]) for line in counts if line.startswith("rchar:"))
    except (AttributeError, OSError, StopIteration):
        return None
    finally:
        process.wait()


def remove_tracks(folder):
    for name in os.listdir(folder):
        if name.endswith(".MID"):
            os.remove(os.path.join(folder, name))


def run_case(label, folder, extractor, rounds):
    archive = os.path.join(folder, "ORVANTIS.LFD")
    size = os.path.getsize(archive)
    copies, reads, extracts, ratios, read_ratios, peaks = [], [], [], [], [], []
    for _ in range(rounds):
        copy_time, _ = timed(["cp", archive, os.path.join(folder, "copy.bin")], folder)
        os.remove(os.path.join(folder, "copy.bin"))
        read_time, _ = timed(["dd", f"if={archive}", "of=/dev/null", "bs=1M", "status=none"], folder)
        extract_time, peak = timed([extractor], folder)
        remove_tracks(folder)
        copies.append(copy_time)
        reads.append(read_time)
        extracts.append(extract_time)
        ratios.append(extract_time / copy_time)
        read_ratios.append(extract_time / read_time)
        peaks.append(peak)
    extract_median = statistics.median(extracts)
    copy_median = statistics.median(copies)
    read_median = statistics.median(reads)
    print(f"{label}")
    print(f"  archive            {size / MIB:10.1f} MiB")
    print(f"  cp median          {copy_median:10.3f} s")
    print(f"  dd bs=1M median    {read_median:10.3f} s  (one plain read of the archive, to /dev/null)")
    print(f"  extractor median   {extract_median:10.3f} s  ({size / extract_median / 1e9:.2f} GB/s)")
    print(f"  ratio of medians   {extract_median / copy_median:10.2f}")
    print(f"  ratio extractor/cp {statistics.median(ratios):10.2f}  (median of the {rounds} rounds' ratios)")
    print(f"  ratio extractor/dd {statistics.median(read_ratios):10.2f}  (median of the {rounds} rounds' ratios; "
          f"{extract_median / read_median:.2f} of the medians)")
    print(f"  peak resident      {max(peaks) / 1024:10.1f} MiB")
    read = bytes_read([extractor], folder)
    remove_tracks(folder)
    if read is not None:
        print(f"  read by the run    {read / MIB:10.1f} MiB  ({read / size:.3f} times the archive)")
    sys.stdout.flush()


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("extractor")
    parser.add_argument("--rounds", type=int, default=11)
    parser.add_argument("--mib", type=int, default=1536, help="archive size in MiB")
    parser.add_argument("--folder", default=None, help="where to put the archives (default: a temporary folder)")
    parser.add_argument("--cases", default="abcd", help="the letters of the cases to run (default: abcd)")
    args = parser.parse_args()
    extractor = os.path.abspath(args.extractor)
    total = args.mib * MIB

    random_filler = random_bytes_without_mthd()
    cases = [
        ("(a) 32 music resources", lambda path: write_music_archive(path, total)),
        ("(b) no MThd, random filler", lambda path: write_searching_archive(path, total, random_filler)),
        ("(b) no MThd, filler 'MTh' repeated", lambda path: write_searching_archive(path, total, b"MTh")),
        ("(c) no MThd, random filler, walked backwards", lambda path: write_backward_archive(path, total, random_filler)),
        ("(d) random filler, walked front and back around an early MThd",
         lambda path: write_alternating_archive(path, total, random_filler)),
    ]
    for label, make in cases:
        if label[1] not in args.cases:
            continue
        folder = tempfile.mkdtemp(prefix="orvantis-bench-", dir=args.folder)
        try:
            make(os.path.join(folder, "ORVANTIS.LFD"))
            run_case(label, folder, extractor, args.rounds)
        finally:
            shutil.rmtree(folder)


if __name__ == "__main__":
    main()
