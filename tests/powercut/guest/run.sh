#!/bin/sh
# SPDX-License-Identifier: LGPL-2.1-or-later
# SPDX-FileCopyrightText: 2026 librecordedtour developers

# The power-cut test inside its guest (init.sh starts it): an ext4 file system
# on a dm-log-writes device over the first disk, logging to the second; the
# workload of library operations, each followed by a mark in the log and a
# description of what the library then sees; then the replay of every crash
# state of the log, judged against those descriptions.
#
# /powercut/config sets ROUNDS (workloads, each replayed), SEED (of the
# first round; each next round's is one more) and SUBSETS (partial subsets
# per cut).
set -eu
. /powercut/config
export DM_DISABLE_UDEV=1
data=/dev/vda log=/dev/vdb
etc=/mnt/etc/recordedtour
export TOURCTL_SANDBOX_ETC_DIR=$etc TOURCTL_SANDBOX_TMP_DIR=/tmp/recordings \
  TOURCTL_SANDBOX_SEM=powercut-tour
mkdir -p /tmp/recordings /tmp/probe
versions=/tmp/versions

mark() { dmsetup message powercut 0 mark "$1"; }
describe() {
  echo "version $operations $1" >> "$versions"
  powercut_probe "$etc" /tmp/probe powercut-probe >> "$versions"
}
# op LABEL COMMAND...: one operation; once it has returned, its mark goes
# into the log and the library's view of the result into the versions file.
op() {
  label=$1
  shift
  "$@" > /tmp/op.out 2>&1 || { cat /tmp/op.out; echo "powercut: operation '$label' failed"; exit 1; }
  operations=$((operations + 1))
  mark "op$operations"
  describe "$label"
  echo "powercut: operation $operations: $label"
}

# may_leave PART VALUE: the last operation may leave PART as VALUE while it
# is under way (never once it has returned).
may_leave() { printf '~%s\t%s\n' "$1" "$2" >> "$versions"; }
# A recording stored under a number that had none: until the copy replaces
# it, the number holds the reservation (created, then sized in zeros).
new_recording() {
  may_leave "recording$1" empty
  may_leave "recording$1" "$(wc -c < "$2") bytes, all zeros"
}

sectors=$(blockdev --getsz $data)
bytes=$(blockdev --getsize64 $data)
head -c 300000 /dev/urandom > /tmp/recording-a
head -c 200000 /dev/urandom > /tmp/recording-b
head -c 150000 /dev/urandom > /tmp/recording-c

workload() {
  : > "$versions"
  operations=0
  dd if=/dev/zero of=$data bs=1M count=$((bytes / 1048576)) 2>/dev/null
  dmsetup create powercut --table "0 $sectors log-writes $data $log"
  # Default options, but everything that mkfs would leave for the kernel to
  # initialise in the background done now, so that the log holds the
  # workload.
  mkfs.ext4 -q -F -b 4096 -E nodiscard,lazy_itable_init=0,lazy_journal_init=0 /dev/mapper/powercut
  mount -t ext4 /dev/mapper/powercut /mnt
  grep ' /mnt ' /proc/mounts | sed 's/^/powercut: mounted: /'
  mkdir -p "$etc"
  sync
  describe "before the first operation"
  mark ready

  start=$(date +%s)
  op "generate on an empty directory (tourctl init)" tourctl init
  op "create a tour (tourctl create --name Harbour --camera 2)" tourctl create --name Harbour --camera 2
  op "set_param (tourctl set 0 camera 3)" tourctl set 0 camera 3
  op "create a second tour (tourctl create --name Pier)" tourctl create --name Pier
  op "store recording 0 (tourctl recording import 0)" tourctl recording import 0 /tmp/recording-a
  new_recording 0 /tmp/recording-a
  op "store over recording 0 (tourctl recording import 0)" tourctl recording import 0 /tmp/recording-b
  op "store recording 1 (tourctl recording import 1)" tourctl recording import 1 /tmp/recording-c
  new_recording 1 /tmp/recording-c
  op "delete a tour (tourctl delete 1)" tourctl delete 1
  op "remove recording 1 (tourctl recording rm 1)" tourctl recording rm 1
  op "set_param (tourctl set 0 loopdelay 90)" tourctl set 0 loopdelay 90
  op "remove recording 0 (tourctl recording rm 0)" tourctl recording rm 0
  op "set_param (tourctl set 0 name Quay)" tourctl set 0 name Quay
  op "generate over a catalogue (tourctl init --force)" tourctl init --force
  echo "powercut: workload of $operations operations in $(($(date +%s) - start)) s"
  umount /mnt
  dmsetup remove powercut
}

# Each round runs the workload anew (its timing, and so its log, differ) and
# replays it with a seed of its own.
verdict=PASS
round=1
while [ "$round" -le "$ROUNDS" ]; do
  seed=$((SEED + round - 1))
  echo "powercut: round $round of $ROUNDS, seed $seed"
  workload
  status=0
  powercut_replay --log $log --device-bytes "$bytes" --versions "$versions" \
    --image /tmp/state.img --mount /state --seed "$seed" --subsets "$SUBSETS" \
    -- /powercut/bin/powercut_probe /state/etc/recordedtour /tmp/probe powercut-probe || status=$?
  [ "$status" -eq 0 ] || verdict=FAIL
  [ "$status" -le 1 ] || { echo "powercut: the replay could not run (status $status)"; exit "$status"; }
  round=$((round + 1))
done
echo "powercut-verdict: $verdict"
[ "$verdict" = PASS ]
