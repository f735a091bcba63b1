#!/usr/bin/env python3
# SPDX-License-Identifier: LGPL-2.1-or-later
# SPDX-FileCopyrightText: 2026 librecordedtour developers

"""The CGI's requests as a table, sent through lighttpd with http.client.

    cgi_requests.py <URL> <xmllint> <dev root> <the CGI> <syslog stand-in>

Every answer must be HTTP 200, text/xml, with a Content-Length that is its
body's and a body that xmllint reads; the table gives, for each query, the
element of success or the ErrorCode and ErrorDescription. Between the rows
the catalogue and the recordings are checked as the daemon leaves them.
What lighttpd itself refuses (control characters, a query too long for it)
and a CGI without its daemon are run on the CGI directly."""
import http.client
import os
import socket
import struct
import subprocess
import sys
import time
import urllib.parse

URL, XMLLINT, ROOT, CGI, SHIM = sys.argv[1:6]
HOST = urllib.parse.urlsplit(URL)
TOURCTL = os.environ["TOURCTL_FUNCTION"]
ETC = os.path.join(ROOT, "etc", "recordedtour")
failures = 0


def check(what, expected, actual):
    global failures
    if expected == actual:
        print(f"ok: {what}")
    else:
        print(f"FAIL: {what}: expected {expected!r}, got {actual!r}")
        failures += 1


def tourctl(*args):
    run = subprocess.run(["bash", "-c", TOURCTL + '\ntourctl "$@"', "tourctl", *args],
                         capture_output=True, text=True, timeout=30)
    return run.stdout.strip()


def xpath(body, expression):
    run = subprocess.run([XMLLINT, "--xpath", expression, "-"], input=body, capture_output=True,
                         timeout=30)
    text = run.stdout.decode("utf-8")
    return text[:-1] if text.endswith("\n") else text


def element(body, name):
    return xpath(body, f"string(//*[local-name()='{name}'])")


def get(query, what=None):
    """Sends one request; checks the envelope; gives the body."""
    what = what or query[:60]
    connection = http.client.HTTPConnection(HOST.hostname, HOST.port, timeout=30)
    connection.request("GET", "/cgi-bin/tour?" + query)
    response = connection.getresponse()
    body = response.read()
    connection.close()
    check(f"{what}: status", 200, response.status)
    check(f"{what}: Content-Type", "text/xml", response.getheader("Content-Type"))
    check(f"{what}: Content-Length is the body's", str(len(body)), response.getheader("Content-Length"))
    lint = subprocess.run([XMLLINT, "--noout", "-"], input=body, capture_output=True, timeout=30)
    check(f"{what}: well-formed", (0, b""), (lint.returncode, lint.stderr))
    check(f"{what}: schema version", "1.0", xpath(body, "string(/*/@SchemaVersion)"))
    return body


def answer(body):
    """'<Success element>' or 'error code|description'."""
    if xpath(body, "count(//*[local-name()='Error'])") == "1":
        return f"{element(body, 'ErrorCode')}|{element(body, 'ErrorDescription')}"
    return xpath(body, "local-name(//*[local-name()='Success']/*)")


def table(rows):
    for query, expected in rows:
        check(f"{query[:70]}: answer", expected, answer(get(query, query[:70])))


def q(**values):
    return urllib.parse.urlencode({"schemaversion": "1.0", **values})


HARBOUR = "Harbour <&\"'>"
BAD_ID = "-1|id must be the recording id of a tour"
BAD_NAME = "-1|name must be 1 to 31 bytes of text"

# A new tour, its name shown literally; one more; the list.
body = get(q(action="record", name=HARBOUR))
check("record: its id", "0", element(body, "RecordingId"))
body = get(q(action="record", name="Pier", camera="2"))
check("record: the next id", "1", element(body, "RecordingId"))
body = get(q(action="list"))
check("list: names as sent", [HARBOUR, "Pier"],
      [xpath(body, f"string((//*[local-name()='NiceName'])[{i}])") for i in (1, 2)])
check("list: the name escaped in the document", True, b"Harbour &lt;&amp;\"'>" in body)
check("list: camera", "2", xpath(body, "string((//*[local-name()='Camera'])[2])"))
body = get(q(action="position"))
check("position", ("1", "1200", "-350", "4000"),
      tuple(element(body, n) for n in ("Camera", "Pan", "Tilt", "Zoom")))

# Every action of the road, in an order that takes the daemon through its
# states, with what the catalogue and the recordings show between.
table([
    (q(action="rename", id="1", name="Quay 2"), "GeneralSuccess"),
    (q(action="recordstart", id="0"), "GeneralSuccess"),
    (q(action="recordstart", id="1"), "-1|another tour is being recorded"),
    (q(action="recordstart", id="0"), "-1|this tour is being recorded"),
    (q(action="delete", id="0"), "-1|this tour is being recorded"),
    (q(action="play", id="1"), "-1|another tour is being recorded"),
])
check("recording: status", "recording", tourctl("get", "0", "status"))
time.sleep(0.5)
body = get(q(action="recordstop"))
check("recordstop: the id stored", "0", element(body, "RecordingId"))
with open(os.path.join(ETC, "rectour0"), "rb") as f:
    data = f.read()
rows = {struct.unpack_from("=4i", data, i)[:3] for i in range(0, len(data), 16)}
check("recordstop: whole positions of the head", (0, {(1200, -350, 4000)}), (len(data) % 16, rows))
table([
    (q(action="recordstop"), "-1|no recording is under way"),
    (q(action="play", id="1"), "-1|the tour has no recording"),
    (q(action="play", id="0"), "GeneralSuccess"),
    (q(action="play", id="0"), "-1|this tour is playing"),
])
check("play: status", "playing", tourctl("get", "0", "status"))
table([
    (q(action="stop"), "GeneralSuccess"),
    (q(action="stop"), "GeneralSuccess"),
])
check("stop: status", "stopped", tourctl("get", "0", "status"))
check("rename: the name, a space stored so that it reads whole", "Quay\u00a02", tourctl("get", "1", "name"))

# Bad tour numbers, bad names, bad cameras, unknown actions, versions.
table([(q(action=a, id=i, name="X"), BAD_ID)
       for a in ("rename", "recordstart", "play", "delete")
       for i in ("", "-1", "+1", "01", "1x", " 1", "0x1", "2147483648", "99999999999", "1;ls")])
table([
    (q(action="play"), BAD_ID),
    (q(action="play", id="7"), "-1|no such tour"),
    (q(action="delete", id="2147483647"), "-1|no such tour"),
    (q(action="rename", id="7", name="X"), "-1|no such tour"),
    (q(action="record", name=""), BAD_NAME),
    (q(action="record", name="   "), BAD_NAME),
    (q(action="record", name="a" * 32), BAD_NAME),
    (q(action="record", name="\u00e9" * 16), BAD_NAME),
    (q(action="rename", id="1", name=""), BAD_NAME),
    (q(action="rename", id="1", name="a" * 32), BAD_NAME),
    (q(action="record", name="Bay", camera="0"), "-1|camera must be 1 to 11"),
    (q(action="record", name="Bay", camera="12"), "-1|camera must be 1 to 11"),
    (q(action="record", name="Bay", camera="1.5"), "-1|camera must be 1 to 11"),
    (q(action="position", camera="12"), "-1|camera must be 1 to 11"),
    (q(action="erase"), "-1|Unknown action"),
    (q(action="LIST"), "-1|Unknown action"),
    (q(action=""), "-1|Unknown action"),
    ("schemaversion=1.0", "-1|Unknown action"),
    ("action=list&schemaversion=1.0&%zz", "-1|Unknown action"),
    ("action=list&schemaversion=2.0", "-70|Unsupported schema version"),
    ("action=play&id=0", "-70|Unsupported schema version"),
    ("action=getschemaversions", "GetSchemaVersionsSuccess"),
    (q(action="list", filler="x" * 2100), "-1|The query is too long"),
])
listed = tourctl("list")
check("refused: still two tours (and tourctl's heading)", 3, len(listed.splitlines()))

# Names that a shell would act on reach no shell: stored as sent.
places = [os.path.dirname(CGI), ROOT, os.getcwd()]
for name in ("$(touch ran)", "`touch ran`;|&>ran"):
    body = get(q(action="record", name=name))
    check(f"record {name!r}: created", "RecordSuccess", answer(body))
body = get(q(action="list"))
check("shell names: stored and listed as sent", ["$(touch ran)", "`touch ran`;|&>ran"],
      [xpath(body, f"string((//*[local-name()='NiceName'])[{i}])") for i in (3, 4)])
check("shell names: nothing ran", [], [p for p in places if os.path.exists(os.path.join(p, "ran"))])
table([(q(action="delete", id=i), "GeneralSuccess") for i in ("2", "3", "0")])
check("delete: the recording goes with its tour", False, os.path.exists(os.path.join(ETC, "rectour0")))
table([(q(action="delete", id="0"), "-1|no such tour")])

# A query far beyond what the server takes: its own refusal, and it goes on.
connection = http.client.HTTPConnection(HOST.hostname, HOST.port, timeout=30)
connection.request("GET", "/cgi-bin/tour?" + q(action="list", filler="x" * 100000))
status = connection.getresponse().status
connection.close()
check("a huge query: refused by the server", True, 400 <= status < 500)
check("after it: the list", "ListSuccess", answer(get(q(action="list"))))

# Clients that go away: before the answer comes, and in the middle of the
# request; the server and the CGI go on, and nothing is logged.
log = os.path.join(ROOT, "web", "lighttpd.log")
before = os.path.getsize(log)
for request in (b"GET /cgi-bin/tour?" + q(action="list").encode() + b" HTTP/1.0\r\n\r\n",
                b"GET /cgi-bin/tour?action=li"):
    s = socket.create_connection((HOST.hostname, HOST.port), timeout=10)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    s.sendall(request)
    s.close()  # a reset, before any answer
time.sleep(0.5)
check("gone clients: the next request", "ListSuccess", answer(get(q(action="list"))))
with open(log, "rb") as f:
    f.seek(before)
    logged = [line for line in f.read().decode("utf-8", "replace").splitlines() if "syslog" in line]
check("gone clients: nothing logged", [], logged)


# What lighttpd refuses before the CGI runs, and a CGI without a daemon:
# the CGI itself, with the query in its environment.
def direct(query, socket_path=None):
    env = {"QUERY_STRING": query, "LD_PRELOAD": SHIM, "ASAN_OPTIONS": "verify_asan_link_order=0",
           "STATUSCACHE_SIM_DIR": os.environ["STATUSCACHE_SIM_DIR"],
           "TOUR_DAEMON_SOCKET": socket_path or os.path.join(ROOT, "web", "tour_daemon.sock")}
    run = subprocess.run([CGI], env=env, capture_output=True, timeout=30)
    head, _, body = run.stdout.partition(b"\r\n\r\n")
    check(f"direct {query[:50]!r}: exit status and header", (0, True),
          (run.returncode, head.startswith(b"HTTP/1.0 200 OK")))
    return answer(body)


for query in ("action=record&schemaversion=1.0&name=a%09b", "action=record&schemaversion=1.0&name=a%0Ab",
              "action=rename&schemaversion=1.0&id=1&name=%7F"):
    check(f"direct {query}", BAD_NAME, direct(query))
# A NUL, or bytes that are not UTF-8, make no form-encoded text: the query
# is not taken.
for query in ("action=record&schemaversion=1.0&name=a%00b", "action=play&schemaversion=1.0&id=1%00",
              "action=record&schemaversion=1.0&name=%FF%FE"):
    check(f"direct {query}", "-1|Unknown action", direct(query))
check("direct: a query of 100 kB", "-1|The query is too long", direct("action=list&" + "x" * 100000))
check("no daemon", "-1|The tour daemon does not answer",
      direct(q(action="recordstart", id="1"), os.path.join(ROOT, "no-such.sock")))
check("no daemon: the list still", "ListSuccess", direct(q(action="list"), os.path.join(ROOT, "no-such.sock")))

if failures:
    print(f"{failures} check(s) failed")
    sys.exit(1)
print("all checks passed")
