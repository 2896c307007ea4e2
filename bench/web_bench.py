#!/usr/bin/python3
"""web_bench.py SITE NATIVE_PROGRAM [--mib SIZE] [--rounds N] [--search] [--without-simd]: the
page's run against the native program's on the same archive of 32 music
resources (256 MiB by default), and the browser's memory; with --search, on
an archive of 32 empty music resources and random filler with no "MThd"
(bench.py's case (b)), which the search reads to its end, and no zip; with
--without-simd, the browser made to say that it has no WebAssembly SIMD, so
that the page runs the program built without it.

The page is served on 127.0.0.1 and driven in Debian's Chromium, headless: a
round chooses the archive and times, from the choice, the tracks and the
report offered (the run's end in words), the report drawn as the text screen
shows it, and the zip of every track ready to save. The native program runs
on the same archive in the same process, round by round beside the page.
The memory is the highest sum of the proportional set sizes of every
Chromium process (the page's and its worker's renderer, and the browser's,
which keeps the files the page offers for saving) seen while the rounds ran,
against the same sum with the page loaded and idle.
"""
import argparse
import functools
import http.server
import os
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from bench import (MIB, random_bytes_without_mthd, remove_tracks, timed, write_music_archive,  # noqa: E402
                   write_searching_archive)

from selenium import webdriver  # noqa: E402
from selenium.webdriver.chrome.service import Service  # noqa: E402
from selenium.webdriver.common.by import By  # noqa: E402


def browser_memory():
    """The proportional set size in KiB of every Chromium process, summed:
    memory shared between them counted once."""
    total = 0
    for entry in Path("/proc").glob("[0-9]*"):
        try:
            command = (entry / "cmdline").read_bytes()
            if not command.startswith(b"/usr/lib/chromium/chromium"):
                continue
            for line in (entry / "smaps_rollup").read_text().splitlines():
                if line.startswith("Pss:"):
                    total += int(line.split()[1])
        except OSError:
            continue
    return total


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("site")
    parser.add_argument("native")
    parser.add_argument("--mib", type=int, default=256)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--search", action="store_true", help="the search's case: no MThd in the archive, no zip")
    parser.add_argument("--without-simd", action="store_true",
                        help="the browser made to say it has no WebAssembly SIMD: the program built without it")
    options = parser.parse_args()

    folder = tempfile.mkdtemp(prefix="orvantis-web-bench-")
    archive = os.path.join(folder, "ORVANTIS.LFD")
    if options.search:
        write_searching_archive(archive, options.mib * MIB, random_bytes_without_mthd())
    else:
        write_music_archive(archive, options.mib * MIB)
    tracks = 0
    natives = []

    class Quiet(http.server.SimpleHTTPRequestHandler):
        def log_message(self, *arguments):
            pass

    handler = functools.partial(Quiet, directory=options.site)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    browser_options = webdriver.ChromeOptions()
    browser_options.binary_location = "/usr/bin/chromium"
    for argument in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage"):
        browser_options.add_argument(argument)
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=browser_options)
    offered, drawn, zipped = [], [], []
    peak = 0
    before_zip = 0
    zipping = False
    try:
        if options.without_simd:
            driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument",
                                   {"source": "WebAssembly.validate = () => false;"})
        driver.get(f"http://127.0.0.1:{server.server_port}/index.html")
        time.sleep(1)
        idle = browser_memory()
        for _ in range(options.rounds):
            elapsed, _ = timed([os.path.abspath(options.native)], folder)
            natives.append(elapsed)
            tracks = sum(os.path.getsize(os.path.join(folder, name))
                         for name in os.listdir(folder) if name.endswith(".MID"))
            remove_tracks(folder)
            watching = True
            zipping = False

            def watch():
                nonlocal peak, before_zip
                while watching:
                    memory = browser_memory()
                    peak = max(peak, memory)
                    if not zipping:
                        before_zip = max(before_zip, memory)
                    time.sleep(0.05)

            watcher = threading.Thread(target=watch)
            watcher.start()
            start = time.perf_counter()
            # As a user opens the chooser (the page empties it, so that the same
            # file runs again), then picks the archive.
            chooser = driver.find_element(By.CSS_SELECTOR, "input[type=file]")
            driver.execute_cdp_cmd("Page.setInterceptFileChooserDialog", {"enabled": True})
            driver.execute_script("arguments[0].click();", chooser)
            chooser.send_keys(archive)
            outcome = driver.find_element(By.ID, "outcome")
            while not outcome.get_attribute("data-status"):
                if "failed" in (outcome.get_attribute("class") or ""):
                    raise RuntimeError(outcome.text)
                time.sleep(0.005)
            offered.append(time.perf_counter() - start)
            screen = driver.find_element(By.ID, "screen")
            while screen.get_attribute("data-drawn") != "yes":
                time.sleep(0.005)
            drawn.append(time.perf_counter() - start)
            zipping = True
            while not options.search and not driver.find_elements(By.CSS_SELECTOR, "a[download$='.zip']"):
                if "could not" in driver.find_element(By.ID, "zip-state").text:
                    raise RuntimeError(driver.find_element(By.ID, "zip-state").text)
                time.sleep(0.01)
            zipped.append(time.perf_counter() - start)
            watching = False
            watcher.join()
        state = outcome.text
        engine = driver.execute_script("return document.documentElement.dataset.engine;")
    finally:
        driver.quit()
        server.shutdown()
        subprocess.run(["rm", "-rf", folder])
    native = statistics.median(natives)
    median = statistics.median
    kind = "no MThd to find" if options.search else "32 music resources"
    print(f"archive               {options.mib:10d} MiB, {kind}; tracks {tracks / MIB:.1f} MiB")
    print(f"native median         {native:10.3f} s  ({options.rounds} rounds, each beside a round of the page)")
    print(f"tracks, report        {median(offered):10.3f} s  ({median(offered) / native:.2f} times the native run)")
    print(f"report drawn          {median(drawn):10.3f} s")
    if not options.search:
        print(f"zip ready             {median(zipped):10.3f} s  ({median(zipped) - median(offered):.3f} s after the tracks)")
    print(f"page's outcome        {state[:70]}")
    print(f"page's program        {engine}")
    print(f"browser, idle         {idle / 1024:10.1f} MiB")
    print(f"browser, peak to draw {before_zip / 1024:10.1f} MiB  ({(before_zip - idle) / 1024:+.1f} MiB beyond the idle page)")
    print(f"browser, peak         {peak / 1024:10.1f} MiB  ({(peak - idle) / 1024:+.1f} MiB beyond the idle page, the zip made)")


if __name__ == "__main__":
    main()
