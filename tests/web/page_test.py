#!/usr/bin/python3
"""page_test.py SITE NATIVE_PROGRAM SAMPLE_MAKER [--stop-on-failure]: the web
page in Debian's Chromium, headless, driven as a user drives it (with
--stop-on-failure, it ends at the first check that fails).

Serves SITE on 127.0.0.1, chooses archives in the page's first file input
(the file's own name is not orvantis.lfd), clicks every result link as a user
would and reads what Chromium saves: the report (.txt), each track (.MID) and
the zip of all tracks. Each is compared with what NATIVE_PROGRAM, run in a
fresh folder on the same archive, writes to a redirected standard output and
leaves in its folder; track names are the native names' bytes read as code
page 437. The archives are made here: the sample (SAMPLE_MAKER), names with
NUL and high bytes, a bad signature, a wrong directory length, a run-time
error, several MiB to search, generated archives of random resources, two
archives one after the other in the same page, and the page opened as a
local file. Each track's piano-roll picture is checked against the notes
that this test reads from the native track itself, with the words for what
cannot be read (tracks cut short, over-long, without notes, no MIDI), and
playing a track must sound (not silence) and move its position, from the
server and from disk. The page must make no request but for its own files,
and none for the synthesizer or its bank before the first play.
"""
import functools
import http.server
import io
import json
import math
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zipfile
from pathlib import Path

from selenium import webdriver
from selenium.common.exceptions import StaleElementReferenceException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

SITE, NATIVE, SAMPLE_MAKER = (Path(argument).resolve() for argument in sys.argv[1:4])
STOP_ON_FAILURE = sys.argv[4:] == ["--stop-on-failure"]
failures = []
# The error colour of the page's light scheme (style.css).
ERROR_COLOUR = "rgba(204, 0, 0, 1)"


def header(kind, name, length):
    return kind.ljust(4, b"\0")[:4] + name.ljust(8, b"\0")[:8] + struct.pack("<i", length)


def archive(resources, signature=b"RMAPresource", directory_length=512):
    """The archive bytes: signature, directory length, directory, then each
    resource's header and data; `resources` holds (type, name, data) or
    (type, name, data, claimed length)."""
    directory = b""
    body = b""
    for resource in resources:
        kind, name, data = resource[:3]
        length = resource[3] if len(resource) > 3 else len(data)
        directory += header(kind, name, length)
        body += header(kind, name, length) + data
    size = max(directory_length, 0)
    directory = directory[:size].ljust(size, b"\0")
    return signature.ljust(12, b"\0")[:12] + struct.pack("<i", directory_length) + directory + body


def generated(count, seed=27):
    """`count` archives of a few resources each: music and other types, names
    of letters, digits and bytes above 0x7F padded with NUL bytes (in every
    fourth archive one that the program refuses, which ends its run), data
    with and without "MThd", and lengths past the archive's end (a zero
    tail)."""
    import random
    rng = random.Random(seed)
    # Not 0xFF: Chromium saves a name that begins or ends with its no-break
    # space with "_" there (the link's own name is checked apart).
    pool = b"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789" + bytes(range(0x80, 0xFF))
    archives = []
    for index in range(count):
        resources = []
        for _ in range(rng.randint(1, 6)):
            name = bytes(rng.choice(pool) for _ in range(rng.randint(1, 8)))
            data = bytes(rng.choice(b"MThdxyz\0") for _ in range(rng.randint(0, 300)))
            if rng.random() < 0.6:
                at = rng.randint(0, len(data))
                data = data[:at] + b"MThd" + data[at:]
            kind = b"GMID" if rng.random() < 0.8 else b"TEXT"
            if rng.random() < 0.2:
                resources.append((kind, name, data, len(data) + rng.randint(1, 5000)))
            else:
                resources.append((kind, name, data))
        if index % 4 == 3:  # a name that the program refuses, which ends its run
            resources.insert(rng.randint(0, len(resources)), (b"GMID", b"A*" + bytes([rng.choice(pool)]), b"MThd"))
        archives.append((f"generated archive {index + 1}", archive(resources)))
    return archives


# The page reads the chosen file in pieces: READ bytes from where a read
# starts (a resource's header), and each read that follows the one before
# twice as much as that one, so its pieces end READ, 3 READ, 7 READ and
# 15 READ bytes after a header.
READ = 128 << 10


def boundary_archive(seed=44):
    """An archive of filler that never repeats (seeded random bytes, no "M"
    among them), each resource holding one "MThd" at a distance from its
    header at, just before, across and just after each of the page's piece
    boundaries, and 4,104 bytes of track from it: a read served stale bytes
    from the piece before gives other bytes than the native program's."""
    import random
    rng = random.Random(seed)
    resources = []
    for boundary in (READ, 3 * READ, 7 * READ, 15 * READ):
        for distance in (boundary - 4, boundary - 3, boundary - 2, boundary - 1, boundary, boundary + 2,
                         boundary + 6):
            before = rng.randbytes(distance - 16).replace(b"M", b"m")
            track = b"MThd" + rng.randbytes(4100).replace(b"M", b"m")
            resources.append((b"GMID", f"B{len(resources):02d}".encode(), before + track))
    return archive(resources)


def chunk(kind, body, claimed=None):
    return kind + struct.pack(">I", len(body) if claimed is None else claimed) + body


def smf(*tracks, named=None, division=96):
    return chunk(b"MThd", struct.pack(">HHH", 1, len(tracks) if named is None else named, division)) + b"".join(
        track if track[:4] == b"MTrk" else chunk(b"MTrk", track) for track in tracks)


def melody(channel, keys):
    notes = b"".join(bytes([0, 0x90 | channel, key, 0x60, 0x60, 0x80 | channel, key, 0x40]) for key in keys)
    return b"\0\xff\x51\x03\x07\xa1\x20" + notes + b"\0\xff\x2f\0"


# A track of two deltas of 2^28 - 1 ticks at the slowest tempo and one tick
# a beat: 285 years.
AGES = round(2 * 0x0FFFFFFF * 0xFFFFFF / 1e6 / 3600 / 24 / 365.25)


def hostile_tracks():
    """An archive of tracks made to cost a player or a picture more than a
    page can spend, each with what playing it must say (None where it
    plays), then an ordinary tune that must still play and be drawn."""
    lead = "This track cannot be played: "
    dense = b"\0\x90\x3c\x40" + b"\0\x3c\x40" * (22_020_096 - 1)
    # Fifteen channels of 24 notes at full velocity, volume and expression, for 2 s.
    channels = [channel for channel in range(16) if channel != 9]
    chord = b"".join(bytes([0, 0xC0 | channel, 30, 0, 0xB0 | channel, 7, 127, 0, 0xB0 | channel, 11, 127])
                     + b"".join(bytes([0, 0x90 | channel, key, 127]) for key in range(40, 88, 2))
                     for channel in channels)
    chord += b"\x83\x00\x80\x28\x40" + b"".join(bytes([0, 0x80 | channel, key, 0x40]) for channel in channels
                                                for key in range(40, 88, 2))[4:]
    rows = [
        ("CLAIM", smf(b"\0\x90\x3c\x40", chunk(b"MTrk", b"\0\x80\x3c\x40\0\xff\x2f\0", 0xFFFFFFFF)), None),
        ("DENSE", smf(dense), lead + "it holds 22,020,096 events, and the page plays tracks of up to 2,000,000."),
        ("MANY", smf(*[b"\0\x90\x3c\x40" + b"\0\x3c\x40" * 999 + b"\0\xff\x2f\0"] * 4096),
         lead + "it holds more than 256 track chunks (its header names 4,096), and the page plays tracks of up to 256."),
        ("CHUNKS", smf(*[b"\0\xff\x2f\0"] * 65535),
         lead + "it holds more than 256 track chunks (its header names 65,535), and the page plays tracks of up to 256."),
        ("LOUD", smf(chord + b"\0\xff\x2f\0"), None),
        ("DIVZERO", smf(melody(0, [60, 62]), division=0),
         lead + "its header gives no ticks to a beat (a division of 0), so it has no time."),
        ("AGES", smf(b"\0\xff\x51\x03\xff\xff\xff\xff\xff\xff\x7f\x90\x3c\x40\xff\xff\xff\x7f\x80\x3c\x40", division=1),
         lead + f"it would play for {AGES} years, and the page plays tracks of up to 24 hours."),
        ("ENDLESS", smf(b"\0\x90\x3c\x40\x60\x80\x3c\x40" + b"\xff" * 12), None),
        ("EMPTY1ST", smf(b"", melody(0, [60, 62, 64])), None),
        ("TUNE", smf(melody(0, [60, 62, 64, 65, 67])), None),
        # Last: the walk goes on past the claimed length, beyond the archive's end.
        ("ZEROS", smf(melody(0, [60, 64, 67]), named=65535), None, 4 << 20),
    ]
    resources = [(b"GMID", name.encode(), data) + ((len(data) + row[0],) if row else ())
                 for name, data, _, *row in rows]
    plays = {name + ".MID": words for name, _, words, *_ in rows if name != "TUNE"}
    return archive(resources), {**plays, "TUNE.MID": None}


def odd_tracks():
    """An archive of tracks that the picture cannot read whole: the second
    of two track chunks cut short inside an event, a header naming three
    track chunks before two, a track without notes, one that is no MIDI file,
    one whose header chunk is too short, one whose header names no track
    chunk before one, a tune of the lowest key and the highest, and a tune
    with a zero tail after its chunks."""
    tune = smf(melody(0, [60, 62, 64]), melody(9, [36, 38, 42, 46]))
    # The last resource claims more than the archive holds: its track has a zero tail.
    return archive([(b"GMID", b"CUT", tune[:-10]),
                    # Three named, two present, the second the longer.
                    (b"GMID", b"FEWER", smf(melody(3, [70, 72, 74, 76]), melody(4, [60, 62, 64, 65, 67, 69, 71]),
                                            named=3)),
                    (b"GMID", b"SILENT", smf(b"\0\xff\x2f\0")),
                    (b"GMID", b"NOTMIDI", b"MThd-ab"),
                    # A header chunk of 5 bytes, too short for its three fields.
                    (b"GMID", b"HEADER5", b"MThd\0\0\0\x05" + tune[8:]),
                    # Named none: the chunk that follows is bytes after the last chunk.
                    (b"GMID", b"NAMED0", smf(melody(5, [50, 52]), named=0)),
                    (b"GMID", b"EDGES", smf(melody(6, [0, 127]))),
                    (b"GMID", b"LONG", tune, len(tune) + 3000)])


def native_run(archive_bytes):
    """What the native program gives in a fresh folder: report bytes, exit
    status and the tracks by their names read as code page 437."""
    with tempfile.TemporaryDirectory() as folder:
        (Path(folder) / "ORVANTIS.LFD").write_bytes(archive_bytes)
        run = subprocess.run([str(NATIVE)], cwd=folder, stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
        tracks = {}
        for entry in os.listdir(os.fsencode(folder)):
            if entry != b"ORVANTIS.LFD":
                tracks[entry.decode("cp437")] = (Path(os.fsdecode(folder)) / os.fsdecode(entry)).read_bytes()
        return run.stdout, run.returncode, tracks


class Requests(http.server.SimpleHTTPRequestHandler):
    seen = []
    missing = set()  # paths answered 404, as a server without them answers
    emptied = set()  # paths answered with an empty file, as a damaged copy of the site holds

    def do_GET(self):
        if self.path in Requests.missing:
            self.send_error(404)
        elif self.path in Requests.emptied:
            self.send_response(200)
            self.send_header("Content-Type", "text/javascript")
            self.send_header("Content-Length", "0")
            self.end_headers()
        else:
            super().do_GET()

    def end_headers(self):
        # The synthesizer's files are asked for afresh at each page's first
        # play, so that a case can answer them otherwise after others have
        # loaded them.
        if self.path in ("/synth.js", "/bank.js"):
            self.send_header("Cache-Control", "no-store")
        super().end_headers()

    def log_message(self, *arguments):
        Requests.seen.append(self.path)


class Server(http.server.ThreadingHTTPServer):
    def handle_error(self, request, client_address):
        # A browser that leaves a page, or closes, while a file is sent drops
        # the connection: said by the page's own checks, not here.
        if not isinstance(sys.exc_info()[1], (ConnectionResetError, BrokenPipeError)):
            super().handle_error(request, client_address)


def start_server():
    handler = functools.partial(Requests, directory=str(SITE))
    server = Server(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def start_browser(downloads):
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for argument in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                     "--no-first-run", "--disable-background-networking"):
        options.add_argument(argument)
    options.add_experimental_option("prefs", {"download.default_directory": str(downloads),
                                              "download.prompt_for_download": False,
                                              "profile.default_content_setting_values.automatic_downloads": 1})
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    # The system's media controls, as the media keys and the lock screen
    # would use them: the actions the page gives them are kept where the test
    # can call them, and the last position it tells them is kept too.
    driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": MEDIA_CONTROLS})
    # What the page's sound meter hears, kept where the test can hear it too,
    # and how many workers the page has ended.
    driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": SOUND_TAP})
    driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": WORKERS_ENDED})
    return driver


SOUND_TAP = """{
  const make = AudioContext.prototype.createAnalyser;
  AudioContext.prototype.createAnalyser = function (...options) {
    return (navigator.testHeard = make.apply(this, options));
  };
  // and each side of what reaches it, apart.
  const connect = AudioNode.prototype.connect;
  AudioNode.prototype.connect = function (destination, ...rest) {
    if (destination === navigator.testHeard && !navigator.testSides) {
      const context = destination.context, split = context.createChannelSplitter(2);
      navigator.testSides = [context.createAnalyser(), context.createAnalyser()];
      connect.call(this, split);
      connect.call(split, navigator.testSides[0], 0);
      connect.call(split, navigator.testSides[1], 1);
    }
    return connect.call(this, destination, ...rest);
  };
}"""


def heard_sides(driver):
    """How loud (the root mean square) each side of the page's sound has been,
    left then right, in its last fraction of a second."""
    return driver.execute_script(
        "return (navigator.testSides || []).map((node) => { const samples = new Float32Array(node.fftSize);"
        " node.getFloatTimeDomainData(samples);"
        " return Math.sqrt(samples.reduce((sum, sample) => sum + sample * sample, 0) / samples.length); });")


WORKERS_ENDED = """{
  const end = Worker.prototype.terminate;
  Worker.prototype.terminate = function () {
    navigator.testWorkersEnded = (navigator.testWorkersEnded || 0) + 1;
    return end.call(this);
  };
}"""


def workers_ended(driver):
    return driver.execute_script("return navigator.testWorkersEnded || 0;")


def heard_samples(driver):
    """What the page's sound has given in its last fraction of a second, as
    its analyser holds it (none before it has any)."""
    return driver.execute_script(
        "const node = navigator.testHeard; if (!node) return [];"
        "const samples = new Float32Array(node.fftSize); node.getFloatTimeDomainData(samples); return [...samples];")


def heard_now(driver):
    """The loudest sample of what the page's sound has given in its last
    fraction of a second (-1 before it has any)."""
    return max(map(abs, heard_samples(driver)), default=-1)


def period_of(samples, lags=range(20, 400)):
    """The period of `samples`, in samples: the shortest of `lags` at which
    they are nearly as like themselves as they are at all (0 for silence)."""
    likeness = {lag: sum(a * b for a, b in zip(samples, samples[lag:])) / (len(samples) - lag)
                for lag in lags if lag < len(samples)}
    best = max(likeness.values(), default=0)
    return min(lag for lag, value in likeness.items() if value >= 0.9 * best) if best > 0 else 0


def chosen_name(driver):
    """The name of the file the page's chooser shows as chosen ('' for none)."""
    return driver.execute_script("const files = document.getElementById('archive').files;"
                                 "return files.length > 0 ? files[0].name : '';")


MEDIA_CONTROLS = """{
  const session = MediaSession.prototype, handle = session.setActionHandler, tell = session.setPositionState;
  session.setActionHandler = function (action, handler) {
    (this.testActions ||= {})[action] = handler;
    return handle.call(this, action, handler);
  };
  session.setPositionState = function (state) {
    this.testPosition = state === undefined ? null : { ...state };
    return tell.call(this, state);
  };
}"""


def wait_for(what, condition, seconds=120):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.05)
    raise TimeoutError(what)


def saved(downloads, names, seconds=60):
    """The files that Chromium saved under `names`, once all are complete."""
    def complete():
        present = set(os.listdir(downloads))
        return all(name in present for name in names) and not any(n.endswith(".crdownload") for n in present)
    try:
        wait_for("the downloads " + ", ".join(names), complete, seconds)
    except TimeoutError:
        raise TimeoutError(f"the downloads {names}: saved only {sorted(os.listdir(downloads))}") from None
    return {name: (Path(downloads) / name).read_bytes() for name in names}


def check(what, condition, detail=""):
    print(("ok: " if condition else "FAILED: ") + what + (f" ({detail})" if detail and not condition else ""))
    if not condition:
        failures.append(what)
        if STOP_ON_FAILURE:
            sys.exit("page test: stopped at its first failed check")


def choose(driver, downloads, archive_bytes, name="a chosen archive.bin"):
    """Writes the archive where the user keeps it and chooses it in the page."""
    for entry in os.listdir(downloads):
        os.remove(Path(downloads) / entry)
    chosen = Path(downloads).parent / "chosen" / name
    chosen.parent.mkdir(exist_ok=True)
    chosen.write_bytes(archive_bytes)
    chooser = driver.find_element(By.CSS_SELECTOR, "input[type=file]")
    # As a user opens the chooser: the page hears the click (ChromeDriver
    # clicks no file input, so the page's script does; the browser's dialog
    # is held back), then the file is picked.
    driver.execute_cdp_cmd("Page.setInterceptFileChooserDialog", {"enabled": True})
    # Every text the zip's line shows during the run, kept on the line itself
    # (the page's globals are checked apart).
    driver.execute_script(
        "const line = document.getElementById('zip-state'); if (line.watch) line.watch.disconnect();"
        "line.seen = []; line.watch = new MutationObserver(() => line.seen.push(line.textContent));"
        "line.watch.observe(line, { childList: true, characterData: true, subtree: true });"
        # and what the busy line says, with its progress bar, as the run goes.
        "const busy = document.getElementById('busy'), state = document.getElementById('state'),"
        " bar = document.getElementById('progress'); if (busy.watch) busy.watch.disconnect();"
        "busy.seen = []; busy.watch = new MutationObserver(() => busy.seen.push([state.textContent,"
        " bar.getAttribute('value'), bar.getAttribute('max'), busy.hidden]));"
        "busy.watch.observe(busy, { childList: true, characterData: true, subtree: true, attributes: true });")
    driver.execute_script("arguments[0].click();", chooser)
    chooser.send_keys(str(chosen))
    return chosen


def settled(driver, case):
    """Waits until the run has ended, its report is drawn and its zip made
    (or said to be absent): the outcome's words and the drawn screen."""
    outcome = wait_for(case + ": the run's end", lambda: (lambda element: element if element.get_attribute(
        "data-status") else None)(driver.find_element(By.ID, "outcome")))
    screen = driver.find_element(By.ID, "screen")
    wait_for(case + ": the report drawn as the text screen shows it", lambda: screen.get_attribute("data-drawn") == "yes")

    def zip_settled():
        tracks = driver.find_elements(By.CSS_SELECTOR, "#tracks a[download]")
        zips = driver.find_elements(By.CSS_SELECTOR, "a[download$='.zip']")
        return not tracks or zips or "could not" in driver.find_element(By.ID, "zip-state").text
    wait_for(case + ": the zip made", zip_settled)
    return outcome.text, screen.get_attribute("textContent")


def steady_click(driver, element):
    """Clicks `element` in the middle of the window once it has stood still
    for 100 ms, as a user clicks what stays under the pointer."""
    driver.execute_script("arguments[0].scrollIntoView({ block: 'center' });", element)
    place = lambda: driver.execute_script("const box = arguments[0].getBoundingClientRect();"
                                          "return [box.left, box.top, box.width, box.height];", element)
    seen = place()
    for _ in range(50):
        time.sleep(0.1)
        now = place()
        if now == seen:
            break
        seen = now
    element.click()


def page_run(driver, downloads, archive_bytes, case, previous_report_link=None):
    """Chooses the archive in the page and saves every result link."""
    choose(driver, downloads, archive_bytes)
    if previous_report_link is not None:
        def replaced():
            try:
                previous_report_link.get_attribute("download")
                return False
            except StaleElementReferenceException:
                return True
        wait_for(case + ": the report link replaced", replaced)
    state, screen = settled(driver, case)
    links = driver.find_elements(By.CSS_SELECTOR, "a[download]")
    names = [link.get_attribute("download") for link in links]
    # One link after the other, each saved before the next is clicked, each
    # clicked once it stands still: the pictures drawn meanwhile move what
    # is below them.
    for link, name in zip(links, names):
        steady_click(driver, link)
        try:
            saved(downloads, [name], 20)
        except TimeoutError:
            # Seen a few times in many runs, cause not found: a click after a long
            # run of saves that Chromium saved nothing for. Said, and once more.
            print(f"note: {case}: the click on {name} saved nothing in 20 s; clicked again", flush=True)
            steady_click(driver, link)
            saved(downloads, [name])
    files = saved(downloads, names)
    report_link = next(link for link in links if link.get_attribute("download").endswith(".txt"))
    files["links"] = names
    items = driver.find_elements(By.CSS_SELECTOR, "#tracks > li")
    files["entries"] = [(int(item.get_attribute("data-entry")), item.find_element(By.CSS_SELECTOR, "a[download]")
                         .get_attribute("download")) for item in items]
    files["entry words"] = [item.find_element(By.CSS_SELECTOR, ".entry").get_attribute("textContent") for item in items]
    files["track sizes"] = [(item.find_element(By.CSS_SELECTOR, "a[download]").get_attribute("download"),
                             item.find_element(By.CSS_SELECTOR, ".size").get_attribute("textContent"),
                             item.find_element(By.CSS_SELECTOR, ".saved").is_displayed()) for item in items]
    files["outcome after saving"] = driver.find_element(By.ID, "outcome").text
    files["outcome colour"] = driver.find_element(By.ID, "outcome").value_of_css_property("color")
    files["zip above the tracks"] = driver.execute_script(
        "const zip = document.querySelector(\"a[download$='.zip']\"), track = document.querySelector('#tracks > li');"
        "return !zip || !track || zip.getBoundingClientRect().bottom <= track.getBoundingClientRect().top;")
    files["chooser"] = chosen_name(driver)
    files["no tracks said"] = driver.find_element(By.ID, "no-tracks").is_displayed()
    files["zip line"] = driver.execute_script("return document.getElementById('zip-state').seen;")
    files["busy line"] = driver.execute_script("return document.getElementById('busy').seen;")
    files["heading"] = driver.find_element(By.ID, "results-heading").text
    return state, files, report_link, screen


def error_message(report):
    """The numbered error's message that closes a report, without where."""
    lines = [line for line in report.decode("cp437").split("\r\n") if line.strip()]
    return lines[-1].split(" in module ")[0] if lines and " in module " in lines[-1] else ""


def report_entries(report):
    """The entry lines of a native report, in order: (entry, name) for a
    music resource's (its name as the stream gives it, NUL bytes left out),
    (entry, None) for a skipped one."""
    entries = []
    for line in report.decode("cp437").split("\r\n"):
        match = re.match(r"Processing entry\s+(\d+)\s+: GMID(.*?)  Length:", line)
        if match:
            entries.append((int(match[1]), match[2]))
        match = re.match(r"Entry\s+(\d+)\s+not a GMID file", line)
        if match:
            entries.append((int(match[1]), None))
    return entries


def name_key(name):
    """A resource's or a track's name as both can be compared: no blanks (a
    NUL of a name is one in the track's name, and left out of the stream), no
    ".MID", ASCII letters in capitals."""
    name = name[:-4] if name.endswith(".MID") else name
    return "".join(c.upper() if c.isascii() else c for c in name if c != " ")


def track_entries(report, tracks):
    """Each native track with the entry it comes from (the last entry line
    that names it), in the archive's order: [(entry, name)]."""
    made = {}
    for entry, name in report_entries(report):
        if name is None:
            continue
        for track in tracks:
            if name_key(track) == name_key(name):
                made[track] = entry
    return sorted(((entry, name) for name, entry in made.items()), key=lambda pair: (pair[0], pair[1]))


def error_place(report, tracks):
    """Where an error end stopped, from the native report and tracks: the
    last entry line's music resource where it left no track, else the entry
    after the last entry line, whose header was not read."""
    entries = report_entries(report)
    if not entries:
        return None, None
    entry, name = entries[-1]
    if name is not None and not any(name_key(track) == name_key(name) for track in tracks):
        return entry, name
    return entry + 1, None


def tracks_sentence(count, saved=False):
    if count == 0:
        return "No track was written before it."
    done = "saved." if saved else "ready to save."
    return ("The 1 track written before it is complete and " if count == 1 else
            f"The {count} tracks written before it are complete and ") + done


def outcome_words(status, report, tracks, saved=False):
    """What the page must say of a run's end, whole."""
    count = len(tracks)
    if status == 0:
        if not count:
            return "Finished: the archive holds no music resources, so no tracks were written."
        return (f"Finished: every music resource in the archive {'was saved' if saved else 'is ready to save'} as a "
                f"MIDI file ({count} track{'s' if count != 1 else ''}).")
    if status == 1:
        return ("This file is not an archive of the kind this program reads (its signature or its directory is not "
                "what such an archive has), so nothing was written.")
    entry, name = error_place(report, tracks)
    if entry is None:
        place, after = "before any entry of the archive was read", ""
    elif name is None:
        place, after = f"reading the header of entry {entry}", f" Entry {entry} and the entries after it were not read."
    else:
        place, after = f"at entry {entry} (\u201c{name}\u201d)", " The entries after it were not read."
    return (f"Stopped by an error {place}: {error_message(report)}, as the end of the report says.{after} "
            + tracks_sentence(count, saved))


def trimmed_rows(rows):
    """A screen's rows without their trailing blanks and without the blank
    rows at its end."""
    rows = [row.rstrip() for row in rows]
    while rows and not rows[-1]:
        rows.pop()
    return rows


def terminal_drawing(archive_bytes):
    """The rows that the native program draws on a terminal of 80 columns
    and 25 rows for `archive_bytes` (its standard output a pseudo-terminal,
    read by a terminal emulator), without their trailing blanks and without
    the blank rows at the end. Its standard input is no terminal, so that
    an error's end asks for no key."""
    import fcntl
    import pty
    import select
    import termios
    import pyte
    with tempfile.TemporaryDirectory() as folder:
        (Path(folder) / "ORVANTIS.LFD").write_bytes(archive_bytes)
        master, slave = pty.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        program = subprocess.Popen([str(NATIVE)], cwd=folder, stdin=subprocess.DEVNULL, stdout=slave, stderr=slave,
                                   env={**os.environ, "TERM": "xterm"})
        os.close(slave)
        drawn = b""
        while select.select([master], [], [], 30)[0]:
            try:
                piece = os.read(master, 65536)
            except OSError:  # the program has ended and closed its side
                break
            if not piece:
                break
            drawn += piece
        os.close(master)
        program.wait(30)
    screen = pyte.Screen(80, 25)
    pyte.ByteStream(screen).feed(drawn)
    return trimmed_rows(screen.display)


# Names whose bytes move the cursor as the report draws them: a vertical tab
# homes it, a form feed clears the screen, 1C to 1F move it right, left, up
# and down (right and left wrapping at the row's ends).
CURSOR_NAMES = [b"A\x0cB", b"A\x0bB", b"AB\x1cC", b"AB\x1dC", b"\x1d\x1dAB", b"A\x1eB", b"A\x1e\x1e\x1e\x1e\x1e\x1eB",
                b"A\x1fB", b"A\x1c\x1c\x1e\x1fB", b"\x1e\x1c\x0bX\x1f\x1fY"]


def check_cursor_names(driver, downloads, report_link):
    """Each of CURSOR_NAMES drawn on the page's screen, after a track of an
    ordinary name, as the native program draws it on a terminal, row for
    row. Gives the last report's link."""
    for name in CURSOR_NAMES:
        case = f"a name of {name!r} on the screen"
        archive_bytes = archive([(b"GMID", b"FIRST", b"MThd1"), (b"GMID", name, b"MThd2")])
        _, _, report_link, screen = page_run(driver, downloads, archive_bytes, case, report_link)
        rows = trimmed_rows(screen.split("\n"))
        terminal = terminal_drawing(archive_bytes)
        check(f"{case}: the page's screen is the terminal's, row for row", rows == terminal,
              f"{rows} against {terminal}")
    return report_link


def screen_lines(text):
    """Lines with their runs of blanks as one: a NUL of a name is an empty
    cell on the screen, and left out of the stream."""
    return [" ".join(line.split()) for line in text.split("\n") if line.strip()]


def compare(case, archive_bytes, state, files, screen):
    report, status, tracks = native_run(archive_bytes)
    names = files.pop("links")
    no_tracks_said = files.pop("no tracks said")
    heading = files.pop("heading")
    entries = files.pop("entries")
    entry_words = files.pop("entry words")
    track_sizes = files.pop("track sizes")
    after_saving = files.pop("outcome after saving")
    chooser = files.pop("chooser")
    colour = files.pop("outcome colour")
    check(f"{case}: the zip's link at the top of the tracks", files.pop("zip above the tracks"))
    busy_faults = busy_line_faults(files.pop("busy line"), len(archive_bytes))
    check(f"{case}: the busy line says what the run does, its bar within the archive's bytes and rising, then goes",
          not busy_faults, "; ".join(busy_faults))
    zip_line = zip_line_words(files.pop("zip line"))
    expected_line = zip_line_expected(zip_line, sum(map(len, tracks.values()))) if tracks else ["(empty at the end)"]
    check(f"{case}: the zip's line " + ("says it is made, how much is read, then nothing" if tracks else "says nothing"),
          zip_line == expected_line, f"{zip_line} against {expected_line}")
    check(f"{case}: the chooser still shows the chosen file's name", chooser == "a chosen archive.bin", chooser)
    check(f"{case}: the tracks in the archive's order, each with its entry", entries == track_entries(report, tracks),
          f"{entries} against {track_entries(report, tracks)}")
    check(f"{case}: each track says its entry", entry_words == [f"Entry {entry}: " for entry, _ in entries],
          str(entry_words[:3]))
    sizes = [(name, f" ({len(tracks[name]):,} byte{'' if len(tracks[name]) == 1 else 's'})", True)
             for name, _, _ in track_sizes if name in tracks]
    check(f"{case}: each track says its size, and once saved that it is", track_sizes == sizes,
          f"{track_sizes[:3]} against {sizes[:3]}")
    check(f"{case}: the results are headed by the chosen file's name and size",
          heading == f"a chosen archive.bin ({len(archive_bytes):,} byte{'' if len(archive_bytes) == 1 else 's'})",
          heading)
    check(f"{case}: the tracks' links are named as the native program's tracks",
          sorted(name for name in names if name.endswith(".MID")) == sorted(tracks), f"{names}")
    others = sorted(name for name in names if not name.endswith(".MID"))
    expected_others = ["orvantis-report.txt", "orvantis-tracks.zip"] if tracks else ["orvantis-report.txt"]
    check(f"{case}: the report link{' and the zip link' if tracks else ', and no zip link without tracks'}",
          others == expected_others, str(others))
    check(f"{case}: \"No music resources were written\" exactly where there is no track", no_tracks_said == (not tracks))
    words = outcome_words(status, report, tracks)
    check(f"{case}: exit status {status} in plain words", state == words, f"{state!r} against {words!r}")
    check(f"{case}: " + ("an error's end in the error colour" if status else "a good end in the text's colour"),
          (colour == ERROR_COLOUR) == (status != 0), colour)
    if tracks and status in (0, 2):
        words = outcome_words(status, report, tracks, saved=True)
        check(f"{case}: once every track is saved, the words say so", after_saving == words,
              f"{after_saving!r} against {words!r}")
    check(f"{case}: every line of the report on the page's screen",
          screen_lines(screen) == screen_lines(report.decode("cp437").replace("\r\n", "\n").replace("\0", "")),
          f"{screen[-300:]!r} against {report[-300:]!r}")
    page_tracks = {name: data for name, data in files.items() if name.endswith(".MID")}
    if "orvantis-report.txt" in files:
        check(f"{case}: the report's bytes are the native program's", files["orvantis-report.txt"] == report,
              repr(files["orvantis-report.txt"][-200:]) + " against " + repr(report[-200:]))
    check(f"{case}: the tracks and their names are the native program's", page_tracks == tracks,
          f"{sorted(page_tracks)} against {sorted(tracks)}")
    if "orvantis-tracks.zip" in files:
        check_zip(case, files["orvantis-tracks.zip"], tracks)
    return report


def busy_line_faults(seen, size):
    """What is wrong in what the busy line showed during a run of an archive
    of `size` bytes (each [words, the bar's value, its max, hidden]): its
    words must be the extraction's, then the drawing's, then none once it is
    hidden; the bar's value, where it has one, within the archive's bytes,
    never falling, and past 0 once at least."""
    said = []
    for words, _, _, _ in seen or []:
        if words and (not said or said[-1] != words):
            said.append(words)
    expected = ["Extracting from a chosen archive.bin …", "Drawing the report as the text screen shows it …"]
    faults = [] if said == expected else [f"said {said} against {expected}"]
    if not seen or seen[-1][0] != "" or not seen[-1][3]:
        faults.append(f"at the end {seen[-1:] if seen else 'nothing'}")
    values = [(float(value), float(most)) for _, value, most, _ in seen or [] if value is not None]
    faults += [f"{value} of {most}" for value, most in values if most != size or not 0 <= value <= size]
    if any(later < earlier for (earlier, _), (later, _) in zip(values, values[1:])):
        faults.append(f"fell: {[value for value, _ in values]}")
    # (The first read is told at once, however small the archive.)
    if not any(value > 0 for value, _ in values):
        faults.append(f"the bar never moved: {values[:4]}")
    return faults


def zip_line_words(seen):
    """The texts the zip's line showed, each once as it came, and whether
    it was left empty."""
    shown = []
    for text in seen or []:
        if not shown or shown[-1] != text:
            shown.append(text)
    return [text for text in shown if text] + (["(empty at the end)"] if not shown or shown[-1] == "" else [])


def zip_line_expected(shown, total):
    """What the zip's line must have shown for a run with tracks of `total`
    bytes: that the zip is begun, then the share read, rising to 100 % (of
    tracks that hold bytes), then nothing."""
    shares = [int(match.group(1)) for match in (re.fullmatch(r"Making the zip of every track: (\d+) % read\.", text)
                                                for text in shown) if match]
    rising = [share for share in sorted(set(shares)) if share <= 100]
    if total > 0 and rising[-1:] != [100]:
        rising.append(100)
    return (["Making the zip of every track …"] + [f"Making the zip of every track: {share} % read." for share in rising]
            + ["(empty at the end)"])


def check_zip(case, data, tracks):
    """The zip as Python's zipfile and Debian's unzip read it."""
    with zipfile.ZipFile(io.BytesIO(data)) as bundle:
        zipped = {entry.filename: bundle.read(entry) for entry in bundle.infolist()}
        check(f"{case}: the zip's entries are stored", all(e.compress_type == zipfile.ZIP_STORED for e in bundle.infolist()))
        check(f"{case}: zipfile finds every CRC right", bundle.testzip() is None)
    check(f"{case}: the zip holds the same tracks", zipped == tracks, f"{sorted(zipped)}")
    with tempfile.NamedTemporaryFile(suffix=".zip") as saved_zip:
        saved_zip.write(data)
        saved_zip.flush()
        tested = subprocess.run(["unzip", "-tq", saved_zip.name], capture_output=True, text=True)
    check(f"{case}: unzip -t finds no error in the zip", tested.returncode == 0, tested.stdout + tested.stderr)


def midi_notes(track):
    """What a track holds as MIDI, read here on its own: its notes per
    channel, lowest and highest key, length in seconds (the last event of any
    track chunk) and the sentences the picture must say of what cannot be
    read; None where its header chunk is not whole. A chunk cut short loses
    the event that it cuts."""
    if len(track) < 14 or track[:4] != b"MThd":
        return None
    header_length, = struct.unpack(">I", track[4:8])
    if header_length < 6:
        return None
    _, named, division = struct.unpack(">HHH", track[8:14])
    at = 8 + header_length
    chunks, words = [], []
    while len(chunks) < named and at < len(track):
        if len(track) - at < 8:
            words.append(f"Track chunk {len(chunks) + 1:,} of {named:,} is cut short in its chunk header, after "
                         f"{len(track) - at:,} bytes.")
            at = len(track)
            break
        kind, length = track[at:at + 4], struct.unpack(">I", track[at + 4:at + 8])[0]
        body = track[at + 8:at + 8 + length]
        at += 8 + length
        if kind == b"MTrk":
            if len(body) < length:
                words.append(f"Track chunk {len(chunks) + 1:,} of {named:,} is cut short after {len(body):,} bytes "
                             f"(it claims {length:,} bytes).")
            chunks.append(body)
    if len(chunks) < named and at >= len(track):
        words.append(f"The track ends after {len(chunks):,} track chunk{'s' if len(chunks) != 1 else ''} of the "
                     f"{named:,} track chunk{'s' if named != 1 else ''} its header names.")
    elif at < len(track):
        words.append(f"The track carries {len(track) - at:,} bytes after its last chunk.")
    tempos, tracks = [], []
    for body in chunks:
        events, tick, place, status = [], 0, 0, None
        try:
            while place < len(body):
                delta = 0
                while True:
                    byte = body[place]
                    place += 1
                    delta = (delta << 7) | (byte & 0x7F)
                    if byte < 0x80:
                        break
                tick += delta
                kind = body[place]
                if kind == 0xFF:
                    meta, size = body[place + 1], body[place + 2]
                    if meta == 0x51:
                        tempos.append((tick, int.from_bytes(body[place + 3:place + 6], "big")))
                    place += 3 + size
                    if place > len(body):
                        raise IndexError
                    events.append((tick, None))
                    continue
                if kind >= 0x80:
                    status, place = kind, place + 1
                size = 1 if status >> 4 in (0xC, 0xD) else 2
                data = body[place:place + size]
                if len(data) < size:
                    raise IndexError
                place += size
                events.append((tick, (status, *data)))
        except IndexError:
            pass
        tracks.append(events)
    ticks_per_beat = division or 96
    steps = [(0, 0.0, 0.5 / ticks_per_beat)]
    for tick, microseconds in sorted(tempos):
        last = steps[-1]
        steps = [step for step in steps if step[0] < tick] + [(tick, last[1] + (tick - last[0]) * last[2],
                                                                 microseconds / 1e6 / ticks_per_beat)]

    def seconds(tick):
        step = [step for step in steps if step[0] <= tick][-1]
        return step[1] + (tick - step[0]) * step[2]
    channels, keys, duration = {}, [], 0.0
    for events in tracks:
        held = {}
        for tick, message in events:
            if message and message[0] >> 4 in (8, 9):
                slot = (message[0] & 15, message[1])
                if message[0] >> 4 == 9 and message[2] > 0:
                    held[slot] = held.get(slot, 0) + 1
                elif held.get(slot):
                    held[slot] -= 1
                    channels[str(slot[0])] = channels.get(str(slot[0]), 0) + 1
                    keys.append(slot[1])
        for slot, count in held.items():
            channels[str(slot[0])] = channels.get(str(slot[0]), 0) + count
            keys += [slot[1]] * count
        if events:
            duration = max(duration, seconds(events[-1][0]))
    return {"channels": channels, "low": min(keys, default=127), "high": max(keys, default=0),
            "duration": duration, "words": words}


def figures(driver, case):
    """Each track's picture once drawn, by the track's name: its data and
    its caption."""
    items = driver.find_elements(By.CSS_SELECTOR, "#tracks > li")
    shown = {}
    for item in items:
        figure = item.find_element(By.CSS_SELECTOR, "figure")
        wait_for(case + ": the picture drawn", lambda: figure.get_attribute("data-state"), 60)
        name = item.find_element(By.CSS_SELECTOR, "a[download]").get_attribute("download")
        shown[name] = {key: figure.get_attribute("data-" + key) for key in ("state", "channels", "low", "high",
                                                                         "duration", "draw-ms")}
        shown[name]["caption"] = driver.execute_script(
            "const caption = arguments[0].querySelector('figcaption');"
            "return (caption.querySelector('.words') || caption).textContent;", figure)
        shown[name]["box"] = figure.find_element(By.CSS_SELECTOR, ".frame").is_displayed()
        shown[name]["label"] = driver.execute_script(
            "const canvas = arguments[0].querySelector('canvas'); return canvas ? canvas.getAttribute('aria-label') : '';",
            figure)
        shown[name]["detail"] = driver.execute_script(
            "const said = arguments[0].querySelector('figcaption details pre'); return said ? said.textContent : '';",
            figure)
        shown[name]["button"] = item.find_element(By.CSS_SELECTOR, "button.play")
        shown[name]["key labels"] = key_labels(driver, figure)
    return shown


def key_labels(driver, figure):
    """Each octave's name beside the picture: its words, the middle of its
    box from the canvas's top, and the canvas's height as shown."""
    return driver.execute_script(
        "const canvas = arguments[0].querySelector('canvas').getBoundingClientRect();"
        "return [...arguments[0].querySelectorAll('.key-label')].map((label) => {"
        " const box = label.getBoundingClientRect();"
        " return [label.textContent, (box.top + box.bottom) / 2 - canvas.top, canvas.height]; });", figure)


def key_label_faults(labels, low, high):
    """Where the octaves' names beside a picture of the keys `low` to `high`
    are not each C's, beside its row (the picture spans a key more at each
    end, within 0 to 127)."""
    top, bottom = min(127, high + 1), max(0, low - 1)
    rows = top - bottom + 1
    octaves = [f"C{key // 12 - 1}" for key in range(bottom, top + 1) if key % 12 == 0]
    faults = [] if [words for words, _, _ in labels] == octaves else [f"{[words for words, _, _ in labels]} against {octaves}"]
    row = lambda words, shown: (top - (int(words[1:]) + 1) * 12 + 0.5) / rows * shown
    return faults + [f"{words} at {centre:.1f} of {shown:.0f}, not {row(words, shown):.1f}"
                     for words, centre, shown in labels if abs(centre - row(words, shown)) > 0.25]


def check_pictures(case, driver, tracks):
    """The pictures of every track against the tracks' own notes, and the
    words for what could not be read."""
    shown = figures(driver, case)
    check(f"{case}: a picture for every track", sorted(shown) == sorted(tracks), f"{sorted(shown)}")
    for name, track in tracks.items():
        if name not in shown:
            continue
        picture, expected = shown[name], midi_notes(track)
        if expected is None:
            check(f"{case}: {name}: said not to parse, and still offered for saving",
                  picture["state"] == "unparsed" and "does not parse as a MIDI file" in picture["caption"]
                  and picture["caption"].endswith("It can still be saved as it is."), picture["caption"])
            continue
        got = (json.loads(picture["channels"]), picture["low"], picture["high"])
        want = (expected["channels"], str(expected["low"]), str(expected["high"]))
        check(f"{case}: {name}: the picture's notes per channel and its keys are the track's", got == want,
              f"{got} against {want}")
        numbers = sorted(int(channel) + 1 for channel in expected["channels"])
        heard = (" on channel" + ("s " if len(numbers) > 1 else " ") + ", ".join(map(str, numbers))) if numbers else ""
        label = re.sub(r"^Notes by time and pitch: [0-9,]+", "", picture["label"] or "")
        check(f"{case}: {name}: the picture's name for a screen reader says its channels", label == heard,
              f"{picture['label']!r} against {heard!r}")
        if expected["channels"]:
            faults = key_label_faults(picture["key labels"], expected["low"], expected["high"])
            check(f"{case}: {name}: each octave's C named beside its row", not faults, "; ".join(faults))
        button = picture["button"]
        check(f"{case}: {name}: before it plays, its button says Play and is named so",
              (button.text, button.accessible_name) == ("Play", "Play " + name), f"{button.text}, {button.accessible_name}")
        check(f"{case}: {name}: the time the picture took is given in whole milliseconds",
              re.fullmatch(r"[0-9]+", picture["draw-ms"] or "") is not None and int(picture["draw-ms"]) < 600_000,
              str(picture["draw-ms"]))
        check(f"{case}: {name}: the picture's length is the track's",
              abs(float(picture["duration"]) - expected["duration"]) < 1e-6,
              f"{picture['duration']} against {expected['duration']}")
        check(f"{case}: {name}: " + ("a picture's box for its notes" if expected["channels"] else
                                     "no empty box for a track without notes"),
              picture["box"] == bool(expected["channels"]))
        words = (["This track holds no notes."] if not expected["channels"] else []) + expected["words"]
        check(f"{case}: {name}: the picture says what it could not read" if expected["words"] else
              f"{case}: {name}: the picture's words" + (" say it holds no notes" if not expected["channels"] else
                                                         " are none"),
              picture["caption"] == " ".join(words), f"{picture['caption']!r} against {' '.join(words)!r}")
    return shown


def press(driver, element):
    """Clicks `element` once scrolled to the middle of the window, as a user
    scrolls to what the player's bar would cover."""
    driver.execute_script("arguments[0].scrollIntoView({ block: 'center' });", element)
    element.click()


def check_picture_colours(case, driver):
    """Every picture's notes, in the light and the dark scheme: each colour
    drawn stands 3:1 against the picture's ground and is its channel's in the
    legend, which names each channel the picture has notes on; the time axis
    ends at the track's length."""
    for scheme in ("light", "dark"):
        driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": [{"name": "prefers-color-scheme",
                                                                            "value": scheme}]})
        time.sleep(0.2)
        pictures = driver.execute_script("""
            return [...document.querySelectorAll('#tracks figure.roll')].filter((figure) => figure.dataset.notes > 0)
              .map((figure) => {
                const canvas = figure.querySelector('canvas');
                const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
                const drawn = new Set();
                for (let i = 0; i < data.length; i += 4) {
                  if (data[i + 3] > 0) drawn.add('rgb(' + data[i] + ', ' + data[i + 1] + ', ' + data[i + 2] + ')');
                }
                const legend = [...figure.querySelectorAll('.legend li')].map((item) =>
                  [item.textContent, getComputedStyle(item.querySelector('.swatch')).backgroundColor]);
                const axis = [...figure.querySelectorAll('.axis span')].map((label) => label.textContent);
                return { name: figure.parentElement.querySelector('a[download]').download, drawn: [...drawn], legend,
                         axis, channels: Object.keys(JSON.parse(figure.dataset.channels)),
                         unspoken: ['.axis', '.keys'].map((part) => figure.querySelector(part).getAttribute('aria-hidden')),
                         duration: Number(figure.dataset.duration),
                         ground: getComputedStyle(canvas).backgroundColor };
              });""")
        for picture in pictures:
            name, legend = picture["name"], dict((colour, words) for words, colour in picture["legend"])
            ratios = [contrast(colour, picture["ground"]) for colour in picture["drawn"]]
            check(f"{case}: {name}: in the {scheme} scheme every note's colour stands 3:1 against the picture",
                  picture["drawn"] and min(ratios) >= 3, f"{picture['drawn']} on {picture['ground']}: {ratios}")
            check(f"{case}: {name}: in the {scheme} scheme the legend names each channel and its colour",
                  [words for words, _ in picture["legend"]] == [
                      f"Channel {int(channel) + 1}" + (" (drums)" if channel == "9" else "")
                      for channel in picture["channels"]] and set(picture["drawn"]) <= set(legend) and
                  len(set(legend)) == len(picture["legend"]), f"{picture['legend']}, drawn {picture['drawn']}")
            # (Tenths rounded half up, then carried into minutes.)
            minutes, tenths = divmod(int(float(picture["duration"]) * 10 + 0.5), 600)
            if scheme == "light":
                check(f"{case}: {name}: the axis's times and the keys' names are not read out, as the picture's "
                      "name and the slider say them", picture["unspoken"] == ["true", "true"], str(picture["unspoken"]))
            check(f"{case}: {name}: the time axis ends at the track's length", picture["axis"][-1] ==
                  f"{minutes}:{tenths / 10:04.1f}", f"{picture['axis']} against {picture['duration']}")
    driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": []})


def check_playing(case, driver, shown, name):
    """Plays the track `name`: the sound is not silence (the synthesizer's
    blocks and what an analyser reads after them), the position moves to the
    end; a second track pressed stops the first."""
    player = driver.find_element(By.ID, "player")
    press(driver, shown[name]["button"])
    try:
        wait_for(case + ": playing", lambda: player.get_attribute("data-state") in ("playing", "refused"), 60)
        first = float(wait_for(case + ": a position", lambda: player.get_attribute("data-elapsed"), 10))
        wait_for(case + ": the position moving", lambda: float(player.get_attribute("data-elapsed") or 0) > first + 0.2, 10)
        check(f"{case}: {name} plays and its position moves", True)
        button = shown[name]["button"]
        check(f"{case}: {name}: while it plays, its button says Pause and is named so",
              (button.text, button.accessible_name) == ("Pause", "Pause " + name), f"{button.text}, {button.accessible_name}")
        playhead = shown[name]["button"].find_element(By.XPATH, "..").find_element(By.CSS_SELECTOR, ".playhead")
        left = playhead.value_of_css_property("left")
        time.sleep(0.2)
        check(f"{case}: {name}: the playhead moves across its picture",
              playhead.is_displayed() and playhead.value_of_css_property("left") != left,
              f"{left}, then {playhead.value_of_css_property('left')}")
        heard = float(wait_for(case + ": sound", lambda: player.get_attribute("data-heard"), 10))
        peak = float(player.get_attribute("data-peak"))
        check(f"{case}: {name} sounds (not silence)", peak > 0.01 and heard > 0.01, f"peak {peak}, heard {heard}")
        first_sound = player.get_attribute("data-sound-ms")
        wait_for(case + ": the end", lambda: player.get_attribute("data-state") == "ended", 30)
        check(f"{case}: {name}: the time to its first sound is kept as it was first heard (the benchmark reads it)",
              (first_sound or "").isdigit() and player.get_attribute("data-sound-ms") == first_sound,
              f"{first_sound}, then {player.get_attribute('data-sound-ms')}")
        elapsed = driver.find_element(By.ID, "elapsed").text
        check(f"{case}: {name} played to its end, its elapsed time its total", elapsed.split(" / ")[0] ==
              elapsed.split(" / ")[-1], elapsed)
        played, drawn = float(player.get_attribute("data-duration")), float(shown[name]["duration"])
        check(f"{case}: {name}: the length played is its picture's", abs(played - drawn) < 0.01,
              f"{played} against {drawn}")
    except TimeoutError as error:
        check(f"{case}: {name} plays", False, f"{error}: {player.get_attribute('data-state')}, "
              f"{driver.find_element(By.ID, 'sound-state').text}")
    others = [other for other in shown if other != name]
    if others:
        press(driver, shown[name]["button"])
        press(driver, shown[others[0]]["button"])
        check(f"{case}: one track sounds at a time",
              [shown[name]["button"].text, shown[others[0]]["button"].text] == ["Play", "Pause"])
        driver.find_element(By.ID, "stop").click()
        check(f"{case}: stop stops", player.get_attribute("data-state") == "stopped" and
              shown[others[0]]["button"].text == "Play", player.get_attribute("data-state"))
        check(f"{case}: a stopped track's button is named Play", shown[others[0]]["button"].accessible_name ==
              "Play " + others[0], shown[others[0]]["button"].accessible_name)


def check_player(case, driver, button, duration):
    """The player's bar on a track of `duration` seconds: it stays in view,
    pauses and goes on (the position holds still, then moves), holds a drag
    of its slider, and seeks by its slider, by a click on the track's
    picture, by the keys and by the system's media controls, which pause and
    play it too and are told where it is."""
    player = driver.find_element(By.ID, "player")
    elapsed = lambda: float(player.get_attribute("data-elapsed") or 0)
    press(driver, button)
    try:
        wait_for(case + ": playing", lambda: player.get_attribute("data-state") == "playing" and elapsed() > 0.3, 60)
    except TimeoutError:
        check(f"{case}: the track plays", False, player.get_attribute("data-state"))
        return
    check(f"{case}: the player's bar is in view at the bottom of the window, naming the track",
          driver.execute_script("const box = arguments[0].getBoundingClientRect();"
                                "return box.bottom <= innerHeight + 1 && box.top >= 0 && box.bottom > innerHeight - 2;",
                                player) and driver.find_element(By.ID, "player-name").text ==
          button.get_attribute("aria-label").split(" ", 1)[1])
    media = lambda: driver.execute_script("const session = navigator.mediaSession;"
                                          "return [session.metadata && session.metadata.title, session.playbackState];")
    name = button.get_attribute("aria-label").split(" ", 1)[1]
    check(f"{case}: the system's media controls name the track, playing", media() == [name, "playing"], str(media()))
    pause = driver.find_element(By.ID, "pause")
    pause.click()
    time.sleep(0.3)
    check(f"{case}: the system's media controls say paused", media() == [name, "paused"], str(media()))
    held = elapsed()
    time.sleep(0.5)
    check(f"{case}: paused, the position holds still and both buttons say Play",
          player.get_attribute("data-state") == "paused" and abs(elapsed() - held) < 0.01 and
          [pause.text, button.text] == ["Play", "Play"], f"{held}, then {elapsed()}; {pause.text}, {button.text}")
    pause.click()
    try:
        wait_for(case + ": going on", lambda: elapsed() > held + 0.3, 5)
        check(f"{case}: played on from where it paused", held - 0.1 <= elapsed() < held + 1.5 and
              player.get_attribute("data-state") == "playing", f"{held}, then {elapsed()}")
    except TimeoutError:
        check(f"{case}: played on from where it paused", False, f"{held}, then {elapsed()}")
    slider = driver.find_element(By.ID, "position")

    # A seek shows where it went at once: within 2 s, which playing on
    # without it would not reach for a seek 5 s ahead.
    def seeks(what, act, target):
        act()
        try:
            wait_for(f"{case}: {what}", lambda: abs(elapsed() - target) < 0.5, 2)
            time.sleep(0.5)
            check(f"{case}: {what} seeks there, and it plays on from there",
                  target < elapsed() < target + 1.5 and player.get_attribute("data-state") == "playing",
                  f"{elapsed()} against {target}")
        except TimeoutError:
            check(f"{case}: {what} seeks there", False, f"{elapsed()} against {target}")

    # While the slider is dragged it stays where it is dragged, and the time
    # beside it says where that is; let go, it seeks there.
    set_value(driver, slider, duration * 3 / 4, ("input",))
    time.sleep(0.6)
    dragged = driver.execute_script("return [Number(arguments[0].value), document.getElementById('elapsed').textContent];",
                                    slider)
    check(f"{case}: dragged to three quarters, the slider stays there and its time says so",
          abs(dragged[0] - duration * 3 / 4) < 0.01 and dragged[1].startswith("0:15.0 / "), str(dragged))
    seeks("the slider moved to half", lambda: set_value(driver, slider, duration / 2, ("input", "change")),
          duration / 2)
    frame = button.find_element(By.XPATH, "..").find_element(By.CSS_SELECTOR, ".frame")
    width = frame.size["width"]
    driver.execute_script("arguments[0].scrollIntoView({ block: 'center' });", frame)
    seeks("a click on the picture at a quarter", lambda: ActionChains(driver).move_to_element_with_offset(
        frame, -width / 4, 0).click().perform(), duration / 4)
    before = elapsed()
    seeks("the right arrow key in the player", lambda: pause.send_keys(Keys.ARROW_RIGHT), min(duration, before + 5))
    seeks("the Home key in the player", lambda: pause.send_keys(Keys.HOME), 0)
    # An arrow with Alt, Ctrl or Meta is the browser's or the system's own key: the track stays where it is.
    for modifier, words in ((Keys.ALT, "Alt"), (Keys.CONTROL, "Ctrl"), (Keys.META, "Meta")):
        before = elapsed()
        ActionChains(driver).key_down(modifier).send_keys(Keys.ARROW_RIGHT).key_up(modifier).perform()
        time.sleep(0.3)
        check(f"{case}: {words} and the right arrow in the player seek nothing", elapsed() < before + 2,
              f"{before}, then {elapsed()}")
    act = lambda action, details=None: driver.execute_script(
        "navigator.mediaSession.testActions[arguments[0]]({ action: arguments[0], ...(arguments[1] || {}) });",
        action, details)
    time.sleep(1)
    before = elapsed()
    seeks("the system's seek forward", lambda: act("seekforward"), min(duration, before + 5))
    before = elapsed()
    seeks("the system's seek backward", lambda: act("seekbackward"), max(0, before - 5))
    seeks("the system's seek to 12 s", lambda: act("seekto", {"seekTime": 12}), 12)
    time.sleep(1.2)
    told = driver.execute_script("return navigator.mediaSession.testPosition;")
    check(f"{case}: the system's media controls are told the track's length, where it is and its pace",
          told is not None and told["duration"] == duration and abs(told["position"] - elapsed()) < 1.2 and
          told["playbackRate"] == 1, f"{told}, at {elapsed()}")
    act("pause")
    time.sleep(0.3)
    held = elapsed()
    check(f"{case}: the system's pause pauses", player.get_attribute("data-state") == "paused" and
          media() == [name, "paused"] and pause.text == "Play", f"{player.get_attribute('data-state')}, {media()}")
    act("pause")
    act("play")
    try:
        wait_for(case + ": the system's play", lambda: elapsed() > held + 0.3, 5)
        check(f"{case}: the system's play goes on, and a pause while paused is no play",
              player.get_attribute("data-state") == "playing" and media() == [name, "playing"] and
              held < elapsed() < held + 1.5, f"{held}, then {elapsed()}, {media()}")
    except TimeoutError:
        check(f"{case}: the system's play goes on", False, f"{held}, then {elapsed()}")
    act("play")
    time.sleep(0.3)
    check(f"{case}: the system's play while playing is no pause", player.get_attribute("data-state") == "playing",
          player.get_attribute("data-state"))
    seeks("the Home key, once more", lambda: pause.send_keys(Keys.HOME), 0)
    # In a background tab, which browsers slow the timers of, the sound goes
    # on without a gap: the blocks are asked for by the audio clock.
    driver.execute_script("document.addEventListener('visibilitychange', () => {"
                          " if (document.hidden) document.documentElement.dataset.hiddenSeen = 'yes'; });")
    gaps = lambda: float(player.get_attribute("data-gap-ms") or 0)
    gaps_before, before = gaps(), elapsed()
    shown = driver.current_window_handle
    driver.switch_to.new_window("tab")
    time.sleep(8)
    driver.close()
    driver.switch_to.window(shown)
    hidden = driver.execute_script("return document.documentElement.dataset.hiddenSeen || '';")
    if hidden:
        check(f"{case}: in a background tab for 8 s it played on without a gap",
              elapsed() > before + 7 and player.get_attribute("data-state") == "playing" and gaps() - gaps_before < 20,
              f"{before:.1f} s, then {elapsed():.1f} s; {gaps() - gaps_before:.0f} ms of gaps")
    else:
        print(f"skipped: {case}: a background tab: the browser never hid the page's tab")
    # The page held busy for 2.5 s, longer than the 1.25 s of sound queued
    # ahead: the sound runs out, and the gap is counted; held busy again, the
    # second gap is added to the first.
    seeks("the Home key, before the page is held busy", lambda: pause.send_keys(Keys.HOME), 0)

    def held_busy():
        driver.execute_script("const end = performance.now() + 2500; while (performance.now() < end) {}")
        time.sleep(0.8)
        return gaps()

    start = gaps()
    first = held_busy()
    second = held_busy()
    check(f"{case}: held busy twice past what is queued, each gap is counted and the two added",
          800 < first - start < 2500 and 800 < second - first < 2500,
          f"{start:.0f} ms, then {first:.0f} ms, then {second:.0f} ms")
    colours = lambda: driver.execute_script(
        "const canvas = arguments[0].querySelector('canvas');"
        "const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;"
        "const seen = new Set(); for (let i = 0; i < data.length; i += 4) if (data[i + 3] > 0)"
        " seen.add(data[i] + ',' + data[i + 1] + ',' + data[i + 2]); return seen.size;", frame)
    check(f"{case}: the notes under the playhead are lit", colours() == 2, f"{colours()} colours drawn")
    volume = driver.find_element(By.ID, "volume")
    loud = heard_now(driver)
    set_value(driver, volume, 0, ("input",))
    time.sleep(0.3)
    silent = heard_now(driver)
    set_value(driver, volume, 70, ("input",))
    time.sleep(0.3)
    check(f"{case}: the volume at 0 silences it, and back at 70 it sounds again",
          loud > 1e-3 and silent == 0 and heard_now(driver) > 1e-3, f"{loud}, {silent}, then {heard_now(driver)}")
    driver.execute_script("arguments[0].focus();", slider)
    ActionChains(driver).send_keys(" ").perform()
    time.sleep(0.2)
    check(f"{case}: Space in the player pauses", player.get_attribute("data-state") == "paused",
          player.get_attribute("data-state"))
    driver.find_element(By.ID, "stop").click()
    check(f"{case}: stop stops", player.get_attribute("data-state") == "stopped" and button.text == "Play")
    # (Stopped while paused: the sound goes on, but nothing queued is heard.)
    try:
        wait_for(case + ": the sound going on", lambda: driver.execute_script(
            "return navigator.testHeard.context.state === 'running';"), 10)
    except TimeoutError:
        pass
    time.sleep(0.3)
    check(f"{case}: stopped, what was queued is not heard", heard_now(driver) == 0, str(heard_now(driver)))
    check(f"{case}: stopped, no note is lit and the playhead is gone", colours() == 1 and
          not frame.find_element(By.CSS_SELECTOR, ".playhead").is_displayed(), f"{colours()} colours drawn")


def check_seeks_while_loading(case, driver, button, duration):
    """A track of `duration` seconds played by a click on its picture at
    half its length, then sought before it has started (its length not yet
    known): a second click on the picture moves where it starts, an arrow
    key is dropped, and the Home key starts it from its start."""
    player = driver.find_element(By.ID, "player")
    elapsed = lambda: float(player.get_attribute("data-elapsed") or 0)
    frame = button.find_element(By.XPATH, "..").find_element(By.CSS_SELECTOR, ".frame")
    driver.execute_script("arguments[0].scrollIntoView({ block: 'center' });", frame)
    # The events are sent in one go, so that each seek comes while the track
    # is still loading (its start is the synthesizer's to answer, later).
    events = ("const frame = arguments[0], pause = document.getElementById('pause');"
              "const click = (share) => { const box = frame.getBoundingClientRect();"
              " frame.dispatchEvent(new MouseEvent('click', { bubbles: true, clientY: box.top + box.height / 2,"
              " clientX: box.left + box.width * share })); };"
              "const key = (key) => pause.dispatchEvent(new KeyboardEvent('keydown',"
              " { bubbles: true, cancelable: true, key }));")
    for what, then, target in (("a second click on the picture, at a quarter", "click(0.25)", duration / 4),
                               ("the right arrow key", "key('ArrowRight')", duration / 2),
                               ("the Home key", "key('Home')", 0)):
        driver.find_element(By.ID, "stop").click()
        state = driver.execute_script(events + "click(0.5); const state = document.getElementById('player').dataset.state;"
                                      + then + "; return state;", frame)
        try:
            wait_for(f"{case}: {what} while it loads", lambda: player.get_attribute("data-state") == "playing" and
                     player.get_attribute("data-elapsed") is not None, 10)
            at = elapsed()
            check(f"{case}: {what} while the track loads: it starts at {target:g} s",
                  state == "loading" and target - 0.1 <= at < target + 1, f"{state}; it started at {at} s")
        except TimeoutError:
            check(f"{case}: {what} while the track loads: it plays", False, player.get_attribute("data-state"))
    driver.find_element(By.ID, "stop").click()


def check_long_picture(case, driver, keys):
    """The picture of melody(0, keys) (half a second a note): 16 pixels a
    second, wider than its view, which scrolls; each note drawn at its time
    and key, as long as it lasts, in its channel's colour, with nothing
    drawn between it and the next; while it plays, the view follows the
    playhead."""
    item = driver.find_element(By.CSS_SELECTOR, "#tracks > li")
    figure = item.find_element(By.CSS_SELECTOR, "figure")
    wait_for(case + ": the picture", lambda: figure.get_attribute("data-state"), 60)
    drawn = driver.execute_script("""
        const figure = arguments[0], canvas = figure.querySelector('canvas');
        const scroller = figure.querySelector('.scroller');
        const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
        const lit = []; for (let i = 3; i < data.length; i += 4) lit.push(data[i] > 0 ? 1 : 0);
        const swatch = getComputedStyle(figure.querySelector('.swatch')).backgroundColor;
        const at = (x, y) => { const i = 4 * (y * canvas.width + x);
                               return 'rgb(' + data[i] + ', ' + data[i + 1] + ', ' + data[i + 2] + ')'; };
        return { width: canvas.width, height: canvas.height, lit, swatch,
                 colours: [...new Set(lit.map((on, i) => on ? at(i % canvas.width, Math.floor(i / canvas.width)) : '')
                                  .filter(Boolean))],
                 scrolls: scroller.scrollWidth > scroller.clientWidth + 100, focusable: scroller.tabIndex === 0,
                 low: Number(figure.dataset.low), high: Number(figure.dataset.high) };""", figure)
    seconds = len(keys) / 2
    width, height = drawn["width"], drawn["height"]
    check(f"{case}: the picture is 16 pixels a second, wider than its view, which scrolls and takes the focus",
          width == math.ceil(seconds * 16) and drawn["scrolls"] and drawn["focusable"],
          f"{width} pixels for {seconds} s; scrolls {drawn['scrolls']}, focusable {drawn['focusable']}")
    top, bottom = min(127, drawn["high"] + 1), max(0, drawn["low"] - 1)
    rows = top - bottom + 1
    lit = lambda x, y: 0 <= x < width and drawn["lit"][y * width + x]
    wrong = []
    for index, key in enumerate(keys):
        x0, x1 = math.floor(index / 2 / seconds * width), math.ceil((index + 1) / 2 / seconds * width)
        y = math.floor((top - key) / rows * height)
        run = [x for x in range(x0 - 2, x1 + 3) if lit(x, y)]
        if run != list(range(x0, x1)) or len(run) < 3:
            wrong.append(f"note {index} (key {key}): drawn at {run[:2]}…{run[-1:]} of row {y}, not {x0} to {x1 - 1}")
    check(f"{case}: each note drawn at its time and key, as long as it lasts, 3 pixels or more",
          not wrong and sum(drawn["lit"]) > 0, "; ".join(wrong[:4]) + f" ({len(wrong)} of {len(keys)})")
    check(f"{case}: the notes in the colour of their channel in the legend", drawn["colours"] == [drawn["swatch"]],
          f"{drawn['colours']} against {drawn['swatch']}")
    # Each octave's C is named beside its row of the picture.
    labels = key_labels(driver, figure)
    faults = key_label_faults(labels, drawn["low"], drawn["high"])
    check(f"{case}: each octave's C named beside its row", labels and not faults, "; ".join(faults))
    # The times below it evenly spread: the first at its left edge, the last
    # at its right, each other centred where it is.
    times = driver.execute_script(
        "const frame = arguments[0].querySelector('.frame').getBoundingClientRect();"
        "return [frame.width, ...[...arguments[0].querySelectorAll('.axis span')].map((label) => {"
        " const box = label.getBoundingClientRect(); return [box.left - frame.left, box.right - frame.left]; })];",
        figure)
    shown, spans = times[0], times[1:]
    steps = len(spans) - 1
    places = [left if step == 0 else right if step == steps else (left + right) / 2
              for step, (left, right) in enumerate(spans)]
    check(f"{case}: the times below it spread evenly, from edge to edge",
          steps >= 4 and all(abs(place - step / steps * shown) < 0.5 for step, place in enumerate(places)),
          f"{[round(place, 1) for place in places]} across {shown}")
    player = driver.find_element(By.ID, "player")
    press(driver, item.find_element(By.CSS_SELECTOR, "button.play"))
    try:
        wait_for(case + ": playing", lambda: player.get_attribute("data-state") == "playing", 60)
        # Paused at 0.3 s: the first note, from the picture's first column,
        # is lit along the whole of its run, and nothing past it.
        pause = driver.find_element(By.ID, "pause")
        pause.click()
        seek = lambda at: set_value(driver, driver.find_element(By.ID, "position"), at)
        seek(0.3)
        time.sleep(0.3)
        x1 = math.ceil(0.5 / seconds * width)
        first = driver.execute_script(
            "const canvas = arguments[0].querySelector('canvas');"
            "const data = canvas.getContext('2d').getImageData(0, arguments[1], arguments[2], 1).data;"
            "const seen = []; for (let i = 0; i < data.length; i += 4)"
            " seen.push(data[i + 3] ? 'rgb(' + data[i] + ', ' + data[i + 1] + ', ' + data[i + 2] + ')' : '');"
            "return seen;", figure, math.floor((top - keys[0]) / rows * height), x1 + 3)
        check(f"{case}: paused on the first note, it is lit from the first column to its end",
              len(set(first[:x1])) == 1 and first[0] not in ("", drawn["swatch"]) and first[x1:] == [""] * 3,
              f"{first} against {drawn['swatch']}")
        pause.click()
        seek(seconds * 3 / 4)
        time.sleep(1)
        view = driver.execute_script(
            "const scroller = arguments[0].querySelector('.scroller'), frame = arguments[0].querySelector('.frame');"
            "const playhead = arguments[0].querySelector('.playhead').getBoundingClientRect();"
            "const box = scroller.getBoundingClientRect();"
            "return [box.left <= playhead.left && playhead.right <= box.right, scroller.scrollLeft];", figure)
        check(f"{case}: played from three quarters, the view follows the playhead", view[0] and view[1] > 0, str(view))
    except TimeoutError:
        check(f"{case}: it plays", False, player.get_attribute("data-state"))
    driver.find_element(By.ID, "stop").click()


def looped_tune():
    """A tune of a 2 s intro and a 2 s loop between "loopStart" and "loopEnd"
    markers: by the loop rule it plays 2 + 2 * 2 s and a fade of 8 s."""
    def marker(words):
        return b"\0\xff\x06" + bytes([len(words)]) + words
    notes = melody(0, [60, 62, 64, 65])[7:-4]
    loop = melody(0, [67, 69, 71, 72])[7:-4]
    return smf(b"\0\xff\x51\x03\x07\xa1\x20" + notes + marker(b"loopStart") + loop + marker(b"loopEnd") +
               b"\0\xff\x2f\0")


def check_loops(case, driver, button):
    """The loop rule on looped_tune(): its length as the rule says, the loop
    points on its picture, the end after the fade, and without end once the
    switch is on."""
    player = driver.find_element(By.ID, "player")
    elapsed = lambda: float(player.get_attribute("data-elapsed") or 0)
    frame = button.find_element(By.XPATH, "..").find_element(By.CSS_SELECTOR, ".frame")
    press(driver, button)
    try:
        wait_for(case + ": playing", lambda: player.get_attribute("data-state") == "playing", 60)
    except TimeoutError:
        check(f"{case}: it plays", False, player.get_attribute("data-state"))
        return
    check(f"{case}: it plays for its intro, two loops and the fade: 14 s",
          player.get_attribute("data-duration") == "14" and driver.find_element(By.ID, "elapsed").text.endswith("/ 0:14.0"),
          f"{player.get_attribute('data-duration')}, {driver.find_element(By.ID, 'elapsed').text}")
    marks = [mark.value_of_css_property("left") for mark in frame.find_elements(By.CSS_SELECTOR, ".loop-mark")]
    width = frame.size["width"]
    check(f"{case}: the loop points are marked on its picture, at 2 s and 4 s of 4 s", len(marks) == 2 and
          abs(float(marks[0][:-2]) - width / 2) < 2 and abs(float(marks[1][:-2]) - width) < 2, f"{marks} of {width}")
    slider = driver.find_element(By.ID, "position")
    set_value(driver, slider, 12.5)
    try:
        wait_for(case + ": the end", lambda: player.get_attribute("data-state") == "ended", 10)
        check(f"{case}: it ends after the fade, past the track's own end", abs(elapsed() - 14) < 0.05, str(elapsed()))
    except TimeoutError:
        check(f"{case}: it ends after the fade", False, f"{player.get_attribute('data-state')}, {elapsed()}")
    driver.execute_script("arguments[0].click();", driver.find_element(By.ID, "endless"))
    press(driver, button)
    try:
        wait_for(case + ": playing without end", lambda: player.get_attribute("data-state") == "playing", 30)
        pause = driver.find_element(By.ID, "pause")
        for _ in range(3):
            pause.send_keys(Keys.ARROW_RIGHT)
        time.sleep(2)
        check(f"{case}: with the switch on it plays on without end, past the rule's 14 s",
              player.get_attribute("data-state") == "playing" and elapsed() > 15 and
              driver.find_element(By.ID, "elapsed").text.endswith("/ without end"),
              f"{player.get_attribute('data-state')}, {elapsed()}, {driver.find_element(By.ID, 'elapsed').text}")
        told = driver.execute_script("const told = navigator.mediaSession.testPosition;"
                                     "return told && [String(told.duration), told.position];")
        check(f"{case}: the system's media controls are told it has no end", told is not None and
              told[0] == "Infinity" and abs(told[1] - elapsed()) < 1.2, f"{told}, at {elapsed()}")
    except TimeoutError:
        check(f"{case}: with the switch on it plays on", False, player.get_attribute("data-state"))
    driver.execute_script("arguments[0].click();", driver.find_element(By.ID, "endless"))
    driver.find_element(By.ID, "stop").click()


def save_as_sound(driver, item):
    """Presses the track's "Save as sound" and waits for its render to end:
    its place's state and words."""
    place = item.find_element(By.CSS_SELECTOR, ".sound-save")
    # The words it shows as it goes, kept on the element.
    driver.execute_script("const place = arguments[0]; place.seen = [];"
                          "new MutationObserver(() => place.seen.push(place.textContent))"
                          ".observe(place, { subtree: true, childList: true, characterData: true });", place)
    press(driver, item.find_element(By.CSS_SELECTOR, "button.save-sound"))
    try:
        wait_for("the render", lambda: place.get_attribute("data-state") not in (None, "rendering"), 120)
    except TimeoutError:
        pass
    return place.get_attribute("data-state"), place.text


def check_wav(case, driver, downloads, item, seconds, looped_after=None, fade=8.0):
    """The track saved as sound: a WAV file of 16-bit stereo PCM at 44.1 kHz,
    `seconds` long to the frame, not silence, and fading out over its last
    `fade` seconds; and sounding from `looped_after` seconds on, where the
    track's own end is but its loop plays again."""
    state, words = save_as_sound(driver, item)
    if state != "made":
        check(f"{case}: saved as sound", False, f"{state}: {words}")
        return
    link = item.find_element(By.CSS_SELECTOR, ".sound-save a[download]")
    name = link.get_attribute("download")
    seen = driver.execute_script("return arguments[0].seen;", item.find_element(By.CSS_SELECTOR, ".sound-save"))
    shares = [int(share) for words in seen
              for share in re.findall(r"^Saving " + re.escape(name) + r" as sound: (\d+) % made\.", words)]
    check(f"{case}: {name}: as it is made, the share made rises, to 100 % at the most",
          shares and shares == sorted(shares) and 0 <= shares[0] and shares[-1] <= 100,
          f"{shares} of {seen[:4]}")
    link.click()
    data = saved(downloads, [name])[name]
    riff, size, wave, fmt, fmt_size, kind, channels, rate, per_second, frame, bits, tag, length = struct.unpack(
        "<4sI4s4sIHHIIHH4sI", data[:44])
    frames = round(seconds * 44100)
    check(f"{case}: {name}: a WAV file of 16-bit stereo PCM at 44.1 kHz, {round(seconds, 2):g} s to the frame",
          (riff, wave, fmt, fmt_size, kind, channels, rate, per_second, frame, bits, tag) ==
          (b"RIFF", b"WAVE", b"fmt ", 16, 1, 2, 44100, 176400, 4, 16, b"data") and size == 36 + length and
          length == frames * 4 and len(data) == 44 + length, f"{riff, wave, kind, channels, rate, bits}, {length} bytes")
    samples = struct.unpack(f"<{len(data[44:]) // 2}h", data[44:])
    loudest = lambda start, end: max((abs(value) for value in samples[int(start * 88200):int(end * 88200)]), default=0)
    tail = fade / 8
    check(f"{case}: {name}: it sounds, and fades out at its end",
          loudest(0, seconds - fade) > 1000 and
          loudest(seconds - tail, seconds) < loudest(seconds - fade - tail, seconds - fade) / 4,
          f"{loudest(0, seconds - fade)}, {loudest(seconds - fade - tail, seconds - fade)}, "
          f"{loudest(seconds - tail, seconds)}")
    # A tune in the middle of the stereo field: each frame's left sample then
    # its right, the two as loud as each other.
    power = lambda values: math.sqrt(sum(value * value for value in values) / max(1, len(values)))
    left, right = power(samples[0::2]), power(samples[1::2])
    check(f"{case}: {name}: its frames are left then right, as loud as each other",
          left > 0 and 0.8 < right / left < 1.25, f"{left:.0f} on the left, {right:.0f} on the right")
    if looped_after is not None:
        again = loudest(looped_after + 0.5, looped_after + 1.8)
        check(f"{case}: {name}: past the track's own end its loop sounds again", again > 1000, str(again))


def set_value(driver, control, value, events=("change",)):
    """Sets `control`'s value as a user's input does: `events` follow it, a
    slider dragged giving "input" and one let go "change"."""
    driver.execute_script("arguments[0].value = arguments[1];"
                          "for (const kind of arguments[2]) arguments[0].dispatchEvent(new Event(kind, { bubbles: true }));",
                          control, value, list(events))


def choose_speed(driver, value):
    set_value(driver, driver.find_element(By.ID, "speed"), value)


def check_speed(case, driver, downloads, item):
    """The speed on looped_tune(): at 2x the track's time passes twice as fast
    as the clock and at 0.5x half as fast, changed while it plays, its length
    still the rule's 14 s of the track's time; saved as sound at 1.5x, it is
    9.33 s long to the frame (its last second of sound a part of one), its
    loop heard again from 2.67 s and its fade 5.33 s long."""
    player = driver.find_element(By.ID, "player")
    elapsed = lambda: float(player.get_attribute("data-elapsed") or 0)
    choose_speed(driver, "2")
    press(driver, item.find_element(By.CSS_SELECTOR, "button.play"))

    def pace():
        """The track's seconds per second of the clock, over 1.5 s."""
        start, clock = elapsed(), time.monotonic()
        time.sleep(1.5)
        return (elapsed() - start) / (time.monotonic() - clock)

    try:
        wait_for(case + ": playing", lambda: player.get_attribute("data-state") == "playing" and elapsed() > 0.2, 60)
        fast = pace()
        before = elapsed()
        choose_speed(driver, "0.5")
        time.sleep(0.3)
        after = elapsed()
        slow = pace()
        check(f"{case}: at 2x the track's time passes twice as fast, at 0.5x half as fast, its length the same",
              1.6 < fast < 2.4 and 0.35 < slow < 0.65 and
              driver.find_element(By.ID, "elapsed").text.endswith("/ 0:14.0"),
              f"{fast:.2f}, then {slow:.2f}; {driver.find_element(By.ID, 'elapsed').text}")
        # (A new speed goes on from where the track was: the time shown runs
        # on at the new pace, without a jump.)
        check(f"{case}: changed while it plays, the speed goes on from where the track was",
              before <= after < before + 0.6, f"{before:.2f} s, then {after:.2f} s")
    except TimeoutError:
        check(f"{case}: it plays", False, player.get_attribute("data-state"))
    driver.find_element(By.ID, "stop").click()
    choose_speed(driver, "1.5")
    check_wav(case + ", saved as sound at 1.5x", driver, downloads, item, 14 / 1.5, looped_after=4 / 1.5, fade=8 / 1.5)
    choose_speed(driver, "1")


def two_channels():
    """A tune of two channels each holding a note for 20 s, the first
    changing its program (from 0 to 40) after 2 s, the second an organ's (19),
    which does not die away."""
    return smf(b"\0\xff\x51\x03\x07\xa1\x20\0\xc0\x00\0\xc1\x13\0\x90\x3c\x50\0\x91\x48\x50"
               b"\x83\x00\xc0\x28\x9b\x00\x80\x3c\x40\0\x81\x48\x40\0\xff\x2f\0")


def check_mixer(case, driver, downloads, item):
    """The mixer on two_channels(): a row for each channel with its
    instrument following the program change, a solo and a mute that change
    the sound, the muted channels faded in the picture, and the track saved
    as sound in silence with every channel muted."""
    player = driver.find_element(By.ID, "player")
    press(driver, item.find_element(By.CSS_SELECTOR, "button.play"))
    try:
        wait_for(case + ": playing", lambda: player.get_attribute("data-state") == "playing", 60)
    except TimeoutError:
        check(f"{case}: the track plays", False, player.get_attribute("data-state"))
        return
    driver.find_element(By.CSS_SELECTOR, "#mixer summary").click()
    rows = lambda: [row.find_element(By.CSS_SELECTOR, ".instrument").text
                    for row in driver.find_elements(By.CSS_SELECTOR, "#mixer-channels li")]
    try:
        wait_for(case + ": the instruments", lambda: all(": " in row for row in rows()), 5)
    except TimeoutError:
        pass
    first = rows()
    wait_for(case + ": past the program change", lambda: float(player.get_attribute("data-elapsed") or 0) > 2.6, 10)
    later = rows()
    check(f"{case}: a row for each channel, its instrument following the program change",
          len(first) == 2 and first[0].startswith("Channel 1: ") and first[1].startswith("Channel 2: ") and
          later[0] != first[0] and later[1] == first[1], f"{first}, then {later}")
    # A seek sets the programs as they stand at that point: before the change,
    # then after it.
    pause = driver.find_element(By.ID, "pause")
    pause.send_keys(Keys.HOME)
    time.sleep(0.8)
    back = rows()
    pause.send_keys(Keys.ARROW_RIGHT)
    pause.send_keys(Keys.ARROW_RIGHT)
    time.sleep(0.8)
    on = rows()
    check(f"{case}: seeks set the programs as at that point", back == first and on == later, f"{back}, then {on}")
    # (Back to the start: a seek does not sound again the notes begun before it.)
    pause.send_keys(Keys.HOME)
    quiet = lambda: float(player.get_attribute("data-block-peak") or 1)

    heard = []

    # (A channel muted stops its notes; the reverb's tail dies away after
    # them, so silence is a block 40 times below the sound before it.)
    def after(what, act, silent):
        act()
        time.sleep(2 if silent else 0.8)
        peak = quiet()
        check(f"{case}: {what}: " + ("silence" if silent else "sound"), peak < heard[-1] / 40 if silent else peak > 1e-3,
              f"the last block's peak {peak}, before {heard}")
        heard.append(peak)

    buttons = lambda channel, words: driver.find_element(By.CSS_SELECTOR, f"#mixer-channels li[data-channel='{channel}']"
                                                         f" button[aria-label='{words} channel {channel + 1}']")
    after("channel 2 soloed", lambda: buttons(1, "Solo").click(), False)
    after("channel 2 soloed and muted", lambda: buttons(1, "Mute").click(), True)
    pressed = lambda: [buttons(channel, words).get_attribute("aria-pressed") for channel in (0, 1)
                       for words in ("Mute", "Solo")]
    check(f"{case}: each Mute and Solo says whether it is pressed", pressed() == ["false", "false", "true", "true"],
          str(pressed()))
    alphas = driver.execute_script(
        "const canvas = arguments[0].querySelector('canvas');"
        "const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;"
        "const seen = new Set(); for (let i = 3; i < data.length; i += 4) if (data[i] > 0) seen.add(data[i]);"
        "return [...seen];", item.find_element(By.CSS_SELECTOR, "figure"))
    check(f"{case}: every muted channel faded in the picture", alphas and max(alphas) < 255, str(alphas))
    driver.find_element(By.ID, "stop").click()
    state, words = save_as_sound(driver, item)
    link = item.find_elements(By.CSS_SELECTOR, ".sound-save a[download]")
    if state == "made" and link:
        link[0].click()
        name = link[0].get_attribute("download")
        data = saved(downloads, [name])[name]
        # (No voice sounds, so the sound ends with the second in which the
        # track's last event, at 20 s, is reached: it waits for no tail.)
        seconds = (len(data) - 44) / 4 / 44100
        check(f"{case}: saved as sound with every channel muted: silence, ending within a second of the track",
              20 < seconds <= 21 and not any(data[44:]), f"{len(data)} bytes, {seconds} s")
    else:
        check(f"{case}: saved as sound", False, f"{state}: {words}")
    buttons(1, "Mute").click()

    name = "TWO.WAV"
    kept = {}

    def period(semitones, lags=range(20, 400)):
        """The organ of channel 2 alone saved as sound, transposed: the
        period of its first channel in its second second, in samples, among
        `lags`."""
        if (Path(downloads) / name).exists():
            os.remove(Path(downloads) / name)
        set_value(driver, driver.find_element(By.ID, "transpose"), semitones)
        state, words = save_as_sound(driver, item)
        link = item.find_elements(By.CSS_SELECTOR, ".sound-save a[download]")
        if state != "made" or not link:
            return 0
        link[0].click()
        data = saved(downloads, [name])[name]
        kept[semitones] = data
        return period_of(struct.unpack(f"<{4096 * 2}h", data[44 + 44100 * 4:44 + 44100 * 4 + 4096 * 4])[::2], lags)

    plain, octave = period(0), period(12)
    # The organ sounds without a break for 20 s: where each second of the
    # saved sound begins (each made apart), its first frame sounds too.
    organ = kept.get(0, b"")[44:]
    samples = struct.unpack(f"<{len(organ) // 2}h", organ[:len(organ) // 2 * 2])
    starts = [samples[2 * 44100 * second:2 * 44100 * second + 2] for second in range(1, 19)]
    check(f"{case}: the organ saved as sound: the first frame of each second sounds as the rest do",
          all(len(frame) == 2 for frame in starts) and sum(frame == (0, 0) for frame in starts) <= 2, str(starts[:6]))
    # An octave lower, the period is sought past the plain one, which its
    # second harmonic repeats.
    lower = period(-12, range(int(plain * 1.3), plain * 3))
    # (A semitone less or more is 1.89 or 2.12 times as high.)
    check(f"{case}: transposed up an octave, the saved sound is an octave higher",
          octave > 0 and 1.95 < plain / octave < 2.05, f"a period of {plain} samples, then {octave}")
    check(f"{case}: transposed down an octave, the saved sound is an octave lower",
          plain > 0 and 1.95 < lower / plain < 2.05, f"a period of {plain} samples, then {lower}")
    set_value(driver, driver.find_element(By.ID, "transpose"), 0)
    buttons(1, "Solo").click()
    press(driver, item.find_element(By.CSS_SELECTOR, "button.play"))
    try:
        wait_for(case + ": playing again", lambda: float(player.get_attribute("data-elapsed") or 0) > 0.8, 60)
        check(f"{case}: unmuted, it sounds again", quiet() > 1e-3, str(quiet()))
    except TimeoutError:
        check(f"{case}: unmuted, it plays again", False, player.get_attribute("data-state"))
    driver.find_element(By.ID, "stop").click()


def struck_again():
    """A piano's C5 struck every quarter of a second for 20 s, panned hard
    left."""
    strokes = b"".join(b"\0\x90\x48\x60\x30\x80\x48\x40" for _ in range(80))
    return smf(b"\0\xff\x51\x03\x07\xa1\x20\0\xc0\x00\0\xb0\x0a\x00" + strokes + b"\0\xff\x2f\0")


def check_speed_while_starting(case, driver, item):
    """two_channels() played at 1x and set to 2x as it starts, just after the
    page has asked the synthesizer to play it and before the synthesizer has
    answered: the sound is at 2x too, its program change on channel 1, 2 s
    into the track, heard (the mixer's row changing) by the time the time
    shown passes 3 s, which at 1x it would reach only at 4 s."""
    player = driver.find_element(By.ID, "player")
    elapsed = lambda: float(player.get_attribute("data-elapsed") or 0)
    instrument = lambda: driver.execute_script(
        "const row = document.querySelector(\"#mixer-channels li[data-channel='0'] .instrument\");"
        "return row ? row.textContent : '';")
    driver.find_element(By.ID, "stop").click()
    choose_speed(driver, "1")
    driver.execute_script("""
        const post = Worker.prototype.postMessage;
        Worker.prototype.postMessage = function (message, ...rest) {
          const result = post.call(this, message, ...rest);
          if (message && message.kind === 'play' && !navigator.testSpeedChanged) {
            navigator.testSpeedChanged = document.getElementById('player').dataset.state;
            const speed = document.getElementById('speed');
            speed.value = '2';
            speed.dispatchEvent(new Event('change', { bubbles: true }));
          }
          return result;
        };""")
    press(driver, item.find_element(By.CSS_SELECTOR, "button.play"))
    try:
        wait_for(case + ": its first instrument", lambda: ": " in instrument(), 60)
        first, first_at = instrument(), elapsed()
        wait_for(case + ": 3 s in", lambda: elapsed() >= 3, 10)
        later = instrument()
        changed = driver.execute_script("return navigator.testSpeedChanged;")
        check(f"{case}: set to 2x as it starts, it sounds at 2x: the program change heard by 3 s of its time",
              changed == "loading" and first_at < 1.5 and first != later and ": " in later,
              f"the speed changed while {changed}; {first!r} at {first_at} s, then {later!r} at {elapsed()} s")
    except TimeoutError:
        check(f"{case}: it plays", False, player.get_attribute("data-state"))
    driver.find_element(By.ID, "stop").click()
    choose_speed(driver, "1")


def one_second_note():
    """An organ's note held for the whole of a track of 1 s."""
    return smf(b"\0\xff\x51\x03\x07\xa1\x20\0\xc0\x13\0\x90\x3c\x50\x81\x40\x80\x3c\x40\0\xff\x2f\0")


def check_one_second_track(case, driver):
    """one_second_note(): as it plays, the playhead crosses its picture, to
    its end (a track as short as 1 s has a picture's span like any)."""
    player = driver.find_element(By.ID, "player")
    item = driver.find_element(By.CSS_SELECTOR, "#tracks > li")
    wait_for(case + ": the picture", lambda: item.find_element(By.CSS_SELECTOR, "figure").get_attribute("data-state"))
    press(driver, item.find_element(By.CSS_SELECTOR, "button.play"))
    shares = []
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline and player.get_attribute("data-state") != "ended":
        left = driver.execute_script("return arguments[0].querySelector('.playhead').style.left;", item)
        if player.get_attribute("data-state") == "playing" and left.endswith("%"):
            shares.append(float(left[:-1]))
        time.sleep(0.05)
    check(f"{case}: as it plays, the playhead crosses its picture to its end",
          player.get_attribute("data-state") == "ended" and shares and max(shares) >= 80,
          f"{player.get_attribute('data-state')}; at {shares[:3]} … {shares[-3:]} %")


def check_live_transposition(case, driver, item):
    """struck_again() heard on the left, and transposed while it plays: once
    the sound queued before has been heard, its notes are an octave higher,
    then as they were."""
    player = driver.find_element(By.ID, "player")
    press(driver, item.find_element(By.CSS_SELECTOR, "button.play"))
    try:
        wait_for(case + ": playing", lambda: float(player.get_attribute("data-elapsed") or 0) > 0.5, 60)
    except TimeoutError:
        check(f"{case}: the track plays", False, player.get_attribute("data-state"))
        return

    def heard(semitones):
        set_value(driver, driver.find_element(By.ID, "transpose"), semitones)
        time.sleep(1.8)
        periods = []
        for _ in range(3):
            periods.append(period_of(heard_samples(driver)))
            time.sleep(0.2)
        return sorted(periods)[1]

    plain, higher, again = heard(0), heard(12), heard(0)
    sides = heard_sides(driver)
    check(f"{case}: panned hard left, it is heard on the left",
          len(sides) == 2 and sides[0] > 0.005 and sides[0] > 10 * sides[1], str(sides))
    check(f"{case}: transposed an octave up while it plays, it is heard an octave higher, then as before",
          higher > 0 and 1.9 < plain / higher < 2.1 and again > 0 and 0.95 < again / plain < 1.05,
          f"a period of {plain} samples, then {higher}, then {again}")
    driver.find_element(By.ID, "stop").click()


def described_tune():
    """A track of every kind of thing its summary says, and the lines the
    summary must give: two tempi, two time signatures and a key, a name, a text,
    GM, GS, XG and MT-32 resets, a loop from controller 111 to a "loopEnd" marker, four
    notes, and a header naming two track chunks before one."""
    body = (b"\0\xff\x51\x03\x07\xa1\x20\0\xff\x58\x04\x03\x02\x18\x08\0\xff\x59\x02\xfe\x01"
            b"\0\xff\x58\x04\x06\x03\x18\x08"
            b"\0\xff\x03\x05Theme\0\xff\x01\x05Hello\0\xf0\x05\x7e\x7f\x09\x01\xf7"
            b"\0\xf0\x0a\x41\x10\x42\x12\x40\x00\x7f\x00\x41\xf7"
            b"\0\xf0\x08\x43\x10\x4c\x00\x00\x7e\x00\xf7\0\xf0\x09\x41\x10\x16\x12\x7f\x00\x00\x01\xf7"
            b"\0\x90\x3c\x50\x60\x80\x3c\x40\0\xb0\x6f\x00\0\x90\x3e\x50\x60\x80\x3e\x40"
            b"\0\x90\x40\x50\x60\x80\x40\x40\0\xff\x06\x07loopEnd\0\x90\x41\x50"
            b"\x60\xff\x51\x03\x0f\x42\x40\0\x80\x41\x40\x60\xff\x2f\0")
    lines = [["Length", "0:02.0 to its last note, 0:03.0 to its end"], ["Tempo", "60 to 120 BPM (2 tempi)"],
             ["Time signature", "3/4, then 1 change"], ["Key", "G minor"], ["Track names", "Theme"],
             ["Text", "Hello"], ["Loop", "from 0:00.5 to 0:01.5"], ["Notes", "4"], ["Resets", "GM, GS, XG, MT-32"],
             ["Track chunks", "2 named, 1 held"]]
    return smf(body, named=2), lines


def check_next_plays(case, driver, button):
    """Presses the play button of the next track, after a synthesizer that
    failed: a new one plays it."""
    player = driver.find_element(By.ID, "player")
    press(driver, button)
    try:
        wait_for(case + ": the next track", lambda: player.get_attribute("data-state") in ("playing", "refused"), 60)
        check(f"{case}: the next track plays", player.get_attribute("data-state") == "playing",
              player.get_attribute("data-state"))
    except TimeoutError:
        check(f"{case}: the next track plays", False, player.get_attribute("data-state"))


def refused(case, driver, button):
    """Presses the play button of a track that cannot be played: the words
    beside the track (in the error colour, the play button back to "Play")
    and the original text kept under them."""
    player = driver.find_element(By.ID, "player")
    press(driver, button)
    item = button.find_element(By.XPATH, "..")
    try:
        wait_for(case + ": refused", lambda: player.get_attribute("data-state") == "refused", 20)
    except TimeoutError:
        check(f"{case}: playing is refused", False, player.get_attribute("data-state"))
        return "", ""
    note = item.find_element(By.CSS_SELECTOR, ".track-note")
    words = note.find_element(By.CSS_SELECTOR, ".words").text
    details = driver.execute_script("const said = arguments[0].querySelector('details pre');"
                                    "return said ? said.textContent : '';", note)
    check(f"{case}: the refusal is said beside its track, in the error colour, and the button says Play",
          note.is_displayed() and note.value_of_css_property("color") == ERROR_COLOUR and button.text == "Play",
          f"{note.value_of_css_property('color')}, {button.text}")
    return words, details


# The names that the site's data scripts give the page's global scope, and
# nothing else may: engine.js and picture.js with the page, synth.js and
# bank.js at the first play.
DATA_NAMES = {"orvantisEngine", "orvantisPictureWorker", "orvantisSynthWorker", "orvantisBank"}


# The names that Selenium's own scripts leave on a page it drives.
WEBDRIVER_NAMES = {"ret_nodes", "se_exportedFunctionSymbol"}


def page_globals(driver):
    """The page's global names that a blank frame does not have (but the
    WebDriver's own)."""
    return set(driver.execute_script(
        "const frame = document.createElement('iframe'); document.body.append(frame);"
        "const blank = new Set(Object.getOwnPropertyNames(frame.contentWindow)); frame.remove();"
        "return Object.getOwnPropertyNames(window).filter((name) => !blank.has(name));")) - WEBDRIVER_NAMES


def worker_globals(driver):
    """The global names that each worker's script gives its worker's scope,
    by worker: each runs in a worker of its own, its names taken before and
    after it (after the program's glue, for the extraction worker)."""
    return driver.execute_async_script("""
        const done = arguments[arguments.length - 1];
        const engine = self.orvantisEngine;
        const names = (before, script) => new Promise((resolve) => {
          const text = before + "\\nself.namesBefore = Object.getOwnPropertyNames(self);\\n" + script +
            "\\npostMessage(Object.getOwnPropertyNames(self).filter((name) => !self.namesBefore.includes(name)" +
            " && name !== 'namesBefore'));";
          const worker = new Worker(URL.createObjectURL(new Blob([text], { type: "text/javascript" })));
          worker.onmessage = (event) => { worker.terminate(); resolve(event.data); };
          worker.onerror = (event) => { event.preventDefault(); worker.terminate(); resolve(["(" + event.message + ")"]); };
        });
        // The synthesizer's script as the first play loads it, where no play has.
        const synth = self.orvantisSynthWorker ? Promise.resolve() : new Promise((resolve) => {
          const element = document.createElement("script");
          element.src = "synth.js";
          element.onload = element.onerror = resolve;
          document.head.append(element);
        });
        synth.then(() => Promise.all([names("", self.orvantisPictureWorker), names("", self.orvantisSynthWorker),
                                      names(engine.withSimd.glue, engine.worker)]))
          .then(([pictures, synthesizer, extraction]) => done({ pictures, synthesizer, extraction }));
    """)


def contrast(first, second):
    """The WCAG contrast ratio of two CSS colours ("rgb(r, g, b)")."""
    def luminance(colour):
        channels = [int(value) / 255 for value in re.findall(r"[\d.]+", colour)[:3]]
        linear = [c / 12.92 if c <= 0.03928 else ((c + 0.055) / 1.055) ** 2.4 for c in channels]
        return 0.2126 * linear[0] + 0.7152 * linear[1] + 0.0722 * linear[2]
    lighter, darker = sorted((luminance(first), luminance(second)), reverse=True)
    return (lighter + 0.05) / (darker + 0.05)


def answers(driver):
    """How long the page takes to answer: a task queued now, run (in ms)."""
    return driver.execute_async_script("const done = arguments[arguments.length - 1]; const now = performance.now();"
                                       "setTimeout(() => done(performance.now() - now), 0);")


def check_hostile(case, driver, expected):
    """Each track of hostile_tracks() drawn and played: every picture drawn
    or said in words (keys that are numbers), each track played or refused
    in the words expected, the loud one kept under full scale, and the page
    answering within 100 ms after each; then the ordinary tune plays."""
    player = driver.find_element(By.ID, "player")
    items = {item.find_element(By.CSS_SELECTOR, "a[download]").get_attribute("download"): item
             for item in driver.find_elements(By.CSS_SELECTOR, "#tracks > li")}
    for name, item in items.items():
        figure = item.find_element(By.CSS_SELECTOR, "figure")
        try:
            wait_for(f"{case}: {name}: its picture", lambda: figure.get_attribute("data-state"), 60)
        except TimeoutError:
            check(f"{case}: {name}: its picture is drawn or said in words", False)
            continue
        state, low, high = (figure.get_attribute("data-" + key) for key in ("state", "low", "high"))
        check(f"{case}: {name}: its picture is drawn, its keys numbers" if name == "TUNE.MID" else
              f"{case}: {name}: its picture is drawn (its keys numbers) or said in words",
              (state == "drawn" and low.isdigit() and high.isdigit()) or (state == "failed" and name != "TUNE.MID"),
              f"{state}, {low}, {high}")
        latency = answers(driver)
        check(f"{case}: {name}: the page answers within 100 ms after its picture", latency < 100, f"{latency:.0f} ms")
    for name, words in expected.items():
        button = items[name].find_element(By.CSS_SELECTOR, "button.play")
        if words is None:
            press(driver, button)
            try:
                # (A short one may have ended by then.)
                wait_for(f"{case}: {name} playing", lambda: player.get_attribute("data-state") in ("playing", "refused",
                                                                                                   "ended"), 60)
                wait_for(f"{case}: {name} sounding", lambda: float(player.get_attribute("data-elapsed") or 0) > 0.5 or
                         player.get_attribute("data-state") != "playing", 10)
                peak = float(player.get_attribute("data-peak") or 0)
                check(f"{case}: {name} plays, under full scale", player.get_attribute("data-state") in ("playing", "ended")
                      and peak <= 0.98 + 1e-6, f"{player.get_attribute('data-state')}, peak {peak}")
                if name == "LOUD.MID":
                    check(f"{case}: {name} is loud, and limited", peak > 0.5, f"peak {peak}")
            except TimeoutError as error:
                check(f"{case}: {name} plays", False, f"{error}: {player.get_attribute('data-state')}")
            if button.text == "Pause":
                driver.find_element(By.ID, "stop").click()
        else:
            said = refused(f"{case}: {name}", driver, button)
            check(f"{case}: {name}: playing it is refused in words", said == (words, ""), str(said))
        latency = answers(driver)
        check(f"{case}: {name}: the page answers within 100 ms after its play", latency < 100, f"{latency:.0f} ms")


def check_first_sight(driver):
    """Before any run: the chooser and the page's text, nothing else shown,
    the chooser the first keyboard stop and no empty report after it; the
    focus outline against the page in light and dark."""
    case = "before any run"
    shown = driver.execute_script(
        "return [...document.querySelectorAll('main > *')].filter((element) => element.getClientRects().length > 0)"
        ".map((element) => element.id || element.className || element.tagName.toLowerCase());")
    check(f"{case}: only the page's text, the chooser and the licences are shown",
          shown == ["header", "drop", "licences"], str(shown))
    body = driver.find_element(By.TAG_NAME, "body")
    driver.execute_script("document.activeElement.blur(); window.scrollTo(0, 0);")
    stops = []
    for _ in range(3):
        ActionChains(driver).send_keys(Keys.TAB).perform()
        stops.append(driver.execute_script("const e = document.activeElement; return e.id || e.textContent.trim();"))
    check(f"{case}: the chooser is the first keyboard stop, the licences' links after it", stops[0] == "archive"
          and "spessasynth_core" in stops[1], str(stops))
    for scheme in ("light", "dark"):
        driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": [{"name": "prefers-color-scheme",
                                                                            "value": scheme}]})
        driver.execute_script("document.activeElement.blur();")
        ActionChains(driver).send_keys(Keys.TAB).perform()
        outline, width, back = driver.execute_script(
            "const style = getComputedStyle(document.activeElement);"
            "return [style.outlineColor, style.outlineWidth, getComputedStyle(document.body).backgroundColor];")
        ratio = contrast(outline, back)
        check(f"{case}: the focus outline stands 3:1 against the page in the {scheme} scheme",
              ratio >= 3 and width == "3px", f"{outline} on {back}: {ratio:.2f}:1, {width}")
    driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": []})
    driver.execute_script("document.activeElement.blur();")
    names = page_globals(driver)
    check(f"{case}: the page's scripts give the global scope no name but the data scripts'", names <= DATA_NAMES,
          str(sorted(names - DATA_NAMES)))


def check_drop(driver, downloads):
    """An archive dragged onto the page from the system's files, as a user
    drags one (the browser's own drag, through its DevTools): the page shows
    where it may be dropped while it is over it and not once it has left, and
    runs the archive dropped, the chooser showing it as chosen."""
    case = "an archive dropped on the page"
    dropped = Path(downloads).parent / "dragged" / "a dragged archive.bin"
    dropped.parent.mkdir(exist_ok=True)
    dropped.write_bytes(archive([(b"GMID", b"DROPPED", smf(melody(0, [60, 62])))]))
    data = {"items": [], "files": [str(dropped)], "dragOperationsMask": 1}
    drag = lambda kind, x=200, y=200: driver.execute_cdp_cmd("Input.dispatchDragEvent",
                                                             {"type": kind, "x": x, "y": y, "data": data})
    over = lambda: "over" in driver.execute_script("return document.body.className;").split()
    drag("dragEnter")
    drag("dragOver")
    shown = [over()]
    drag("dragOver", -50, -50)  # out of the window
    shown.append(over())
    drag("dragOver")
    shown.append(over())
    # (Away once more: each time it leaves, the page stops saying so.)
    drag("dragOver", -50, -50)
    shown.append(over())
    drag("dragOver")
    shown.append(over())
    check(f"{case}: while it is over the page the page says so, and not once it has left, each time",
          shown == [True, False, True, False, True], str(shown))
    drag("drop")
    try:
        wait_for(case + ": its run", lambda: driver.find_elements(By.CSS_SELECTOR, "#outcome[data-status]"), 60)
        outcome, _ = settled(driver, case)
    except TimeoutError:
        outcome = ""
    tracks = [link.get_attribute("download") for link in driver.find_elements(By.CSS_SELECTOR, "#tracks a[download]")]
    chosen = chosen_name(driver)
    check(f"{case}: it is run, and the chooser shows it as chosen", not over() and tracks == ["DROPPED.MID"] and
          outcome.startswith("Finished:") and chosen == "a dragged archive.bin", f"{tracks}, {outcome!r}, {chosen!r}")


def check_narrow(driver, downloads, sample):
    """On a phone's screen (390 px wide, touch): every control and link at
    least 44 px by 44 px, and a cue that the report scrolls sideways, which a
    wide screen does not need."""
    case = "a 390 px touch screen"
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {"width": 390, "height": 844, "deviceScaleFactor": 2,
                                                                  "mobile": True})
    driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
    try:
        choose(driver, downloads, sample)
        settled(driver, case)
        wait_for(case + ": every picture", lambda: all(figure.get_attribute("data-state") for figure in
                                                       driver.find_elements(By.CSS_SELECTOR, "#tracks figure")), 30)
        small = driver.execute_script(
            "return [...document.querySelectorAll('a, button, input, summary')]"
            ".filter((element) => element.getClientRects().length > 0)"
            ".map((element) => [element.id || element.textContent.trim().slice(0, 30) || element.type,"
            " element.getBoundingClientRect()])"
            ".filter(([, box]) => box.width < 44 || box.height < 44)"
            ".map(([name, box]) => name + ' ' + Math.round(box.width) + 'x' + Math.round(box.height));")
        count = len(driver.find_elements(By.CSS_SELECTOR, "a, button, input"))
        check(f"{case}: every one of {count} controls and links is at least 44 px by 44 px", small == [], str(small))
        cue = driver.find_element(By.ID, "scroll-cue")
        screen = driver.find_element(By.ID, "screen")
        check(f"{case}: the report scrolls sideways, a cue says so, and the keys can reach it", cue.is_displayed() and
              driver.execute_script("return arguments[0].scrollWidth > arguments[0].clientWidth;", screen) and
              screen.get_attribute("tabindex") == "0", cue.text)
    finally:
        driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": False})
        driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {"width": 1280, "height": 900, "deviceScaleFactor": 1,
                                                                  "mobile": False})
    try:
        wait_for("a wide screen: the cue gone", lambda: not driver.find_element(By.ID, "scroll-cue").is_displayed(), 5)
        check("a 1280 px screen: the report fits, and no cue is shown", True)
    except TimeoutError:
        check("a 1280 px screen: the report fits, and no cue is shown", False)
    driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})


def main():
    work = Path(tempfile.mkdtemp(prefix="orvantis-page-"))
    downloads = work / "downloads"
    downloads.mkdir()
    server = start_server()
    driver = start_browser(downloads)
    try:
        subprocess.run([str(SAMPLE_MAKER), str(work / "sample")], check=True, stdout=subprocess.DEVNULL)
        sample = (work / "sample" / "ORVANTIS.LFD").read_bytes()
        filler = bytes(range(256)).replace(b"M", b"m")
        cases = [
            ("the sample archive", sample),
            ("names with NUL and high bytes", archive([(b"GMID", b"AB", b"MThd-ab"),
                                                       (b"GMID", b"\x80\x81\xe9", b"MThd-high"),
                                                       (b"TEXT", b"\xffWORDS", b"x"),
                                                       (b"GMID", b"Z\xe1\x00\x00\x00", b"MThd-z")])),
            ("a bad signature", archive([(b"GMID", b"ONE", b"MThd1")], signature=b"RMAPresourcX")),
            ("a wrong directory length", archive([(b"GMID", b"ONE", b"MThd1")], directory_length=256)),
            ("no music resource", archive([(b"TEXT", b"WORDS", b"MThd, but no music")])),
            ("a bad file name as the first track's", archive([(b"GMID", b"a.b.c", b"MThd" + bytes(46))])),
            ("a run-time error after a track", archive([(b"GMID", b"ONE", b"MThd1"), (b"GMID", b"A*B", b"MThd2")])),
            ("a run-time error after three tracks", archive([(b"GMID", b"ONE", b"MThd1"), (b"TEXT", b"WORDS", b"x"),
                                                             (b"GMID", b"TWO", b"MThd2"), (b"GMID", b"THREE", b"MThd3"),
                                                             (b"GMID", b"A*B", b"MThd4"), (b"GMID", b"AFTER", b"MThd5")])),
            ("a header before the archive's start", archive([(b"GMID", b"ONE", b"MThd1"), (b"TEXT", b"BACK", b"x", -4096)])),
            # 40 MiB: many of the page's reads, a search across 20 MiB, a
            # zero tail past the archive's end.
            ("40 MiB in three tracks", archive([(b"GMID", b"NEAR", b"MThd" + filler * (12 * 4096)),
                                                (b"GMID", b"FAR", filler * (20 * 4096) + b"MThd-far" + filler * 4096),
                                                (b"GMID", b"TAIL", b"MThd" + filler * (6 * 4096), 9 << 20)])),
            # Tags at, across and after every boundary of the page's reads,
            # in filler that never repeats.
            ("tags at the page's read boundaries", boundary_archive()),
        ] + generated(24)
        url = f"http://127.0.0.1:{server.server_port}/index.html"
        driver.get(url)
        check_first_sight(driver)
        check_drop(driver, downloads)
        screens = {}
        report_link = None
        for case, archive_bytes in cases:
            state, files, report_link, screens[case] = page_run(driver, downloads, archive_bytes, case, report_link)
            compare(case, archive_bytes, state, files, screens[case])
        # The chooser opened (the page empties it), then dismissed as the
        # browser says it was: the name of the file chosen before is shown again.
        name = driver.execute_script(
            "const chooser = document.getElementById('archive'); chooser.click();"
            "const emptied = chooser.files.length === 0; chooser.dispatchEvent(new Event('cancel'));"
            "return emptied && chooser.files.length > 0 ? chooser.files[0].name : '';")
        check("the chooser dismissed: it names the file chosen before", name == "a chosen archive.bin", name)
        report_link = check_cursor_names(driver, downloads, report_link)
        # On the screen a NUL of a name is an empty cell, and every byte its
        # code page 437 glyph; the stream leaves the NUL out.
        # (A row's trailing blanks are cells like any other: the page leaves them out.)
        for case, line in (("the sample archive", "Processing entry 2 : GMIDINTRO     Length: 92\n"),
                           ("names with NUL and high bytes", "Processing entry 1 : GMIDAB        Length: 7\n"),
                           ("names with NUL and high bytes", "Processing entry 2 : GMID\u00c7\u00fc\u0398       Length: 9\n"),
                           ("names with NUL and high bytes", "Entry 3 not a GMID file; skipping.\n"),
                           ("a bad file name as the first track's",
                            "Processing entry 1 : GMIDa.b.c     Length: 50\n\nBad file name in module ORVANT2  at address")):
            shown = " / ".join(row.strip() for row in line.splitlines() if row.strip())
            check(f"{case}: the report drawn as the text screen shows it: {shown}", line in screens[case],
                  screens[case][:400])
        # Each track's picture and sound: the sample's tunes, then tracks cut
        # short, carrying more than their chunks, without notes, or no MIDI.
        case = "the sample's pictures and sound"
        choose(driver, downloads, sample)
        settled(driver, case)
        shown = check_pictures(case, driver, native_run(sample)[2])
        check_picture_colours(case, driver)
        check(f"{case}: the synthesizer and the sound bank are not loaded with the page",
              not {"/synth.js", "/bank.js"} & set(Requests.seen), str(Requests.seen))
        check_playing(case, driver, shown, "MARCH.MID")
        check_narrow(driver, downloads, sample)
        case = "tracks cut short, over-long, without notes and not MIDI"
        odd = odd_tracks()
        state, files, report_link, screen = page_run(driver, downloads, odd, case, report_link)
        compare(case, odd, state, files, screen)
        shown = check_pictures(case, driver, native_run(odd)[2])
        check_playing(case, driver, shown, "FEWER.MID")
        player = driver.find_element(By.ID, "player")
        note = refused(case, driver, shown["NOTMIDI.MID"]["button"])
        check(f"{case}: NOTMIDI.MID: playing it is refused in words", note ==
              ("This track cannot be played: its header chunk is not one of a MIDI file.", ""), str(note))
        # A track whose first event has no status byte: the picture and the
        # player say so in words.
        case = "a track whose first event has no status byte"
        running = archive([(b"GMID", b"RUNNING", b"MThd\0\0\0\x06\0\0\0\x01\0\x60MTrk\0\0\0\x07\0\x41\x40\0\xff\x2f\0")])
        state, files, report_link, screen = page_run(driver, downloads, running, case, report_link)
        compare(case, running, state, files, screen)
        shown = figures(driver, case)["RUNNING.MID"]
        words = ("This track holds no notes. Track chunk 1 of 1 does not parse: an event of the track has no status "
                 "byte, and none before it to repeat.")
        check(f"{case}: the picture says so in words", shown["caption"] == words, shown["caption"])
        note = refused(case, driver, shown["button"])
        check(f"{case}: playing it is refused in words", note == ("This track cannot be played: an event of the track "
                                                                  "has no status byte, and none before it to repeat.", ""),
              str(note))
        # A track longer than the synthesizer is given (a header that claims
        # 65 MiB, its track a zero tail): refused in words, before it is read;
        # one of 64 MiB, the most it is given (a header and zeros), is read,
        # and refused only for what it holds.
        case = "a track longer than the page plays"
        # (The first held in the archive, the second claimed past its end.)
        huge = archive([(b"GMID", b"MOST", b"MThd" + bytes((64 << 20) - 4)), (b"GMID", b"HUGE", b"MThd", 65 << 20)])
        state, files, report_link, screen = page_run(driver, downloads, huge, case, report_link)
        compare(case, huge, state, files, screen)
        buttons = driver.find_elements(By.CSS_SELECTOR, "#tracks button.play")
        check(f"{case}: both tracks are shown", len(buttons) == 2, f"{len(buttons)} play buttons")
        if len(buttons) == 2:
            most, longest = buttons
            note = refused(case, driver, longest)
            check(f"{case}: playing it is refused in the page's own words", note ==
                  ("This track cannot be played: it is 65.0 MiB long, and the page plays tracks of up to 64 MiB.", ""),
                  str(note))
            note = refused(case, driver, most)
            check(f"{case}: one of 64 MiB is read, and refused only for what it holds", note ==
                  ("This track cannot be played: its header chunk is not one of a MIDI file.", ""), str(note))

        # Tracks made to cost more than a page can spend: each drawn and
        # played, or refused in words, the page answering, the tracks saved as
        # natively, and an ordinary tune after them played and drawn.
        case = "hostile tracks"
        hostile, expected = hostile_tracks()
        state, files, report_link, screen = page_run(driver, downloads, hostile, case, report_link)
        compare(case, hostile, state, files, screen)
        check_hostile(case, driver, expected)
        # A synthesizer's worker that never starts a track, and a pictures'
        # worker that never draws one: each ended after its time, said in
        # words, and the next track played and drawn by a new worker.
        two = archive([(b"GMID", b"ONE", smf(melody(0, [60, 62]))), (b"GMID", b"TWO", smf(melody(0, [64, 65])))])
        # A synthesizer whose bank fails to load is one that could not be
        # started; one that fails itself is ended as well.
        for case, source, words in [
            ("a synthesizer that never starts the track",
             "onmessage = (event) => { if (event.data.kind === 'bank') postMessage({ kind: 'ready' }); };",
             "This track cannot be played: the synthesizer took longer than 10 s to start it, so it was stopped (the "
             "next play starts it afresh)."),
            ("a synthesizer whose bank fails",
             "onmessage = (event) => { if (event.data.kind === 'bank') postMessage({ kind: 'failure', stage: 'bank', "
             "text: 'the sound bank was refused by the test' }); };",
             "This track cannot be played, as the synthesizer could not be started: the sound bank was refused by the "
             "test."),
            ("a synthesizer that fails as it starts the track",
             "onmessage = (event) => { if (event.data.kind === 'bank') postMessage({ kind: 'ready' });"
             " if (event.data.kind === 'play') postMessage({ kind: 'failure', stage: 'play',"
             " text: 'the synthesizer failed in the test' }); };",
             "This track cannot be played: the synthesizer failed in the test."),
        ]:
            driver.get(url)
            driver.execute_script("self.orvantisSynthWorker = arguments[0];", source)
            choose(driver, downloads, two)
            settled(driver, case)
            buttons = driver.find_elements(By.CSS_SELECTOR, "#tracks button.play")
            ended = workers_ended(driver)
            said = refused(case, driver, buttons[0])
            check(f"{case}: said in words", said == (words, ""), str(said))
            time.sleep(0.2)
            check(f"{case}: the synthesizer's worker is ended", workers_ended(driver) == ended + 1,
                  f"{ended}, then {workers_ended(driver)}")
            driver.execute_script("delete self.orvantisSynthWorker;")
            check_next_plays(case, driver, buttons[1])
        # A synthesizer's script that the browser cannot load (a saved page
        # without it, say): said in words, the browser's words kept beside them.
        case = "a synthesizer's script that cannot be loaded"
        driver.get(url)
        driver.execute_cdp_cmd("Network.enable", {})
        driver.execute_cdp_cmd("Network.setBlockedURLs", {"urls": ["*/synth.js"]})
        choose(driver, downloads, two)
        settled(driver, case)
        buttons = driver.find_elements(By.CSS_SELECTOR, "#tracks button.play")
        said = refused(case, driver, buttons[0])
        driver.execute_cdp_cmd("Network.setBlockedURLs", {"urls": []})
        check(f"{case}: said in words", said == ("This track cannot be played, as the synthesizer could not be started: "
                                                "a part of the page could not be loaded (a saved page may lack it).",
                                                "synth.js could not be loaded"), str(said))
        check_next_plays(case, driver, buttons[1])
        # A server that answers the sound bank with 404, and one whose
        # synthesizer's script is empty: said in words, with the server's
        # answer or what is missing kept beside them.
        for case, faulty, path, detail in (
                ("a sound bank that the server does not have", Requests.missing, "/bank.js",
                 "/bank.js could not be loaded (404)"),
                ("an empty synthesizer's script", Requests.emptied, "/synth.js", "synth.js holds nothing")):
            driver.get(url)
            faulty.add(path)
            choose(driver, downloads, two)
            settled(driver, case)
            buttons = driver.find_elements(By.CSS_SELECTOR, "#tracks button.play")
            said = refused(case, driver, buttons[0])
            faulty.clear()
            check(f"{case}: said in words", said[0] == "This track cannot be played, as the synthesizer could not be "
                  "started: a part of the page could not be loaded (a saved page may lack it)." and
                  said[1].endswith(detail), str(said))
            # (The browser's console tells of the 404, and of nothing else.)
            for entry in driver.get_log("browser"):
                check("no error in the browser's console but the bank's 404", entry["level"] != "SEVERE" or
                      ("bank.js" in entry["message"] and "404" in entry["message"]), entry["message"])
            check_next_plays(case, driver, buttons[1])
        case = "a pictures' worker that never draws"
        driver.get(url)
        pictures_source = driver.execute_script("const source = self.orvantisPictureWorker;"
                                                "self.orvantisPictureWorker = 'onmessage = () => {};'; return source;")
        choose(driver, downloads, two)
        settled(driver, case)
        driver.execute_script("self.orvantisPictureWorker = arguments[0];", pictures_source)
        figures_shown = driver.find_elements(By.CSS_SELECTOR, "#tracks figure")
        try:
            wait_for(case, lambda: figures_shown[0].get_attribute("data-state"), 20)
            wait_for(case + ": the next picture", lambda: figures_shown[1].get_attribute("data-state"), 20)
        except TimeoutError:
            pass
        words = figures_shown[0].find_element(By.CSS_SELECTOR, "figcaption .words").text \
            if figures_shown[0].get_attribute("data-state") == "failed" else ""
        check(f"{case}: the picture given up in words, the next one drawn by a new worker",
              words == "The picture could not be drawn: it took longer than 10 s to draw, so it was given up. The "
              "track can still be saved as it is." and figures_shown[1].get_attribute("data-state") == "drawn",
              f"{words!r}, {figures_shown[1].get_attribute('data-state')}")

        # The player's bar on a tune of 20 s: pause, and seeks by the slider,
        # the picture and the keys.
        case = "the player"
        choose(driver, downloads, archive([(b"GMID", b"LONGER", smf(melody(0, list(range(40, 80)))))]))
        settled(driver, case)
        check_player(case, driver, driver.find_element(By.CSS_SELECTOR, "#tracks button.play"), 20.0)
        check_seeks_while_loading(case, driver, driver.find_element(By.CSS_SELECTOR, "#tracks button.play"), 20.0)
        case = "a long track's picture"
        long_keys = list(range(40, 80)) * 7
        # Beside it, a track of 37.5 s, whose picture is exactly as wide as
        # its view: a view with nothing more to show is no keyboard stop.
        choose(driver, downloads, archive([(b"GMID", b"LONG", smf(melody(0, long_keys))),
                                           (b"GMID", b"EDGE", smf(melody(0, list(range(40, 115)))))]))
        settled(driver, case)
        check_long_picture(case, driver, long_keys)
        edge = driver.find_elements(By.CSS_SELECTOR, "#tracks > li figure")[1]
        wait_for(case + ": the second picture", lambda: edge.get_attribute("data-state"), 60)
        view = driver.execute_script(
            "const scroller = arguments[0].querySelector('.scroller');"
            "return [arguments[0].querySelector('canvas').width, scroller.tabIndex, scroller.getAttribute('role')];",
            edge)
        check(f"{case}: a picture as wide as its view takes no focus and is named as no region that scrolls",
              view == [600, -1, None], str(view))
        case = "the loop rule"
        choose(driver, downloads, archive([(b"GMID", b"LOOPED", looped_tune())]))
        settled(driver, case)
        check_loops(case, driver, driver.find_element(By.CSS_SELECTOR, "#tracks button.play"))
        check_wav(case + ", saved as sound", driver, downloads, driver.find_element(By.CSS_SELECTOR, "#tracks > li"), 14.0,
                  looped_after=4.0)
        os.remove(Path(downloads) / "LOOPED.WAV")
        check_speed("the speed", driver, downloads, driver.find_element(By.CSS_SELECTOR, "#tracks > li"))
        case = "the mixer"
        choose(driver, downloads, archive([(b"GMID", b"TWO", two_channels()), (b"GMID", b"STRUCK", struck_again())]))
        settled(driver, case)
        item, struck = driver.find_elements(By.CSS_SELECTOR, "#tracks > li")
        wait_for(case + ": the picture", lambda: item.find_element(By.CSS_SELECTOR, "figure").get_attribute("data-state"))
        check_mixer(case, driver, downloads, item)
        check_speed_while_starting("the speed set as a track starts", driver, item)
        check_live_transposition("transposed as it plays", driver, struck)
        case = "a track of 1 s"
        choose(driver, downloads, archive([(b"GMID", b"SHORT", one_second_note())]))
        settled(driver, case)
        check_one_second_track(case, driver)
        case = "a track's summary"
        described, lines = described_tune()
        choose(driver, downloads, archive([(b"GMID", b"ABOUT", described)]))
        settled(driver, case)
        figure = driver.find_element(By.CSS_SELECTOR, "#tracks > li figure")
        wait_for(case + ": the picture", lambda: figure.get_attribute("data-state"))
        about = driver.execute_script(
            "return [...arguments[0].querySelectorAll('.about dt')].map((term) => [term.textContent,"
            " term.nextElementSibling.textContent]);", figure)
        check(f"{case}: what it holds, said beside its picture", about == lines, f"{about}")
        # Saving as sound cancelled, and refused for a track longer than a
        # render may be (one delta of 120 beats of 16.8 s: 33.6 minutes).
        case = "saving as sound"
        choose(driver, downloads, archive([(b"GMID", b"LONGER", smf(melody(0, list(range(40, 80))))),
                                           (b"GMID", b"SLOW", smf(b"\0\xff\x51\x03\xff\xff\xff\0\x90\x3c\x40"
                                                                   b"\xda\x00\x80\x3c\x40\0\xff\x2f\0"))]))
        settled(driver, case)
        items = driver.find_elements(By.CSS_SELECTOR, "#tracks > li")
        press(driver, items[0].find_element(By.CSS_SELECTOR, "button.save-sound"))
        items[0].find_element(By.CSS_SELECTOR, ".sound-save button").click()
        place = items[0].find_element(By.CSS_SELECTOR, ".sound-save")
        time.sleep(1)
        check(f"{case}: cancelled, said so, and no file offered", place.get_attribute("data-state") == "cancelled" and
              place.text == "Saving LONGER.WAV as sound was cancelled." and
              not place.find_elements(By.CSS_SELECTOR, "a[download]"), place.text)
        state, words = save_as_sound(driver, items[1])
        check(f"{case}: a track longer than 30 minutes is refused in words", state == "failed" and words.startswith(
              "This track could not be saved as sound: it plays for 33.6 minutes, and the page saves up to 30 "
              "minutes of sound."), f"{state}: {words}")

        # Two archives one after the other: the second run starts afresh.
        state, files, report_link, screen = page_run(driver, downloads, sample, "the sample again, after the others",
                                                     report_link)
        compare("the sample again, after the others", sample, state, files, screen)

        # An archive changed after the run: saving a track says so instead of
        # saving a broken file, and the page offers to choose it again.
        case = "an archive changed after the run"
        chosen = choose(driver, downloads, sample)
        settled(driver, case)
        chosen.write_bytes(sample + b"changed")
        driver.find_element(By.CSS_SELECTOR, "#tracks a[download]").click()
        stale = driver.find_element(By.ID, "stale")
        try:
            wait_for(case + ": the change said", stale.is_displayed, 20)
            check(f"{case}: the change is said, with a way to choose the archive again",
                  "changed" in stale.text and driver.find_element(By.ID, "again").is_displayed(), stale.text)
        except TimeoutError:
            check(f"{case}: the change is said", False, driver.find_element(By.ID, "results").text[:300])
        time.sleep(1)
        check(f"{case}: nothing is saved from the changed archive", os.listdir(downloads) == [], str(os.listdir(downloads)))
        state, files, report_link, screen = page_run(driver, downloads, sample + b"changed", case + ", chosen again")
        compare(case + ", chosen again", sample + b"changed", state, files, screen)

        # A failure in the worker reaches the page in words beside what it
        # concerns, at each of its stages, with what was thrown kept apart: the
        # program refused at its start, its engine trapping, the report's
        # drawing refused, and the archive no longer readable while the zip is
        # made (as when the file changes under the run).
        unknown = "something failed that the page does not know (the details say what)"
        for case, script, where, words, detail in (
                ("a failure as the worker starts the program",
                 "createOrvantisExtract = () => Promise.reject(new Error('a start refused by the test'));", "outcome",
                 "The extractor failed before the run ended: " + unknown + ".", "a start refused by the test"),
                ("the program's engine trapping",
                 "{ const create = createOrvantisExtract; createOrvantisExtract = async (options) => {"
                 " const program = await create(options);"
                 " program.callMain = () => { throw new WebAssembly.RuntimeError('unreachable'); }; return program; }; }",
                 "outcome", "The extractor stopped without finishing: the extractor's program stopped on an internal "
                 "fault.", "RuntimeError: unreachable"),
                ("a failure while the report is drawn",
                 "{ const create = createOrvantisExtract; let runs = 0; createOrvantisExtract = async (options) => {"
                 " const program = await create(options); if (++runs === 2) program._orvantis_draw_on_screen = () => {"
                 " throw new Error('a drawing refused by the test'); }; return program; }; }", "drawing",
                 "The report could not be drawn as the text screen shows it (shown here are the program's own "
                 "bytes): " + unknown + ".", "a drawing refused by the test"),
                ("the archive unreadable while the zip is made",
                 "{ const post = self.postMessage.bind(self); let zipping = false;"
                 " self.postMessage = (message, transfer) => { post(message, transfer);"
                 " if (message.kind === 'screen') zipping = true; };"
                 " const refused = () => new DOMException('A requested file or directory could not be found at the time"
                 " an operation was processed.', 'NotFoundError');"
                 " const stream = Blob.prototype.stream; Blob.prototype.stream = function () { if (!zipping) return"
                 " stream.call(this); return new ReadableStream({ type: 'bytes', start(c) { c.error(refused()); } }); };"
                 " const read = Blob.prototype.arrayBuffer; Blob.prototype.arrayBuffer = function () {"
                 " return zipping ? Promise.reject(refused()) : read.call(this); }; }",
                 "zip-state", "The zip of every track could not be made: the archive can no longer be read (it has "
                 "changed, moved or been removed on this device).", "NotFoundError: A requested file"),
                # A failure of no stage of its own is said beside what the
                # run is doing: here the zip.
                ("a message the page does not know while the zip is made",
                 "{ const post = self.postMessage.bind(self);"
                 " self.postMessage = (message, transfer) => { post(message, transfer);"
                 " if (message.kind === 'screen') post({ kind: 'nonsense' }); }; }",
                 "zip-state", "The zip of every track could not be made: " + unknown + ".",
                 "a message of no known kind (nonsense)")):
            driver.get(url)
            driver.execute_script("self.orvantisEngine.worker = arguments[0] + '\\n' + self.orvantisEngine.worker;",
                                  script)
            choose(driver, downloads, sample)
            line = driver.find_element(By.ID, where)
            said = lambda: driver.execute_script(
                "const words = arguments[0].querySelector('.words'); const pre = arguments[0].querySelector('details pre');"
                "return [words ? words.textContent : '', pre ? pre.textContent : ''];", line)
            try:
                wait_for(case, lambda: said()[0] != "", 30)
                got = said()
                check(f"{case}: said in words beside what it concerns, in the error colour, with what was thrown kept",
                      got[0] == words and got[1].startswith(detail) and
                      line.value_of_css_property("color") == ERROR_COLOUR,
                      f"{got} against {[words, detail]}, {line.value_of_css_property('color')}")
            except TimeoutError:
                check(f"{case}: said in words", False, line.text)
            check(f"{case}: the page is no longer busy", not driver.find_element(By.ID, "busy").is_displayed())
            # (The archive is looked at after the failure: it has not changed.)
            time.sleep(0.3)
            check(f"{case}: the archive, unchanged, is not said to have changed",
                  not driver.find_element(By.ID, "stale").is_displayed())
            if where != "outcome":
                check(f"{case}: the run's own words stay", driver.find_element(By.ID, "outcome").text ==
                      outcome_words(0, b"", native_run(sample)[2]))
        check("the browser's WebAssembly SIMD is used where it has it",
              driver.execute_script("return document.documentElement.dataset.engine;") == "with SIMD")

        # The pictures' worker failing: each picture says so, and the tracks
        # are offered all the same.
        case = "a failure of the pictures' worker"
        driver.get(url)
        driver.execute_script("self.orvantisPictureWorker = 'throw new Error(\"a picture refused by the test\")';")
        choose(driver, downloads, sample)
        settled(driver, case)
        captions = lambda: driver.execute_script(
            "return [...document.querySelectorAll('#tracks figcaption')].map((caption) => [(caption.querySelector("
            "'.words') || caption).textContent, (caption.querySelector('details pre') || caption).textContent]);")
        try:
            wait_for(case, lambda: captions() and all(words.startswith("The picture could not be drawn: ")
                                                      for words, _ in captions()), 20)
            check(f"{case}: every picture says so, the track can still be saved, what was thrown kept",
                  all(words.endswith("can still be saved as it is.") and "a picture refused by the test" in detail
                      and "a picture refused by the test" not in words for words, detail in captions()),
                  str(captions()[:2]))
        except TimeoutError:
            check(f"{case}: every picture says so", False, str(captions()[:2]))
        check(f"{case}: the tracks are offered all the same",
              len(driver.find_elements(By.CSS_SELECTOR, "#tracks a[download]")) == len(native_run(sample)[2]))
        # Without its picture's channels, a track's mixer offers all 16, the
        # tenth named the drums'.
        press(driver, driver.find_element(By.CSS_SELECTOR, "#tracks button.play"))
        rows = [(row.get_attribute("data-channel"),
                 row.find_element(By.CSS_SELECTOR, ".instrument").get_attribute("textContent").split(":")[0])
                for row in driver.find_elements(By.CSS_SELECTOR, "#mixer-channels li")]
        expected_rows = [(str(channel), f"Channel {channel + 1}" + (" (drums)" if channel == 9 else ""))
                         for channel in range(16)]
        check(f"{case}: the mixer offers every channel of a track without its picture, the tenth the drums'",
              rows == expected_rows, str(rows))
        driver.find_element(By.ID, "stop").click()

        # A browser without WebAssembly's SIMD: the program built without it
        # gives the same report and tracks.
        without = driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument",
                                          {"source": "WebAssembly.validate = () => false;"})
        driver.get(url)
        for case, archive_bytes in cases[:1] + [case for case in cases if case[0] == "40 MiB in three tracks"]:
            case = f"{case}, in a browser without WebAssembly's SIMD"
            state, files, _, screen = page_run(driver, downloads, archive_bytes, case)
            compare(case, archive_bytes, state, files, screen)
        engine = driver.execute_script("return document.documentElement.dataset.engine;")
        check("a browser without WebAssembly's SIMD runs the program built without it", engine == "without SIMD",
              str(engine))
        driver.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument", without)

        expected = {"/index.html", "/style.css", "/engine.js", "/page.js", "/picture.js", "/synth.js", "/bank.js"}
        check("the page asks for its own files only", set(Requests.seen) <= expected, str(Requests.seen))
        names = page_globals(driver)
        check("after a run and a play, the page's scripts give the global scope no name but the data scripts'",
              names <= DATA_NAMES, str(sorted(names - DATA_NAMES)))
        check("served over HTTP, the sound bank was loaded by the synthesizer's worker, never held by the page",
              "/bank.js" in Requests.seen and "orvantisBank" not in names, f"{sorted(names)}, {sorted(Requests.seen)}")
        for worker, names in sorted(worker_globals(driver).items()):
            check(f"the {worker} worker's script gives its worker's scope no global name", names == [], str(names))
        for entry in driver.get_log("browser"):
            check("no error in the browser's console", entry["level"] != "SEVERE", entry["message"])

        # The page saved and opened as a local file.
        local = work / "saved page"
        shutil.copytree(SITE, local)
        driver.get(local.joinpath("index.html").as_uri())
        state, files, _, screen = page_run(driver, downloads, sample, "opened as a local file")
        compare("opened as a local file", sample, state, files, screen)
        check_playing("opened as a local file", driver, check_pictures("opened as a local file", driver,
                                                                       native_run(sample)[2]), "INTRO.MID")
    finally:
        driver.quit()
        server.shutdown()
    shutil.rmtree(work, ignore_errors=True)
    if failures:
        print(f"page test: {len(failures)} checks failed")
        sys.exit(1)
    print("page test: every check passed")


if __name__ == "__main__":
    main()
