# SPDX-License-Identifier: LGPL-2.1-or-later
# SPDX-FileCopyrightText: 2026 librecordedtour developers

# Shared part of the cross toolchain files: Debian's cross compilers for
# TOUR_TARGET_TRIPLET and the target's libraries installed as multiarch
# packages (libglib2.0-dev:<arch>, libgtest-dev:<arch>, ...). Included by the
# per-target files beside it; `scripts/setup.sh --cross` installs what they use.
#
# Nothing of the build machine may reach a target build:
#   - compilers, pkg-config and the emulator are the target's own programs;
#   - pkg-config reads only the target's directory (PKG_CONFIG_LIBDIR, with
#     PKG_CONFIG_PATH cleared), so a host .pc file is never found;
#   - CMake searches lib/<triplet> for libraries and packages and ignores the
#     host's multiarch directories outright;
#   - installed files carry no RPATH (the build tree's RPATH is for the tests).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${TOUR_TARGET_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${TOUR_TARGET_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${TOUR_TARGET_TRIPLET})

# Programs (code generators, the shell) come from the host; libraries,
# headers and packages only from the target's multiarch directories.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
execute_process(COMMAND dpkg-architecture -qDEB_BUILD_MULTIARCH
  OUTPUT_VARIABLE _tour_host_multiarch OUTPUT_STRIP_TRAILING_WHITESPACE
  ERROR_QUIET)
if(_tour_host_multiarch AND NOT _tour_host_multiarch STREQUAL TOUR_TARGET_TRIPLET)
  list(APPEND CMAKE_IGNORE_PATH
    /usr/lib/${_tour_host_multiarch} /lib/${_tour_host_multiarch}
    /usr/lib/${_tour_host_multiarch}/cmake /usr/include/${_tour_host_multiarch})
endif()

# pkg-config: the target's wrapper where Debian provides one, and in any case
# only the target's .pc directory.
find_program(PKG_CONFIG_EXECUTABLE NAMES ${TOUR_TARGET_TRIPLET}-pkg-config pkg-config)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${TOUR_TARGET_TRIPLET}/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
unset(ENV{PKG_CONFIG_SYSROOT_DIR})
set(PKG_CONFIG_USE_CMAKE_PREFIX_PATH OFF)

# ctest runs every target program through qemu-user, by way of qemu-run.sh
# (which lets a program execute itself again). Children that a test starts (a
# script's tourctl, a staged consumer) get the same emulator from
# TOUR_TEST_EMULATOR, which the test suite hands to every test.
find_program(TOUR_QEMU_USER NAMES ${TOUR_QEMU_NAME} ${TOUR_QEMU_NAME}-static)
if(TOUR_QEMU_USER)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/qemu-run.sh ${TOUR_QEMU_USER})
else()
  message(WARNING "${TOUR_QEMU_NAME} not found (package qemu-user): the tests cannot run")
endif()

set(CMAKE_SKIP_INSTALL_RPATH ON)
