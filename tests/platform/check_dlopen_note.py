#!/usr/bin/env python3
# SPDX-License-Identifier: LGPL-2.1-or-later
# SPDX-FileCopyrightText: 2026 librecordedtour developers

"""Reads the .note.dlopen section of a shared library back and checks it:
an allocated SHT_NOTE section holding one note of owner "FDO" and type
0x407c0c0a whose descriptor is a NUL-terminated JSON array of objects with
"soname" (an array of strings), "feature", "description" and "priority",
naming exactly the sonames given on the command line. With --list, prints
the sonames the note names, one a line, for a packaging check.

    check_dlopen_note.py LIBRARY SONAME...
    check_dlopen_note.py --list LIBRARY
"""
import json
import struct
import sys

SHT_NOTE = 7
SHF_ALLOC = 0x2
NOTE_TYPE = 0x407C0C0A


def sections(data):
    if data[:4] != b"\x7fELF":
        raise SystemExit("not an ELF file")
    is64 = data[4] == 2
    end = "<" if data[5] == 1 else ">"
    if is64:
        shoff, = struct.unpack_from(end + "Q", data, 0x28)
        shentsize, shnum, shstrndx = struct.unpack_from(end + "HHH", data, 0x3A)
        fmt = end + "IIQQQQIIQQ"
    else:
        shoff, = struct.unpack_from(end + "I", data, 0x20)
        shentsize, shnum, shstrndx = struct.unpack_from(end + "HHH", data, 0x2E)
        fmt = end + "IIIIIIIIII"
    headers = [struct.unpack_from(fmt, data, shoff + i * shentsize) for i in range(shnum)]
    strtab = headers[shstrndx]
    for h in headers:
        name_at = strtab[4] + h[0]
        name = data[name_at:data.index(b"\0", name_at)].decode()
        yield name, h[1], h[2], data[h[4]:h[4] + h[5]], end


def main():
    listing = sys.argv[1:2] == ["--list"]
    args = sys.argv[2:] if listing else sys.argv[1:]
    library, want = args[0], args[1:]
    with open(library, "rb") as f:
        data = f.read()
    found = [s for s in sections(data) if s[0] == ".note.dlopen"]
    if len(found) != 1:
        raise SystemExit(f"{library}: {len(found)} .note.dlopen sections")
    _, sh_type, flags, body, end = found[0]
    if sh_type != SHT_NOTE or not flags & SHF_ALLOC:
        raise SystemExit(f"type {sh_type}, flags {flags:#x}: not an allocated note")
    namesz, descsz, note_type = struct.unpack_from(end + "III", body, 0)
    owner = body[12:12 + namesz]
    desc_at = 12 + (namesz + 3) // 4 * 4
    desc = body[desc_at:desc_at + descsz]
    if owner != b"FDO\0" or note_type != NOTE_TYPE:
        raise SystemExit(f"owner {owner!r}, type {note_type:#x}")
    if not desc.endswith(b"\0") or b"\0" in desc[:-1]:
        raise SystemExit("the descriptor is not one NUL-terminated text")
    entries = json.loads(desc[:-1].decode())
    sonames = []
    for e in entries:
        if sorted(e) != ["description", "feature", "priority", "soname"]:
            raise SystemExit(f"keys {sorted(e)}")
        if not isinstance(e["soname"], list) or not all(isinstance(s, str) for s in e["soname"]):
            raise SystemExit(f"soname {e['soname']!r} is not an array of texts")
        if e["priority"] not in ("required", "recommended", "suggested"):
            raise SystemExit(f"priority {e['priority']!r}")
        sonames += e["soname"]
    if listing:
        print("\n".join(sonames))
        return
    if sorted(sonames) != sorted(want):
        raise SystemExit(f"sonames {sonames}, expected {want}")
    for e in entries:
        print(f"{'/'.join(e['soname'])}: {e['feature']} ({e['priority']}): {e['description']}")


if __name__ == "__main__":
    main()
