#!/usr/bin/env bash
# Installs the build into a staging prefix and builds two consumers against
# it, one through pkg-config and one through find_package(RecordedTour), and
# runs them.
set -euo pipefail
build=$1 consumer_c=$2 consumer_cmake=$3
stage=$(mktemp -d "${TMPDIR:-/tmp}/tour-stage-XXXXXX")
trap 'rm -rf "$stage"' EXIT

cmake --install "$build" --prefix "$stage/usr" >/dev/null
libdir=$(dirname "$(find "$stage" -name 'librecordedtour.so.1' | head -n1)")
[ -e "$libdir/librecordedtour.so.1.0.0" ] || { echo "missing librecordedtour.so.1.0.0 in the install"; exit 1; }
bash "$(dirname "$0")/build_consumers.sh" "$stage" "$consumer_c" "$consumer_cmake" "$stage"
