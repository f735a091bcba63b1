#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# SPDX-FileCopyrightText: 2026 librecordedtour developers

# Copies the project's source into DEST (which must exist): in a git
# checkout, the tracked files and the new ones that are not ignored; without
# git (a tarball, or a machine that has none), everything but the build
# directories. Build trees would otherwise count as sources: for the
# package build, and for reuse lint, which skips ignored files only through
# git.
set -euo pipefail
cd "$(dirname "$0")/.."
dest=$(realpath "$1")
if command -v git >/dev/null && git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z --cached --others --exclude-standard \
    | xargs -0 -I{} sh -c '[ -e "{}" ] && printf "%s\0" "{}"' \
    | tar -cf - --null -T - | tar -xf - -C "$dest"
else
  tar -cf - --exclude='./build*' --exclude='./obj-*' --exclude='./.git' . | tar -xf - -C "$dest"
fi
