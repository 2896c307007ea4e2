#!/usr/bin/env python3
"""ctrl_c_at_prompt.py WINE PROGRAM SAMPLE_MAKER: the end prompt, with a
Ctrl-C typed on the terminal itself. Runs the program under Wine on a
pseudo-terminal of 80 x 25 cells (Wine's console is then the terminal's, and
the program's own), in a folder where a run-time error ends the run (a folder
under the first track's name); once "Hit any key to return to system" shows,
types on the terminal, as a person at it would, a letter, then in a second
run the byte of Ctrl-C. A third run is given two arguments, which it refuses
before any run begins, and is typed Ctrl-C at its refusal's prompt. Each
wait must end with the error's status, 2, within ten seconds."""
import fcntl
import os
import pty
import select
import shutil
import struct
import subprocess
import sys
import tempfile
import termios
import time

wine = sys.argv[1]
program, sample_maker = (os.path.abspath(path) for path in sys.argv[2:4])
folder = tempfile.mkdtemp(prefix="orvantis-ctrl-c-")


def read_until(pid, terminal, received, deadline, wanted=None):
    """Reads the terminal until `wanted` arrives (True), the program ends
    (its exit status) or the deadline passes (None)."""
    while time.monotonic() < deadline:
        ready, _, _ = select.select([terminal], [], [], 0.1)
        if ready:
            try:
                received.extend(os.read(terminal, 65536))
            except OSError:
                pass
        if wanted is not None and wanted in received:
            return True
        ended, code = os.waitpid(pid, os.WNOHANG)
        if ended:
            return os.waitstatus_to_exitcode(code)
    return None


try:
    subprocess.run([wine, sample_maker, "."], cwd=folder, check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    os.mkdir(os.path.join(folder, "INTRO.MID"))  # no track can be written there: error 75
    for name, arguments, key in (("a letter", [], b"x"), ("Ctrl-C", [], b"\x03"),
                                 ("Ctrl-C at a refusal's prompt", ["one", "two"], b"\x03")):
        pid, terminal = pty.fork()
        if pid == 0:
            os.chdir(folder)
            fcntl.ioctl(sys.stdout.fileno(), termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
            os.execvp(wine, [wine, program] + arguments)
        received = bytearray()
        if read_until(pid, terminal, received, time.monotonic() + 60, b"Hit any key to return to system") is not True:
            print("ctrl-c at prompt: no end prompt; the terminal showed:\n" + received.decode("latin-1"))
            sys.exit(1)
        time.sleep(0.6)  # a key counts from a quarter of a second after the prompt
        os.write(terminal, key)
        status = read_until(pid, terminal, received, time.monotonic() + 10)
        os.close(terminal)
        if status is None:
            os.kill(pid, 9)
            os.waitpid(pid, 0)
            print("ctrl-c at prompt: %s typed on the terminal did not end the wait" % name)
            sys.exit(1)
        if status != 2:
            print("ctrl-c at prompt: after %s the run ended with status %d, not 2" % (name, status))
            sys.exit(1)
        print("ctrl-c at prompt: %s typed on the terminal ended the wait; status 2" % name)
finally:
    shutil.rmtree(folder, ignore_errors=True)
