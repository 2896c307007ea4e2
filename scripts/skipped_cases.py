#!/usr/bin/env python3
"""skipped_cases.py LABEL BUILD_DIR: every case that the last ctest run in
BUILD_DIR skipped, with its reason, a line each, after LABEL (the preset).
Reads ctest's log (Testing/Temporary/LastTest.log): GoogleTest prints a
skip's reason after "FILE:LINE: Skipped", and the row of a table of cases
after "Google Test trace:"; a suite that runs as one process (the Windows
build's) names no test by each skip, so the skip's place stands for it."""
import os
import re
import sys

label, build = sys.argv[1], sys.argv[2]
log_path = os.path.join(build, "Testing", "Temporary", "LastTest.log")
if not os.path.exists(log_path):
    sys.exit(0)
root = os.path.dirname(os.path.dirname(os.path.abspath(__file__))) + os.sep
lines = open(log_path, encoding="utf-8", errors="replace").read().replace("\r", "").split("\n")

testing = re.compile(r"^\d+/\d+ Testing: (.+)$")
skipped_at = re.compile(r"^(.+?:\d+): Skipped$")
skipped_name = re.compile(r"^\[  SKIPPED \] (\S+) \(\d+ ms\)$")
found = []
block = None  # the ctest test whose output is being read
index = 0
while index < len(lines):
    line = lines[index]
    start = testing.match(line)
    if start:
        block = re.sub(r"\s+# GetParam\(\) = .*$", "", start.group(1))
        index += 1
        continue
    place = skipped_at.match(line)
    if place:
        # The reason is the message's line (GTEST_SKIP() << text); what the
        # program prints after it is not.
        index += 1
        reason = lines[index] if index < len(lines) and not lines[index].startswith("[") \
            and lines[index] != "Google Test trace:" and not re.match(r"^\S+:\d+: ", lines[index]) else ""
        if reason:
            index += 1
        row = ""
        if index < len(lines) and lines[index] == "Google Test trace:":
            index += 1
            trace = []
            while index < len(lines) and re.match(r"^.+?:\d+: ", lines[index]) and not skipped_at.match(lines[index]):
                trace.append(re.sub(r"^.+?:\d+: ", "", lines[index]))
                index += 1
            row = " (" + "; ".join(trace) + ")" if trace else ""
        name = None
        for ahead in lines[index:index + 8]:
            named = skipped_name.match(ahead)
            if named:
                name = named.group(1)
                break
        where = name or (block if block and not block.startswith("orvantis-") else place.group(1).replace(root, ""))
        found.append("%s: %s%s: %s" % (label, where, row, reason or "no reason given"))
        continue
    if line.startswith("Skip regular expression found") or line == "Test Skipped.":
        if block and not any(entry.startswith(label + ": " + block) for entry in found):
            found.append("%s: %s: skipped, no reason given" % (label, block))
    index += 1
print("\n".join(found))
