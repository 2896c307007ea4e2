#!/usr/bin/env python3
"""Mutation run: how many small faults put into the program the suite notices.

Copies the tracked tree to a work folder, builds it with a preset, then for a
seeded sample of mutants (one small change of one line each: a comparison
turned, an operator swapped, a constant moved by one, a condition negated, a
call left out) builds the changed tree and runs the preset's suite, stopping
at the first failing test. A mutant is killed when a test fails (the test is
named), survives when the suite passes, times out when the suite outlasts its
limit (three times the unchanged suite's own time, or --suite-limit), which
counts apart, as a flaky or waiting test is no kill, and does not count when
it does not build. Prints each outcome as it comes and the figures at the
end; the survivors, with their changed lines, go to survivors.txt in the work
folder.

    scripts/mutation.py [--sample N] [--seed S] [--preset P] [--work DIR] [FILE...]
"""
import argparse
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent

# The walk and the export, the file layer, the report printer, run control,
# the error tables, the glyph table and the POSIX platform.
DEFAULT_FILES = [
    "extraction/archive_walk.cpp",
    "extraction/mthd_search.cpp",
    "extraction/resource_header.cpp",
    "extraction/track_export.cpp",
    "runtime/command_line.cpp",
    "runtime/file_layer.cpp",
    "runtime/file_opening.cpp",
    "runtime/file_transfers.cpp",
    "runtime/open_file_table.cpp",
    "runtime/messages.cpp",
    "runtime/refusal.cpp",
    "runtime/report_printer.cpp",
    "runtime/run_control.cpp",
    "platform/code_page_437.cpp",
    "platform/system_error.cpp",
    "platform/terminal_screen.cpp",
    "platform/errno_table.cpp",
    "platform/posix/posix_platform.cpp",
]

# (name, pattern, replacement); patterns match the line with its string and
# character literals masked, so that no text is changed.
SWAPS = [
    ("== to !=", r" == ", " != "),
    ("!= to ==", r" != ", " == "),
    ("< to <=", r" < ", " <= "),
    ("<= to <", r" <= ", " < "),
    ("> to >=", r" > ", " >= "),
    (">= to >", r" >= ", " > "),
    ("&& to ||", r" && ", " || "),
    ("|| to &&", r" \|\| ", " && "),
    ("+ to -", r" \+ ", " - "),
    ("- to +", r" - ", " + "),
    ("+= to -=", r" \+= ", " -= "),
    ("-= to +=", r" -= ", " += "),
    ("* to /", r" \* ", " / "),
    ("true to false", r"\btrue\b", "false"),
    ("false to true", r"\bfalse\b", "true"),
    ("! left out", r"!(?=[\w(])", ""),
    ("break to continue", r"\bbreak;", "continue;"),
]
NUMBER = re.compile(r"(?<![\w.])(\d+)(?![\w.'])")
CALL_STATEMENT = re.compile(r"^(\s*)(?!return\b)[A-Za-z_][\w:.>\-]*(?:\[[^\]]*\])?\(.*\);\s*$")


def masked(line):
    """The line with the insides of its literals blanked and its comment cut."""
    out, quote, i = [], None, 0
    while i < len(line):
        c = line[i]
        if quote:
            if c == "\\":
                out.append("__")
                i += 2
                continue
            out.append(c if c == quote else "_")
            if c == quote:
                quote = None
        elif c in "\"'" and not (c == "'" and i > 0 and line[i - 1].isalnum()):
            quote = c
            out.append(c)
        elif line.startswith("//", i):
            break
        else:
            out.append(c)
        i += 1
    return "".join(out).ljust(len(line))


def mutants_of(path, text):
    lines = text.split("\n")
    found = []
    for number, line in enumerate(lines):
        stripped = line.strip()
        if not stripped or stripped.startswith(("#", "//", "*", "/*")) or "static_assert" in line:
            continue
        view = masked(line)
        for name, pattern, replacement in SWAPS:
            for match in re.finditer(pattern, view):
                new = line[: match.start()] + replacement + line[match.end():]
                found.append((path, number, name, new))
        for match in NUMBER.finditer(view):
            literal = match.group(1)
            octal = len(literal) > 1 and literal.startswith("0")
            value = int(literal, 8 if octal else 10)
            for other in sorted({value + 1, value - 1} - {-1}):
                written = f"0{other:o}" if octal else str(other)
                new = line[: match.start()] + written + line[match.end():]
                found.append((path, number, f"{literal} to {written}", new))
        call = CALL_STATEMENT.match(view)
        if call:
            found.append((path, number, "call left out", call.group(1) + ";"))
    return found


def earlier_survivors(text):
    """The mutants of a survivors.txt: a line "FILE:LINE WHAT", the old line
    after "- " and the new one after "+ ", each indented as the old one was."""
    found = []
    for block in text.strip().split("\n\n"):
        head, old, new = block.split("\n")[:3]
        place, what = head.split(" ", 1)
        name, number = place.rsplit(":", 1)
        found.append((name, int(number) - 1, what, (old[2:], new[2:])))
    return found


def run(command, cwd, limit, output=None):
    """The command's exit status, or None when it outlasted `limit` seconds
    (it is ended then, with every process it started). Its standard output
    goes to the file `output` where one is given."""
    sink = open(output, "w") if output else subprocess.DEVNULL
    try:
        process = subprocess.Popen(command, cwd=cwd, stdout=sink, stderr=subprocess.DEVNULL,
                                   start_new_session=True)
        try:
            return process.wait(timeout=limit)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()
            return None
        finally:
            end_programs_of(cwd)
    finally:
        if output:
            sink.close()


def failed_tests(output):
    """The tests that ctest's output lists as failed."""
    listed = re.findall(r"^\s*\d+ - (\S+) \(", Path(output).read_text(errors="replace"), re.MULTILINE)
    return ", ".join(listed) or "?"


def end_programs_of(folder):
    """Ends what still runs a program built in `folder`: runs on a terminal of
    their own have left the suite's process group."""
    for entry in Path("/proc").glob("[0-9]*"):
        try:
            if Path(os.readlink(entry / "exe")).is_relative_to(folder):
                os.kill(int(entry.name), signal.SIGKILL)
        except (OSError, ValueError):
            pass


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("files", nargs="*", default=DEFAULT_FILES)
    parser.add_argument("--sample", type=int, default=150)
    parser.add_argument("--seed", type=int, default=19)
    parser.add_argument("--preset", default="debug")
    parser.add_argument("--work", type=Path, default=Path("/tmp/orvantis-mutation"))
    parser.add_argument("--jobs", type=int, default=0, help="parallel tests (default: the processors)")
    parser.add_argument("--again", type=Path, help="run the mutants of an earlier survivors.txt instead")
    parser.add_argument("--suite-limit", type=int, default=0,
                        help="seconds a suite may take (default: three times the unchanged suite's)")
    options = parser.parse_args()

    tracked = subprocess.run(["git", "ls-files"], cwd=ROOT, capture_output=True, text=True, check=True)
    source = options.work / "src"
    if source.exists():
        shutil.rmtree(source)
    for name in tracked.stdout.split():
        target = source / name
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copy2(ROOT / name, target)

    jobs = str(options.jobs or len(os.sched_getaffinity(0)))
    build = ["cmake", "--build", "--preset", options.preset]
    test = ["ctest", "--preset", options.preset, "-j", jobs, "--stop-on-failure"]
    if run(["cmake", "--preset", options.preset], source, 600) != 0 or run(build, source, 1800) != 0:
        sys.exit("the unchanged tree does not build")
    started = time.monotonic()
    if run(test, source, options.suite_limit * 2 or 1800) != 0:
        sys.exit("the unchanged tree fails its suite")
    measured = time.monotonic() - started
    limit = options.suite_limit or max(3 * measured, measured + 30)
    print(f"unchanged suite: {measured:.0f} s; a mutant's suite may take {limit:.0f} s", flush=True)

    originals = {name: (source / name).read_text() for name in options.files}
    if options.again:
        sample = earlier_survivors(options.again.read_text())
        for name, number, _, _ in sample:
            originals.setdefault(name, (source / name).read_text())
        print(f"{len(sample)} survivors of an earlier run", flush=True)
    else:
        every = [m for name in options.files for m in mutants_of(name, originals[name])]
        sample = random.Random(options.seed).sample(every, min(options.sample, len(every)))
        print(f"{len(every)} mutants in {len(options.files)} files; sample of {len(sample)}, seed {options.seed}",
              flush=True)

    outcomes = {"killed": 0, "survived": 0, "timed out": 0, "does not build": 0}
    log = options.work / "ctest.log"
    survivors = []
    for index, (name, number, what, new) in enumerate(sample, 1):
        lines = originals[name].split("\n")
        old = lines[number]
        if isinstance(new, tuple):  # an earlier survivor: its change, in the line as it stands
            if new[0] != old.strip():
                print(f"[{index}/{len(sample)}] line changed since: {name}:{number + 1} {what}", flush=True)
                continue
            new = old.replace(new[0], new[1])
        lines[number] = new
        (source / name).write_text("\n".join(lines))
        by = ""
        if run(build, source, 600) != 0:
            outcome = "does not build"
        else:
            status = run(test, source, limit, log)
            outcome = "timed out" if status is None else "survived" if status == 0 else "killed"
            if outcome == "killed":
                by = f" (by {failed_tests(log)})"
        (source / name).write_text(originals[name])
        outcomes[outcome] += 1
        print(f"[{index}/{len(sample)}] {outcome}: {name}:{number + 1} {what}{by}", flush=True)
        if outcome == "survived":
            survivors.append(f"{name}:{number + 1} {what}\n- {old.strip()}\n+ {new.strip()}\n")

    built = outcomes["killed"] + outcomes["survived"]
    print(f"built and ended {built}, killed {outcomes['killed']}, survived {outcomes['survived']}, "
          f"timed out {outcomes['timed out']} (not counted), not built {outcomes['does not build']}: "
          f"{100.0 * outcomes['killed'] / max(built, 1):.1f}% killed")
    (options.work / "survivors.txt").write_text("\n".join(survivors))
    print(f"survivors: {options.work / 'survivors.txt'}")


if __name__ == "__main__":
    main()
