#!/usr/bin/env python3
# SPDX-License-Identifier: LGPL-2.1-or-later
# SPDX-FileCopyrightText: 2026 librecordedtour developers

"""A client of the tour daemon's socket, for the tests.

    daemon_client.py SOCKET TEXT [--close]

Sends TEXT (Python escapes decoded, so a line end is written \\n) and prints
each reply line until as many have come as TEXT holds line ends, or the
daemon closes. --close: closes at once after sending, reading nothing (a
client that goes away mid-command)."""
import socket
import sys

path, text = sys.argv[1], sys.argv[2].encode("latin-1").decode("unicode_escape").encode("latin-1")
s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
s.settimeout(10)
s.connect(path)
s.sendall(text)
if "--close" in sys.argv[3:]:
    s.close()
    sys.exit(0)
got = b""
while got.count(b"\n") < max(1, text.count(b"\n")):
    try:
        chunk = s.recv(4096)
    except ConnectionResetError:
        break
    if not chunk:
        break
    got += chunk
s.close()
sys.stdout.write(got.decode("utf-8", "replace"))
