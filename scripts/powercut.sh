#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# SPDX-FileCopyrightText: 2026 librecordedtour developers

# The block-level power-cut test, on a real kernel (docs/powercut.md): boots
# Debian's kernel under qemu (TCG) with an initramfs of busybox, the kernel's
# own modules, dmsetup, mkfs.ext4 and this build's tourctl, probe and replay;
# inside, the library's operations run on ext4 over dm-log-writes, and every
# crash state of the log is mounted and checked with the library.
#
#   scripts/powercut.sh [bounded|full] [BUILD_TREE]   (default: bounded build)
#   scripts/powercut.sh --unavailable [BUILD_TREE]    prints why the test
#       cannot run on this machine and exits 0; exits 1 when it can (it
#       fetches the kernel package into BUILD_TREE to know)
#
# bounded (the test command's step): 2 rounds, 4 partial subsets per cut;
# full: 8 rounds, 12 partial subsets per cut. A round runs the workload anew
# (its log differs with the timing) and replays it. POWERCUT_SEED (default 1)
# seeds the choice of subsets of the first round, each next round taking the
# next seed; POWERCUT_ROUNDS and POWERCUT_SUBSETS override the numbers, and
# POWERCUT_TIMEOUT the bound on the guest's run in seconds (bounded 1800,
# full 7200; a guest still running then fails the test).
# The kernel package is fetched with apt-get download and unpacked, never
# installed; it, the initramfs, the disks and the console log (console.log)
# are in BUILD_TREE/powercut/ (BUILD_TREE must build the tests). Exit
# status: 0 pass, 1 an acknowledged operation lost or torn (the table says
# which), 77 the test cannot run here (the reason printed).
set -euo pipefail
cd "$(dirname "$0")/.."

# Why the test cannot run here, or nothing.
unavailable() {
  [ "$(uname -m)" = x86_64 ] || { echo "the guest kernel is Debian's amd64 one, and this is $(uname -m)"; return; }
  command -v qemu-system-x86_64 >/dev/null || { echo "qemu-system-x86_64 is not installed (package qemu-system-x86)"; return; }
  local tool
  for tool in /bin/busybox:busybox-static /usr/sbin/dmsetup:dmsetup /usr/sbin/mke2fs:e2fsprogs \
    /usr/bin/objcopy:binutils; do
    [ -x "${tool%%:*}" ] || { echo "${tool%%:*} is missing (package ${tool#*:})"; return; }
  done
  # The guest has no C library of its own for busybox: it must be the static one.
  dpkg-query -W -f='${Status}' busybox-static 2>/dev/null | grep -q 'install ok installed' \
    || { echo "/bin/busybox is not the static one (package busybox-static)"; return; }
  command -v apt-get >/dev/null || { echo "apt-get is missing to fetch the kernel package"; return; }
}

# The kernel: the package linux-image-amd64 depends on, unpacked (apt's
# lists are brought up to date once when they name no package that can be
# downloaded).
kernel_package() {
  apt-cache depends linux-image-amd64 2>/dev/null \
    | sed -n 's/^ *Depends: \(linux-image-[0-9].*\)$/\1/p' | head -1
}
download_kernel() {
  package=$(kernel_package)
  [ -n "$package" ] || return 1
  [ -f "$work/kernel/$package.unpacked" ] && return 0
  rm -rf "$work/kernel"
  mkdir -p "$work/kernel"
  (cd "$work/kernel" && apt-get download "$package" >/dev/null 2>&1) || return 1
  dpkg-deb -x "$work/kernel"/"$package"_*.deb "$work/kernel/root"
  touch "$work/kernel/$package.unpacked"
}
fetch_kernel() {
  local package
  if ! download_kernel; then
    [ "$(id -u)" -eq 0 ] || return 1
    apt-get update -q >/dev/null 2>&1 || true
    download_kernel || return 1
  fi
  kernel_version=${package#linux-image-}
  vmlinuz=$work/kernel/root/boot/vmlinuz-$kernel_version
  modules=$work/kernel/root/lib/modules/$kernel_version
  [ -f "$vmlinuz" ] && [ -d "$modules" ]
}
if [ "${1:-}" = --unavailable ]; then
  build=${2:-build}
  work=$build/powercut
  reason=$(unavailable)
  if [ -z "$reason" ] && ! fetch_kernel; then
    reason="the kernel package linux-image-amd64 cannot be downloaded (apt-get download)"
  fi
  [ -n "$reason" ] && { echo "$reason"; exit 0; }
  exit 1
fi

mode=${1:-bounded}
build=${2:-build}
case $mode in
  bounded) rounds=${POWERCUT_ROUNDS:-2} subsets=${POWERCUT_SUBSETS:-4} limit=1800 ;;
  full) rounds=${POWERCUT_ROUNDS:-8} subsets=${POWERCUT_SUBSETS:-12} limit=7200 ;;
  *) echo "usage: $0 [bounded|full] [BUILD_TREE] | --unavailable" >&2; exit 2 ;;
esac
seed=${POWERCUT_SEED:-1}
reason=$(unavailable)
if [ -n "$reason" ]; then
  echo "powercut: skipped: $reason"
  exit 77
fi

work=$build/powercut
mkdir -p "$work"
work=$(cd "$work" && pwd)

# The programs of the build tree (configured and built here if need be; the
# output in build.log, printed when the build fails).
if ! { [ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build"; } > "$work/build.log" 2>&1 \
  || ! cmake --build "$build" -j "${TOUR_TEST_JOBS:-$(nproc)}" \
    --target powercut_replay powercut_probe tourctl_sandboxed >> "$work/build.log" 2>&1; then
  cat "$work/build.log"
  echo "powercut: the build of the test's programs in $build failed"
  exit 1
fi

if ! fetch_kernel; then
  echo "powercut: skipped: the kernel package linux-image-amd64 cannot be downloaded (apt-get download)"
  exit 77
fi
echo "powercut: kernel $kernel_version, $mode run: $rounds rounds from seed $seed, $subsets partial subsets per cut"

# The initramfs.
root=$work/initramfs
rm -rf "$root"
mkdir -p "$root"/{bin,sbin,etc,proc,sys,dev,tmp,mnt,state,powercut/bin,powercut/modules}
cp /bin/busybox "$root/bin/busybox"

# A program and the shared libraries it loads, at their own paths.
copy_program() {
  local program=$1 into=$2 lib
  cp -L "$program" "$root$into"
  for lib in $(ldd "$program" | grep -o '/[^ ]*' | sort -u); do
    mkdir -p "$root$(dirname "$lib")"
    cp -L "$lib" "$root$lib"
  done
}
copy_program /usr/sbin/dmsetup /sbin/dmsetup
copy_program /usr/sbin/mke2fs /sbin/mkfs.ext4
cp /etc/mke2fs.conf "$root/etc/"
copy_program "$build/tests/tourctl/tourctl_sandboxed" /powercut/bin/tourctl
copy_program "$build/tests/powercut/powercut_probe" /powercut/bin/powercut_probe
copy_program "$build/tests/powercut/powercut_replay" /powercut/bin/powercut_replay
# The library opens the platform stand-ins by soname when it needs them.
for lib in "$build"/platform/lib*.so.1; do
  cp -L "$lib" "$root/powercut/bin/"
done

# The kernel's modules, each after those it depends on (read from its
# .modinfo section, as the package ships no modules.dep).
declare -A module_seen=()
module_order=()
module_file() {
  local name=$1
  find "$modules/kernel" -name "$name.ko*" -o -name "${name//_/-}.ko*" | head -1
}
add_module() {
  local name=${1//-/_} file dep
  [ -n "${module_seen[$name]:-}" ] && return 0
  module_seen[$name]=1
  file=$(module_file "$name")
  [ -n "$file" ] || { grep -q "/${name//_/-}.ko\|/$name.ko" "$modules/modules.builtin" && return 0; echo "powercut: no module $name" >&2; return 1; }
  case $file in
    *.ko.xz) busybox xz -dc "$file" > "$root/powercut/modules/$name.ko" ;;
    *.ko.zst) zstd -qdc "$file" > "$root/powercut/modules/$name.ko" ;;
    *) cp "$file" "$root/powercut/modules/$name.ko" ;;
  esac
  for dep in $(objcopy -O binary -j .modinfo "$root/powercut/modules/$name.ko" /dev/stdout \
      | tr '\0' '\n' | sed -n 's/^depends=//p' | tr ',' ' '); do
    add_module "$dep"
  done
  module_order+=("$name.ko")
}
for m in virtio_pci virtio_blk crc32c_generic crc16 mbcache jbd2 ext4 dm_mod dm_log_writes loop; do
  add_module "$m"
done
printf '%s\n' "${module_order[@]}" > "$root/powercut/modules.order"

install -m 0755 tests/powercut/guest/init.sh "$root/init"
cp tests/powercut/guest/run.sh "$root/powercut/run.sh"
printf 'ROUNDS=%s\nSEED=%s\nSUBSETS=%s\nexport LD_LIBRARY_PATH=/powercut/bin\n' "$rounds" "$seed" "$subsets" > "$root/powercut/config"
(cd "$root" && find . | LC_ALL=C sort | busybox cpio -o -H newc 2>/dev/null) > "$work/initramfs.cpio"

# The disks: the file system's (32 MiB) and the log's, fresh each run.
rm -f "$work/fs.img" "$work/log.img"
truncate -s 32M "$work/fs.img"
truncate -s 512M "$work/log.img"

echo "powercut: booting the guest (console in $work/console.log)"
start=$SECONDS
status=0
timeout "${POWERCUT_TIMEOUT:-$limit}" qemu-system-x86_64 -accel tcg -m 2048 -smp 2 -nographic -nic none -no-reboot \
  -kernel "$vmlinuz" -initrd "$work/initramfs.cpio" \
  -append "console=ttyS0 quiet loglevel=3 panic=-1 rdinit=/init" \
  -drive "file=$work/fs.img,if=virtio,format=raw,cache=unsafe" \
  -drive "file=$work/log.img,if=virtio,format=raw,cache=unsafe" \
  < /dev/null > "$work/console.log" 2>&1 || status=$?
console=$(tr -d '\r' < "$work/console.log")
grep -E '^powercut' <<< "$console" || true
echo "powercut: guest ran $((SECONDS - start)) s"
[ "$status" -eq 0 ] || { echo "powercut: qemu exited with status $status"; exit 1; }
# The rounds' tables, added up.
if [ "$rounds" -gt 1 ]; then
  echo
  echo "powercut: all $rounds rounds"
  grep -E '^powercut: \| [0-9]+ ' <<< "$console" | awk -F'|' '
    { key = $2; if (!(key in seen)) { seen[key] = 1; order[n++] = key }
      for (i = 3; i <= 8; i++) sum[key, i] += $i }
    END { print "powercut: | operation | states checked | found | lost | torn | states under way | torn under way |"
          print "powercut: |---|---|---|---|---|---|---|"
          for (k = 0; k < n; k++) { key = order[k]; line = "powercut: |" key
            for (i = 3; i <= 8; i++) line = line "| " sum[key, i] " "
            print line "|" } }'
  grep -E '^powercut: [0-9]+ states checked in' <<< "$console" | awk '
    { states += $2; failed += $8; unmounted += $10 }
    END { printf "powercut: %d states checked, %d failed, %d did not mount\n", states, failed, unmounted }'
fi
guest=$(sed -n 's/^powercut-exit: //p' <<< "$console" | tail -1)
[ "$guest" = 0 ] && grep -qx 'powercut-verdict: PASS' <<< "$console" && exit 0
echo "powercut: FAILED (see above and $work/console.log)"
exit 1
