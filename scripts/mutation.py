#!/usr/bin/env python3
"""Mutation run: how many small faults put into the program the suite notices.

Copies the tracked tree to work folders (lanes, a mutant at a time in each),
builds them with a preset, then for a seeded sample of mutants (one small
change of one line each: a comparison turned, an operator swapped, a constant
moved by one, a condition negated, a call left out; never in a request for
room ahead, which changes no value) builds the changed tree and runs the
preset's suite: the tests that may share the machine first, stopping at the
first failure, then the ones that must run alone. A mutant is killed when a
test fails (the test is named), survives when the suite passes, times out
when a part of the suite outlasts its limit (three times the unchanged part's
own time, or --suite-limit), which counts apart, as a flaky or waiting test
is no kill, and does not count when it does not build or builds to the same
object code: in the preset's build (a line that the build leaves out, such as
another system's branch of an #if), or in an optimised build, whose compiler
has proved that the change makes no difference (a bound that every value
meets either way, a `break` that leaves the same way a `continue` would), so
that no test could see it. A survivor named in the register of equivalent
mutants (scripts/equivalent_mutants.txt: each one with why no test can tell
it from the unchanged program) is counted apart as equivalent, and the share
killed is given both among every mutant that builds and among those not
named equivalent. Prints each outcome as it comes and the figures at the end;
the survivors not named, with their changed lines, go to survivors.txt in
the work folder.

    scripts/mutation.py [--sample N] [--seed S] [--preset P] [--lanes K] [--work DIR] [FILE...]
"""
import argparse
import hashlib
import json
import os
import queue
import random
import re
import shutil
import signal
import subprocess
import sys
import threading
import time
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent

# The walk and the export, the file layer, the report printer, run control,
# the error tables, the glyph table, the POSIX platform, the page's screen and
# the Windows rules that every build holds and the debug suite tries.
DEFAULT_FILES = [
    "extraction/archive_walk.cpp",
    "extraction/mthd_scan.cpp",
    "extraction/mthd_search.cpp",
    "extraction/resource_header.cpp",
    "extraction/track_export.cpp",
    "command_line.cpp",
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
    "platform/web/page_screen.cpp",
    "platform/windows/console_presence.hpp",
    "platform/windows/console_text.cpp",
    "platform/windows/windows_device_names.cpp",
    "platform/windows/windows_error_table.cpp",
    "platform/windows/windows_file_identity.hpp",
    "platform/windows/windows_filled_text.hpp",
    "platform/windows/windows_folder_path.hpp",
    "platform/windows/windows_halves.hpp",
    "platform/windows/windows_open_failure.hpp",
]

# The Windows platform's own calls, built by the windows preset alone and
# tried by its suite under Wine.
WINDOWS_FILES = [
    "platform/windows/reparse_points.cpp",
    "platform/windows/win32_calls.cpp",
    "platform/windows/windows_command_line.cpp",
    "platform/windows/windows_console.cpp",
    "platform/windows/windows_files.cpp",
    "platform/windows/windows_signals.cpp",
    "platform/windows/windows_system.cpp",
]

# The page's modules and the browser's side of the seam, built by the web
# preset alone and tried by the page's own suite: the end-to-end tests against
# the program for node, the page in headless Chromium, the zip writer, and the
# page's modules in node.
WEB_FILES = sorted(str(path.relative_to(ROOT)) for path in (ROOT / "web").glob("*.js")) \
    + ["platform/web/web_platform.cpp"]

# The page's modules tried in node, each test file in a process of its own.
NODE_TESTS = sorted(str(path.relative_to(ROOT)) for path in (ROOT / "tests" / "web").glob("*_test.mjs"))

# (name, pattern, replacement); patterns match the line with its string and
# character literals masked, so that no text is changed.
SWAPS = [
    ("== to !=", r" == ", " != "),
    ("=== to !==", r" === ", " !== "),
    ("!== to ===", r" !== ", " === "),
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
# A request for room ahead, which changes no value, only how often the
# container grows: no test may tell it left out or asking for other room.
CAPACITY_REQUEST = re.compile(r"\.(reserve|shrink_to_fit)\(")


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
        elif c in "\"'`" and not (c == "'" and i > 0 and line[i - 1].isalnum()):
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
        view = masked(line)
        if not stripped or stripped.startswith(("#", "//", "*", "/*")) or "static_assert" in line \
                or CAPACITY_REQUEST.search(view):
            continue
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


EQUIVALENTS = ROOT / "scripts" / "equivalent_mutants.txt"


def equivalents():
    """The register of equivalent mutants: blocks of "FILE WHAT", "- OLD",
    "+ NEW" and "= WHY" (no line number, so that an entry outlives lines
    added above it), keyed by file, change, old line and new line; read
    afresh each time, so that entries written during a run count at its end."""
    named = {}
    text = "\n".join(line for line in EQUIVALENTS.read_text().split("\n") if not line.startswith("#"))
    for block in text.strip().split("\n\n"):
        head, old, new, why = block.strip().split("\n")
        name, what = head.split(" ", 1)
        if not (old.startswith("- ") and new.startswith("+ ") and why.startswith("= ")):
            raise ValueError(f"{EQUIVALENTS}: not an entry: {block!r}")
        named[(name, what, old[2:].strip(), new[2:].strip())] = why[2:]
    return named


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


def serial_tests(lane, preset=None):
    """The names of the tests of the lane's preset (or `preset`) that must run
    alone (the package's builds)."""
    listed = subprocess.run(["ctest", "--preset", preset or lane.preset, "--show-only=json-v1"], cwd=lane.source,
                            capture_output=True, text=True, check=True)
    names = []
    for test in json.loads(listed.stdout)["tests"]:
        if any(p["name"] == "RUN_SERIAL" and p["value"] for p in test.get("properties", [])):
            names.append(test["name"])
    return names


class Lane:
    """A copy of the tree with a build of its own, where mutants are tried one
    at a time. Its suite runs in two parts: every test that may share the
    machine, stopping at the first failure, then, where those passed, the
    tests that must run alone. The verdict is the whole suite's; a mutant that
    the first part kills does not wait for the slow serial builds."""

    def __init__(self, work, preset, jobs, files):
        self.work, self.preset, self.jobs = work, preset, jobs
        self.web = preset == "web"
        self.node_part = None  # the part that tests the program for node alone (the web preset's)
        self.source = work / "src"
        self.log = work / "ctest.log"
        if self.source.exists():
            shutil.rmtree(self.source)
        tracked = subprocess.run(["git", "ls-files"], cwd=ROOT, capture_output=True, text=True, check=True)
        for name in tracked.stdout.split():
            target = self.source / name
            target.parent.mkdir(parents=True, exist_ok=True)
            shutil.copy2(ROOT / name, target)
        if self.web:
            # The page's libraries, as setup installed them: read, never changed.
            (self.source / "web" / "node_modules").symlink_to(ROOT / "web" / "node_modules")
        self.originals = {name: (self.source / name).read_text() for name in files}
        self.limits = None
        self.objects = {}
        self.optimised = self.source / "build" / "mutation-optimised"
        self.optimised_objects = []
        self.optimised_digests = {}

    def objects_of(self, name, build=None):
        """The digests of the build's object files (.o, or .obj where the
        compiler is Windows') of source `name`; for a header, of every object
        file, since any may include it."""
        build = build or self.source / "build" / self.preset
        if name.endswith(".js"):
            # A module of the page: the site's scripts, which bundle every module.
            return {str(path): hashlib.sha256(path.read_bytes()).hexdigest()
                    for path in sorted((build / "site").glob("*.js")) if path.name != "bank.js"}
        objects = [path for path in build.rglob("*.o*") if path.suffix in (".o", ".obj")]
        if not name.endswith(".hpp"):
            objects = [path for path in objects if str(path.with_suffix("")).endswith("/" + name)]
        return {str(path): hashlib.sha256(path.read_bytes()).hexdigest() for path in objects}

    def build_optimised(self):
        """Builds the object files of the optimised build (no linking, no
        warnings as errors: a mutant that warns there is tried all the same);
        whether it built."""
        return run(["ninja", "-C", str(self.optimised)] + self.optimised_objects, self.source, 1800) == 0

    def build_unchanged(self, first_part_only=False):
        if self.web:
            return self.build_unchanged_web(first_part_only)
        build = ["cmake", "--build", "--preset", self.preset]
        if run(["cmake", "--preset", self.preset], self.source, 600) != 0 or run(build, self.source, 1800) != 0:
            sys.exit(f"the unchanged tree does not build in {self.source}")
        self.objects = {name: self.objects_of(name) for name in self.originals}
        configure = ["cmake", "--preset", self.preset, "-B", str(self.optimised), "-DCMAKE_BUILD_TYPE=Release",
                     "-DORVANTIS_WERROR=OFF", "-DORVANTIS_PACKAGE_TESTS=OFF"]
        if run(configure, self.source, 600) != 0:
            sys.exit(f"the unchanged tree's optimised build does not configure in {self.source}")
        targets = subprocess.run(["ninja", "-C", str(self.optimised), "-t", "targets", "all"], capture_output=True,
                                 text=True, check=True)
        self.optimised_objects = [line.split(":")[0] for line in targets.stdout.splitlines()
                                  if line.split(":")[0].endswith((".o", ".obj"))]
        if not self.build_optimised():
            sys.exit(f"the unchanged tree's optimised build does not build in {self.source}")
        self.optimised_digests = {name: self.objects_of(name, self.optimised) for name in self.originals}
        serial = serial_tests(self)
        pattern = "^(" + "|".join(re.escape(name) for name in serial) + ")$"
        test = ["ctest", "--preset", self.preset, "-j", str(self.jobs), "--stop-on-failure"]
        self.parts = [test + ["-E", pattern], test + ["-R", pattern]] if serial else [test]
        if first_part_only:
            del self.parts[1:]

    def build_unchanged_web(self, first_part_only):
        """The web build and, for its end-to-end tests, the web-node one. The
        web preset's build is the shipping one: there is no optimised build
        apart from it."""
        if run(["scripts/build.sh", "web"], self.source, 3600) != 0 \
                or run(["scripts/build.sh", "web-node"], self.source, 3600) != 0:
            sys.exit(f"the unchanged tree does not build in {self.source}")
        self.objects = {name: self.objects_of(name) for name in self.originals}
        self.optimised_digests = {name: {} for name in self.originals}
        node = self.source / "build" / "web-node"
        # The package's builds test the native program alone, which no mutant here changes.
        serial = serial_tests(self, "web-node")
        end_to_end = ["ctest", "--preset", "web-node", "-j", str(self.jobs), "--stop-on-failure"]
        if serial:
            end_to_end += ["-E", "^(" + "|".join(re.escape(name) for name in serial) + ")$"]
        self.node_part = end_to_end
        self.parts = [["node", "--test"] + NODE_TESTS,
                      ["tests/web/stored_zip_test.py", "web/stored_zip.js"], end_to_end,
                      ["tests/web/page_test.py", "build/web/site", str(node / "orvantis-extract"),
                       str(node / "make-sample-archive"), "--stop-on-failure"]]
        if first_part_only:
            del self.parts[3:]

    def measure(self, suite_limit):
        """Runs the unchanged suite, and sets each part's limit from its time."""
        times = []
        for part in self.parts:
            started = time.monotonic()
            if run(part, self.source, suite_limit * 2 or 1800, self.log) != 0:
                sys.exit(f"the unchanged tree fails its suite in {self.source}: see {self.log}")
            times.append(time.monotonic() - started)
        self.limits = [suite_limit or max(3 * t, t + 30) for t in times]
        return times

    def failed_in(self, part):
        """What failed in a part of the suite that failed: ctest's failed
        tests, else the test script's name."""
        if part[0] == "ctest":
            return failed_tests(self.log)
        if part[0] == "node":
            return "the page's modules in node"
        return Path(part[0]).name

    def try_mutant(self, name, number, new):
        """The mutant's outcome and the tests that killed it."""
        lines = self.originals[name].split("\n")
        lines[number] = new
        (self.source / name).write_text("\n".join(lines))
        try:
            if run(["cmake", "--build", "--preset", self.preset], self.source, 600) != 0:
                return "does not build", ""
            # The program for node holds the page's C++ too, none of its scripts.
            node_sees = self.web and not name.endswith(".js")
            if node_sees and run(["cmake", "--build", "--preset", "web-node"], self.source, 600) != 0:
                return "does not build", ""
            if self.objects_of(name) == self.objects[name]:
                return "compiles unchanged", ""  # a line that this build leaves out
            optimised = self.optimised_digests[name]
            if optimised and self.build_optimised() and self.objects_of(name, self.optimised) == optimised:
                return "optimises unchanged", ""  # a change that the compiler proves makes no difference
            for part, limit in zip(self.parts, self.limits):
                if part is self.node_part and not node_sees:
                    continue
                status = run(part, self.source, limit, self.log)
                if status is None:
                    return "timed out", ""
                if status != 0:
                    return "killed", f" (by {self.failed_in(part)})"
            return "survived", ""
        finally:
            (self.source / name).write_text(self.originals[name])


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("files", nargs="*",
                        help="the files to put mutants into (default: the debug suite's, the Windows platform's "
                             "with --preset windows, the page's with --preset web)")
    parser.add_argument("--sample", type=int, default=150)
    parser.add_argument("--seed", type=int, default=19)
    parser.add_argument("--preset", default="debug")
    parser.add_argument("--work", type=Path, default=Path("/tmp/orvantis-mutation"))
    parser.add_argument("--lanes", type=int, default=0,
                        help="mutants tried at once, each in a tree of its own (default: a lane per 5 processors)")
    parser.add_argument("--first-part-only", action="store_true",
                        help="leave out the tests that must run alone: a quicker first look, not the suite's figure")
    parser.add_argument("--again", type=Path, help="run the mutants of an earlier survivors.txt instead")
    parser.add_argument("--suite-limit", type=int, default=0,
                        help="seconds a suite's part may take (default: three times the unchanged part's)")
    options = parser.parse_args()
    options.files = options.files or {"windows": WINDOWS_FILES, "web": WEB_FILES}.get(options.preset, DEFAULT_FILES)

    processors = len(os.sched_getaffinity(0))
    lane_count = options.lanes or max(1, processors // 5)
    jobs = max(1, processors // lane_count)
    options.work.mkdir(parents=True, exist_ok=True)
    lanes = [Lane(options.work / f"lane-{i + 1}", options.preset, jobs, options.files) for i in range(lane_count)]
    with ThreadPoolExecutor(lane_count) as pool:
        list(pool.map(lambda lane: lane.build_unchanged(options.first_part_only), lanes))
        # Measured together, as the mutants will run: each lane's limits allow
        # for the others' load.
        measured = list(pool.map(lambda lane: lane.measure(options.suite_limit), lanes))
    slowest = [max(times) for times in zip(*measured)]
    print(f"unchanged suite in {lane_count} lanes of {jobs} jobs: "
          + " then ".join(f"{t:.0f} s" for t in slowest)
          + "; a mutant's may take " + " then ".join(f"{t:.0f} s" for t in lanes[0].limits), flush=True)

    originals = lanes[0].originals
    if options.again:
        sample = []
        for name, number, what, (old, new) in earlier_survivors(options.again.read_text()):
            line = originals[name].split("\n")[number]
            if line.strip() != old:
                print(f"line changed since: {name}:{number + 1} {what}", flush=True)
                continue
            sample.append((name, number, what, line.replace(old, new)))
        print(f"{len(sample)} survivors of an earlier run", flush=True)
    else:
        every = [m for name in options.files for m in mutants_of(name, originals[name])]
        sample = random.Random(options.seed).sample(every, min(options.sample, len(every)))
        print(f"{len(every)} mutants in {len(options.files)} files; sample of {len(sample)}, seed {options.seed}",
              flush=True)

    outcomes = {"killed": 0, "survived": 0, "timed out": 0, "does not build": 0, "compiles unchanged": 0,
                "optimises unchanged": 0}
    survivors = {}  # by the mutant's place in the sample: (key, its lines as survivors.txt gives them)
    pending = queue.Queue()
    for index, mutant in enumerate(sample, 1):
        pending.put((index, mutant))
    printing = threading.Lock()

    def work(lane):
        while True:
            try:
                index, (name, number, what, new) = pending.get_nowait()
            except queue.Empty:
                return
            outcome, by = lane.try_mutant(name, number, new)
            with printing:
                outcomes[outcome] += 1
                old = originals[name].split("\n")[number]
                key = (name, what, old.strip(), new.strip())
                why = equivalents().get(key)
                if why is not None:
                    by += f" (named equivalent: {why})"
                print(f"[{index}/{len(sample)}] {outcome}: {name}:{number + 1} {what}{by}", flush=True)
                if outcome == "survived":
                    survivors[index] = (key, f"{name}:{number + 1} {what}\n- {old.strip()}\n+ {new.strip()}\n")

    with ThreadPoolExecutor(lane_count) as pool:
        list(pool.map(work, lanes))

    built = outcomes["killed"] + outcomes["survived"]
    named = equivalents()
    equivalent = sorted(index for index, (key, _) in survivors.items() if key in named)
    for index in equivalent:
        key, lines = survivors.pop(index)
        print(f"equivalent: {lines.split(chr(10))[0]}: {named[key]}")
    told = built - len(equivalent)
    print(f"built and ended {built}, killed {outcomes['killed']}, survived {outcomes['survived']} "
          f"({len(equivalent)} of them named equivalent), "
          f"timed out {outcomes['timed out']} (not counted), not built {outcomes['does not build']}, "
          f"compiled unchanged {outcomes['compiles unchanged']}, "
          f"optimised unchanged {outcomes['optimises unchanged']}: "
          f"{100.0 * outcomes['killed'] / max(built, 1):.1f}% killed; "
          f"{100.0 * outcomes['killed'] / max(told, 1):.1f}% of the {told} not named equivalent")
    (options.work / "survivors.txt").write_text("\n".join(survivors[i][1] for i in sorted(survivors)))
    print(f"survivors not named equivalent: {options.work / 'survivors.txt'}")


if __name__ == "__main__":
    main()
