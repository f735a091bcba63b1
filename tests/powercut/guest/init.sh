#!/bin/busybox sh
# SPDX-License-Identifier: LGPL-2.1-or-later
# SPDX-FileCopyrightText: 2026 librecordedtour developers

# /init of the power-cut test's guest (scripts/powercut.sh builds the
# initramfs): mounts the kernel's file systems, loads the modules that
# /powercut/modules lists in order, runs the test (run.sh) and powers off.
# Everything the test prints goes to the serial console, which the host
# reads; the last line is "powercut-exit: <status>".
/bin/busybox --install -s /bin
export PATH=/bin:/sbin:/powercut/bin
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
mkdir -p /dev/shm /tmp /mnt /state
mount -t tmpfs shm /dev/shm
mount -t tmpfs -o size=75% tmp /tmp
while read -r module; do
  insmod "/powercut/modules/$module" || echo "powercut: cannot load $module"
done < /powercut/modules.order
status=0
sh /powercut/run.sh || status=$?
echo "powercut-exit: $status"
sync
poweroff -f
