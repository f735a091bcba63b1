#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# SPDX-FileCopyrightText: 2026 librecordedtour developers

# The fixture of the comma-locale cases (test_cgi_locale): a locale with a
# decimal comma, generated once per run with localedef into DIR of the build
# tree, where the cases find it through LOCPATH. No locale of the host is
# needed or touched. A locale that DIR already holds and that loads with its
# comma is kept.
#
#   comma_locale.sh DIR
set -uo pipefail
dir=$1
# German: decimal comma, and a point to group thousands.
name=de_DE.UTF-8
decimal_point() { LOCPATH=$dir LC_ALL=$name locale decimal_point 2>&1; }

if [ "$(decimal_point)" = "," ]; then
  echo "locale $name in $dir, with a decimal comma"
  exit 0
fi
# --no-archive writes the locale's files into a directory of its own, never
# into the host's archive. Generated beside DIR and then moved, so that a run
# stopped half-way leaves no half-made locale at DIR.
rm -rf "$dir.new" && mkdir -p "$dir.new" || exit 1
why=$(localedef --no-archive -i de_DE -f UTF-8 "$dir.new/$name" 2>&1)
rm -rf "$dir" && mv "$dir.new" "$dir" || exit 1
got=$(decimal_point)
if [ "$got" != "," ]; then
  echo "FAIL: no locale $name could be generated into $dir (the package locales holds" \
    "its sources; scripts/setup.sh installs it): localedef said: ${why:-nothing};" \
    "locale decimal_point gave: $got"
  exit 1
fi
echo "generated locale $name into $dir, with a decimal comma"
