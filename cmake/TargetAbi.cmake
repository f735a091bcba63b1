# SPDX-License-Identifier: LGPL-2.1-or-later
# SPDX-FileCopyrightText: 2026 librecordedtour developers

# The C library types whose width depends on the target, decided once for the
# library, its tests and its consumers.
#
# File offsets: 64 bits on every target. A 32-bit target gets
# -D_FILE_OFFSET_BITS=64, so open/fstat/lseek handle recording files of any
# size the same way as on a 64-bit target. No public declaration uses off_t,
# so callers are free to choose otherwise.
#
# time_t: the target platform's own width, because struct timespec is in the
# public interface (get_time, time_*, poll_status_cache) and the library must
# agree with its callers and with GLib. On Debian bookworm's armhf that is 32
# bits. TOUR_TIME64=ON selects 64-bit time_t on a 32-bit target
# (-D_TIME_BITS=64, glibc 2.34 or later) for a platform built that way
# throughout; the setting is then part of the interface and is handed to
# consumers in recordedtour.pc and in the CMake package.
option(TOUR_TIME64 "32-bit targets: 64-bit time_t (a platform built with _TIME_BITS=64 throughout)" OFF)

set(TOUR_ABI_DEFINITIONS "")
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  add_compile_definitions(_FILE_OFFSET_BITS=64)
  if(TOUR_TIME64)
    set(TOUR_ABI_DEFINITIONS _FILE_OFFSET_BITS=64 _TIME_BITS=64)
    add_compile_definitions(_TIME_BITS=64)
    set(TOUR_TIME_BITS 64)
  else()
    set(TOUR_TIME_BITS 32)
  endif()
else()
  set(TOUR_TIME_BITS 64)
endif()
message(STATUS "Target ABI: ${CMAKE_SIZEOF_VOID_P}-byte pointers, ${TOUR_TIME_BITS}-bit time_t, 64-bit off_t")

# For recordedtour.pc: " -D..." for each definition of the interface.
set(TOUR_PC_ABI_CFLAGS "")
foreach(d IN LISTS TOUR_ABI_DEFINITIONS)
  string(APPEND TOUR_PC_ABI_CFLAGS " -D${d}")
endforeach()
