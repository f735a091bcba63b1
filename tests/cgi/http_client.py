# SPDX-License-Identifier: LGPL-2.1-or-later
# SPDX-FileCopyrightText: 2026 librecordedtour developers

"""Reads one HTTP response with the standard library's client and says what
it understood, one "key value" line each.

  http_client.py tcp HOST PORT   sends a GET and reads the answer
  http_client.py fd N            reads an answer already waiting on fd N
"""
import http.client
import socket
import sys
import xml.etree.ElementTree as ET


def main():
    if sys.argv[1] == "tcp":
        conn = http.client.HTTPConnection(sys.argv[2], int(sys.argv[3]), timeout=10)
        conn.request("GET", "/tour/list")
        resp = conn.getresponse()
    else:
        sock = socket.socket(fileno=int(sys.argv[2]))
        sock.settimeout(10)
        resp = http.client.HTTPResponse(sock)
        resp.begin()
    body = resp.read()
    print("status", resp.status)
    print("reason", resp.reason)
    print("version", resp.version)
    print("content-type", resp.getheader("Content-Type"))
    print("content-length", resp.getheader("Content-Length"))
    print("body-bytes", len(body))
    root = ET.fromstring(body)
    print("root", root.tag)
    print("schema-version", root.get("SchemaVersion"))
    ns = "{" + root.tag[1:].split("}")[0] + "}"
    print("entries", len(root.findall(".//" + ns + "RecordingInformation")))
    names = [e.text or "" for e in root.iter(ns + "NiceName")]
    print("names", "|".join(names))


main()
