#!/usr/bin/env python3
"""console_session.py COMMAND...: runs COMMAND on a pseudo-terminal of 80 x 25
cells that nobody types on, and prints what reached the terminal, without its
escape sequences. Under Wine, the pseudo-terminal is the program's console.
Exits with COMMAND's status."""
import fcntl
import os
import pty
import re
import struct
import sys
import termios

pid, terminal = pty.fork()
if pid == 0:
    fcntl.ioctl(sys.stdout.fileno(), termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    os.execvp(sys.argv[1], sys.argv[1:])
received = bytearray()
while True:
    try:
        data = os.read(terminal, 65536)
    except OSError:  # the last process on the terminal has ended
        break
    if not data:
        break
    received += data
_, status = os.waitpid(pid, 0)
# The console moves the cursor over blanks instead of writing them.
received = re.sub(rb"\x1b\[(\d*)C", lambda move: b" " * int(move.group(1) or 1), bytes(received))
sys.stdout.buffer.write(re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]", b"", received))
sys.exit(os.waitstatus_to_exitcode(status))
