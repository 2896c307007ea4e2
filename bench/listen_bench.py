#!/usr/bin/python3
"""listen_bench.py SITE [--rounds N] [--mib SIZE]: the figures of hearing and
seeing tracks in the page: the site's size with and without its sound bank,
the time from the first press of play to sound, and the time to draw the
picture of a track of SIZE MiB (1 by default), and the browser's memory
beyond the idle page while that picture is drawn and while the tune plays,
and how fast a minute of notes is saved as sound.

The page is served on 127.0.0.1 and driven in Debian's Chromium, headless.
Each round loads the page afresh and chooses an archive of two music
resources: a short tune, and a track of SIZE MiB of notes on all 16
channels. It reads the big track's picture time (the page's data-draw-ms:
from the track posted to the pictures' worker to its pixels on the canvas),
then presses play on the tune and reads the time to the first block with
sound (data-sound-ms: loading synth.js and bank.js, decoding the bank,
starting the synthesizer, parsing and rendering), and the longest task that
held the page up meanwhile (the browser's long tasks), then plays it again,
with all of that loaded.
"""
import argparse
import functools
import http.server
import statistics
import struct
import sys
import tempfile
import threading
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from bench import archive_head, header  # noqa: E402

from web_bench import browser_memory  # noqa: E402
from selenium import webdriver  # noqa: E402
from selenium.webdriver.chrome.service import Service  # noqa: E402
from selenium.webdriver.common.by import By  # noqa: E402


def chunk(kind, body):
    return kind + struct.pack(">I", len(body)) + body


def tune(size):
    """A format 1 MIDI file of about `size` bytes: eighth notes on each of
    the 16 channels in turn, in one track chunk."""
    events = bytearray(b"\0\xff\x51\x03\x07\xa1\x20")
    index = 0
    while len(events) < size - 8:
        channel, key = index % 16, 36 + (index * 7) % 48
        events += bytes([0, 0x90 | channel, key, 0x60, 0x30, 0x80 | channel, key, 0x40])
        index += 1
    events += b"\0\xff\x2f\0"
    return chunk(b"MThd", struct.pack(">HHH", 1, 1, 96)) + chunk(b"MTrk", bytes(events))


def archive(resources):
    """An archive of (type, name, data): signature, directory, then each
    resource's header and data."""
    body = b"".join(header(kind, name, len(data)) + data for kind, name, data in resources)
    return archive_head([(kind, name, len(data)) for kind, name, data in resources]) + body


def wait_for(what, condition, seconds=120):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.02)
    raise TimeoutError(what)


# Notes the longest task that holds up the page (the browser's long tasks,
# 50 ms or more) from now on, in self.longestTask, and their sum in
# self.longTasksMs.
WATCH_LONG_TASKS = """
self.longestTask = 0;
self.longTasksMs = 0;
if (self.longTasks) self.longTasks.disconnect();
self.longTasks = new PerformanceObserver((list) => {
  for (const entry of list.getEntries()) {
    self.longestTask = Math.max(self.longestTask, entry.duration);
    self.longTasksMs += entry.duration;
  }
});
self.longTasks.observe({ type: "longtask" });
"""


def stall_figures(stalls):
    longest = [stall[0] for stall in stalls]
    total = [stall[1] for stall in stalls]
    return (f"longest task median {statistics.median(longest)} ms (rounds: {longest}), "
            f"long tasks in all median {statistics.median(total)} ms (rounds: {total})")


class MemorySampler:
    """The browser's highest memory (KiB, browser_memory) from start() to
    stop(), sampled every 50 ms in a thread."""

    def __init__(self):
        self.thread = None

    def start(self):
        self.highest = browser_memory()
        self.running = True
        self.thread = threading.Thread(target=self.sample, daemon=True)
        self.thread.start()

    def sample(self):
        while self.running:
            self.highest = max(self.highest, browser_memory())
            time.sleep(0.05)

    def stop(self):
        if self.thread is not None:
            self.running = False
            self.thread.join()
            self.thread = None
        return self.highest


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("site")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--mib", type=float, default=1)
    arguments = parser.parse_args()
    site = Path(arguments.site).resolve()

    files = [entry for entry in site.rglob("*") if entry.is_file()]
    total = sum(entry.stat().st_size for entry in files)
    bank = (site / "bank.js").stat().st_size
    played = bank + (site / "synth.js").stat().st_size
    print(f"site: {total / 1e6:.2f} MB in {len(files)} files; without bank.js {(total - bank) / 1e6:.2f} MB; "
          f"loaded with the page (all but synth.js and bank.js) {(total - played) / 1e6:.2f} MB")

    work = Path(tempfile.mkdtemp(prefix="orvantis-listen-"))
    big = tune(int(arguments.mib * (1 << 20)))
    chosen = work / "archive.bin"
    # A minute of eighth notes, saved as sound in each round.
    chosen.write_bytes(archive([(b"GMID", b"SHORT", tune(200)), (b"GMID", b"BIG", big), (b"GMID", b"MINUTE", tune(2000))]))
    class Quiet(http.server.SimpleHTTPRequestHandler):
        def log_message(self, *arguments):
            pass
    handler = functools.partial(Quiet, directory=str(site))
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for argument in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                     "--no-first-run", "--disable-background-networking"):
        options.add_argument(argument)
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    drawing, first, again, first_stall, again_stall = [], [], [], [], []
    # Memory beyond the idle page (MiB): the highest while the big track's
    # picture is drawn, and while the tune plays (the bank loaded).
    drawing_memory, playing_memory = [], []
    renders = []  # (seconds of sound, seconds taken)
    sampler = MemorySampler()
    try:
        for _ in range(arguments.rounds):
            driver.get(f"http://127.0.0.1:{server.server_port}/index.html")
            time.sleep(0.5)
            idle = browser_memory()
            sampler.start()
            driver.find_element(By.CSS_SELECTOR, "input[type=file]").send_keys(str(chosen))
            items = wait_for("the tracks", lambda: driver.find_elements(By.CSS_SELECTOR, "#tracks > li"))
            by_name = {item.find_element(By.CSS_SELECTOR, "a[download]").get_attribute("download"): item
                       for item in items}
            figure = by_name["BIG.MID"].find_element(By.CSS_SELECTOR, "figure")
            wait_for("the big track's picture", lambda: figure.get_attribute("data-state"))
            drawing.append(int(figure.get_attribute("data-draw-ms")))
            notes = int(figure.get_attribute("data-notes"))
            drawing_memory.append(round((sampler.stop() - idle) / 1024))
            sampler.start()
            player = driver.find_element(By.ID, "player")
            button = by_name["SHORT.MID"].find_element(By.CSS_SELECTOR, "button.play")
            for times, stalls in ((first, first_stall), (again, again_stall)):
                driver.execute_script(WATCH_LONG_TASKS)
                # A user's click (the browser lets a page sound only after one), the
                # button scrolled clear of the player's bar that a play leaves.
                driver.execute_script("arguments[0].scrollIntoView({ block: 'center' });", button)
                button.click()
                times.append(int(wait_for("sound", lambda: player.get_attribute("data-sound-ms"))))
                stalls.append(driver.execute_script("return [Math.round(self.longestTask), Math.round(self.longTasksMs)];"))
                wait_for("the end", lambda: player.get_attribute("data-state") == "ended", 30)
            playing_memory.append(round((sampler.stop() - idle) / 1024))
            minute = by_name["MINUTE.MID"]
            place = minute.find_element(By.CSS_SELECTOR, ".sound-save")
            started = time.perf_counter()
            driver.execute_script("arguments[0].click();", minute.find_element(By.CSS_SELECTOR, "button.save-sound"))
            wait_for("the render", lambda: place.get_attribute("data-state") == "made", 300)
            taken = time.perf_counter() - started
            sound = float(place.text.rsplit(", ", 1)[1].split(" s)")[0])
            renders.append((sound, taken))
    finally:
        sampler.stop()
        driver.quit()
        server.shutdown()
    print(f"picture of a track of {len(big):,} bytes ({notes:,} notes): median {statistics.median(drawing)} ms "
          f"(rounds: {drawing})")
    print(f"  memory beyond the idle page while it is drawn: median {statistics.median(drawing_memory)} MiB "
          f"(rounds: {drawing_memory})")
    print(f"first press of play to sound: median {statistics.median(first)} ms (rounds: {first})")
    print(f"  the page held up meanwhile: {stall_figures(first_stall)}")
    print(f"a later press, everything loaded: median {statistics.median(again)} ms (rounds: {again})")
    print(f"  the page held up meanwhile: {stall_figures(again_stall)}")
    print(f"memory beyond the idle page while the tune plays, the bank loaded: median "
          f"{statistics.median(playing_memory)} MiB (rounds: {playing_memory})")
    speeds = [round(sound / taken, 1) for sound, taken in renders]
    print(f"saving {renders[0][0]:.1f} s of sound as a WAV file (from the press, a synthesizer's worker started with "
          f"its bank): median {statistics.median(speeds)} times real time (rounds: {speeds})")


if __name__ == "__main__":
    main()
