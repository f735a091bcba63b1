#!/bin/sh
# SPDX-License-Identifier: LGPL-2.1-or-later
# SPDX-FileCopyrightText: 2026 librecordedtour developers

# The emulator of a cross build's tests: runs a target program under
# qemu-user, so that ctest and the tests can start target programs.
#
#   qemu-run.sh QEMU PROGRAM [ARGS...]
#
# The program sees this script as its argv[0] (qemu's -0), and the two names
# in TOUR_QEMU_RUN_QEMU and TOUR_QEMU_RUN_PROGRAM. A program that executes its
# own argv[0] again, as GoogleTest's "threadsafe" death tests do, so runs this
# script with only its arguments, and it starts the same program under the
# same emulator. Without it that exec would fail (ENOEXEC): the kernel cannot
# run an ARM program, and no binfmt_misc registration is relied upon.
case "${1##*/}" in
  qemu-*)
    qemu=$1 program=$2
    shift 2
    ;;
  *)
    if [ -z "${TOUR_QEMU_RUN_PROGRAM:-}" ]; then
      echo "usage: qemu-run.sh QEMU PROGRAM [ARGS...]" >&2
      exit 127
    fi
    qemu=$TOUR_QEMU_RUN_QEMU program=$TOUR_QEMU_RUN_PROGRAM
    ;;
esac
export TOUR_QEMU_RUN_QEMU="$qemu" TOUR_QEMU_RUN_PROGRAM="$program"
exec "$qemu" -0 "$0" "$program" "$@"
