#!/usr/bin/python3
"""page_test.py SITE NATIVE_PROGRAM SAMPLE_MAKER: the web page in Debian's
Chromium, headless, driven as a user drives it.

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
local file. The page must make no request but
for its own files.
"""
import functools
import http.server
import io
import os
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
from selenium.webdriver.common.by import By

SITE, NATIVE, SAMPLE_MAKER = (Path(argument).resolve() for argument in sys.argv[1:4])
failures = []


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

    def log_message(self, *arguments):
        Requests.seen.append(self.path)


def start_server():
    handler = functools.partial(Requests, directory=str(SITE))
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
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
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)


def wait_for(what, condition, seconds=120):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.05)
    raise TimeoutError(what)


def saved(downloads, names):
    """The files that Chromium saved under `names`, once all are complete."""
    def complete():
        present = set(os.listdir(downloads))
        return all(name in present for name in names) and not any(n.endswith(".crdownload") for n in present)
    try:
        wait_for("the downloads " + ", ".join(names), complete, 60)
    except TimeoutError:
        raise TimeoutError(f"the downloads {names}: saved only {sorted(os.listdir(downloads))}") from None
    return {name: (Path(downloads) / name).read_bytes() for name in names}


def check(what, condition, detail=""):
    print(("ok: " if condition else "FAILED: ") + what + (f" ({detail})" if detail and not condition else ""))
    if not condition:
        failures.append(what)


def page_run(driver, downloads, archive_bytes, case, previous_report_link=None):
    """Chooses the archive in the page and saves every result link."""
    for entry in os.listdir(downloads):
        os.remove(Path(downloads) / entry)
    chosen = Path(downloads).parent / "chosen" / "a chosen archive.bin"
    chosen.parent.mkdir(exist_ok=True)
    chosen.write_bytes(archive_bytes)
    driver.find_element(By.CSS_SELECTOR, "input[type=file]").send_keys(str(chosen))
    if previous_report_link is not None:
        def replaced():
            try:
                previous_report_link.get_attribute("download")
                return False
            except StaleElementReferenceException:
                return True
        wait_for(case + ": the report link replaced", replaced)
    state = wait_for(case + ": the run's end",
                     lambda: (lambda text: text if text.startswith("Exit status") else None)(
                         driver.find_element(By.ID, "state").text))
    screen = driver.find_element(By.ID, "screen")
    wait_for(case + ": the report drawn as the text screen shows it", lambda: screen.get_attribute("data-drawn") == "yes")
    links = driver.find_elements(By.CSS_SELECTOR, "a[download]")
    names = [link.get_attribute("download") for link in links]
    # One link after the other, each saved before the next is clicked.
    for link, name in zip(links, names):
        link.click()
        saved(downloads, [name])
    files = saved(downloads, names)
    report_link = next(link for link in links if link.get_attribute("download").endswith(".txt"))
    files["links"] = names
    return state, files, report_link, screen.get_attribute("textContent")


def compare(case, archive_bytes, state, files):
    report, status, tracks = native_run(archive_bytes)
    names = files.pop("links")
    check(f"{case}: the tracks' links are named as the native program's tracks",
          sorted(name for name in names if name.endswith(".MID")) == sorted(tracks), f"{names}")
    reports = [name for name in files if name.endswith(".txt")]
    zips = [name for name in files if name.endswith(".zip")]
    page_tracks = {name: data for name, data in files.items() if name.endswith(".MID")}
    check(f"{case}: one report link and one zip link", len(reports) == 1 and len(zips) == 1, str(sorted(files)))
    check(f"{case}: exit status {status} in words", state.startswith(f"Exit status {status}."), state)
    if reports:
        check(f"{case}: the report's bytes are the native program's", files[reports[0]] == report,
              repr(files[reports[0]][-200:]) + " against " + repr(report[-200:]))
    check(f"{case}: the tracks and their names are the native program's", page_tracks == tracks,
          f"{sorted(page_tracks)} against {sorted(tracks)}")
    if zips:
        with zipfile.ZipFile(io.BytesIO(files[zips[0]])) as bundle:
            zipped = {entry.filename: bundle.read(entry) for entry in bundle.infolist()}
        check(f"{case}: the zip holds the same tracks", zipped == tracks, f"{sorted(zipped)}")
    return report


def main():
    work = Path(tempfile.mkdtemp(prefix="orvantis-page-"))
    downloads = work / "downloads"
    downloads.mkdir()
    server = start_server()
    driver = start_browser(downloads)
    try:
        subprocess.run([str(SAMPLE_MAKER), str(work / "sample")], check=True, stdout=subprocess.DEVNULL)
        sample = (work / "sample" / "ORVANTIS.LFD").read_bytes()
        filler = bytes(range(256)).replace(b"M", b"m") * (6 * 4096)  # 6 MiB without "M"
        cases = [
            ("the sample archive", sample),
            ("names with NUL and high bytes", archive([(b"GMID", b"AB", b"MThd-ab"),
                                                       (b"GMID", b"\x80\x81\xe9", b"MThd-high"),
                                                       (b"TEXT", b"\xffWORDS", b"x"),
                                                       (b"GMID", b"Z\xe1\x00\x00\x00", b"MThd-z")])),
            ("a bad signature", archive([(b"GMID", b"ONE", b"MThd1")], signature=b"RMAPresourcX")),
            ("a wrong directory length", archive([(b"GMID", b"ONE", b"MThd1")], directory_length=256)),
            ("a run-time error after a track", archive([(b"GMID", b"ONE", b"MThd1"), (b"GMID", b"A*B", b"MThd2")])),
            ("several MiB searched", archive([(b"GMID", b"FAR", filler + b"MThd-far"),
                                              (b"GMID", b"TAIL", b"xx", 3 << 20)])),
        ] + generated(24)
        url = f"http://127.0.0.1:{server.server_port}/index.html"
        driver.get(url)
        screens = {}
        report_link = None
        for case, archive_bytes in cases:
            state, files, report_link, screens[case] = page_run(driver, downloads, archive_bytes, case, report_link)
            compare(case, archive_bytes, state, files)
        # On the screen a NUL of a name is an empty cell, and every byte its
        # code page 437 glyph; the stream leaves the NUL out.
        # (A row's trailing blanks are cells like any other: the page leaves them out.)
        for case, line in (("the sample archive", "Processing entry 2 : GMIDINTRO     Length: 92\n"),
                           ("names with NUL and high bytes", "Processing entry 1 : GMIDAB        Length: 7\n"),
                           ("names with NUL and high bytes", "Processing entry 2 : GMID\u00c7\u00fc\u0398       Length: 9\n"),
                           ("names with NUL and high bytes", "Entry 3 not a GMID file; skipping.\n")):
            check(f"{case}: the report drawn as the text screen shows it: {line.strip()}", line in screens[case],
                  screens[case][:400])
        # Two archives one after the other: the second run starts afresh.
        state, files, report_link, _ = page_run(driver, downloads, sample, "the sample again, after the others",
                                                report_link)
        compare("the sample again, after the others", sample, state, files)
        expected = {"/index.html", "/style.css", "/fflate.js", "/engine.js", "/page.js"}
        check("the page asks for its own files only", set(Requests.seen) <= expected, str(Requests.seen))
        for entry in driver.get_log("browser"):
            check("no error in the browser's console", entry["level"] != "SEVERE", entry["message"])

        # The page saved and opened as a local file.
        local = work / "saved page"
        shutil.copytree(SITE, local)
        driver.get(local.joinpath("index.html").as_uri())
        state, files, _, _ = page_run(driver, downloads, sample, "opened as a local file")
        compare("opened as a local file", sample, state, files)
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
