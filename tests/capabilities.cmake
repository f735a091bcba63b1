# SPDX-License-Identifier: LGPL-2.1-or-later
# SPDX-FileCopyrightText: 2026 librecordedtour developers

# What a test may need beyond a plain run of a target program, and the clean
# skip of a test whose need this build cannot meet. A skipped test still
# appears in ctest's list: it prints "SKIPPED: <reason>" and ends with 77,
# which ctest shows as "Skipped" (scripts/ctest-skips.sh lists the reasons of
# a run). Nothing is left out silently.
#
# Needs (capabilities):
#   native          runs or compares programs of the build machine's own
#                   architecture (e.g. an ABI baseline made natively)
#   valgrind        runs the programs under valgrind
#   tsan            a ThreadSanitizer build
#   leak-check      LeakSanitizer (the leak check of the ASan build)
#   package-install installs a built package on this machine
#   sim-platform    drives the simulated platform libraries (platform/), which
#                   only a build with TOUR_PLATFORM=sim has
#
# tour_test_skip_reason(<need> <out-var>): "" when this build can meet <need>,
#   else the reason it cannot.
# tour_add_test_needing(<need>... NAME <name> COMMAND <command>... [<add_test
#   arguments>...]): add_test(NAME <name> COMMAND ...) when every need can be
#   met, else a test of that name that reports the reason and is skipped. The
#   test gets the labels "needs:<need>" either way (ctest -LE needs:native).
# tour_skip_test(<name> <reason>): a test that only reports its skip.
# tour_skip_tests_unless(<need> <out-var> <name>...): when this build cannot
#   meet <need>, a skipped test (labelled "needs:<need>") for each <name>, and
#   <out-var> TRUE, so that the folder adds none of them; else <out-var>
#   FALSE. A GoogleTest program, whose cases are known only once it is built,
#   is named by its program.
#
# Target programs of a cross build run under the emulator (ctest does that
# through CMAKE_CROSSCOMPILING_EMULATOR). A test that starts a target program
# itself (a script running tourctl, a harness starting a helper) prefixes it
# with $TOUR_TEST_EMULATOR, which is in every test's environment (empty in a
# native build; tour_test::emulator_argv() in C++). TOUR_TEST_EMULATED is TRUE in a build whose tests run emulated.

if(CMAKE_CROSSCOMPILING AND CMAKE_CROSSCOMPILING_EMULATOR)
  set(TOUR_TEST_EMULATED TRUE)
  list(JOIN CMAKE_CROSSCOMPILING_EMULATOR " " TOUR_TEST_EMULATOR)
else()
  set(TOUR_TEST_EMULATED FALSE)
  set(TOUR_TEST_EMULATOR "")
endif()
set(TOUR_SKIP_TEST_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/skip_test.sh)

function(tour_test_skip_reason need out)
  set(reason "")
  set(target "${CMAKE_SYSTEM_PROCESSOR}")
  if(need STREQUAL "native")
    if(CMAKE_CROSSCOMPILING)
      set(reason "cross build for ${target}: needs programs of the build machine's own architecture")
    endif()
  elseif(need STREQUAL "valgrind")
    if(TOUR_TEST_EMULATED)
      set(reason "valgrind runs programs of the build machine only: under qemu-user it would check the emulator, not the ${target} program")
    else()
      find_program(TOUR_VALGRIND valgrind)
      if(NOT TOUR_VALGRIND)
        set(reason "valgrind is not installed")
      endif()
    endif()
  elseif(need STREQUAL "tsan")
    if(CMAKE_CROSSCOMPILING AND target MATCHES "^arm")
      set(reason "GCC has no ThreadSanitizer run-time library for 32-bit ARM (${target})")
    elseif(TOUR_TEST_EMULATED)
      set(reason "ThreadSanitizer re-executes /proc/self/exe at start-up, which an ARM program cannot do under qemu-user (execve fails with ENOEXEC) (${target})")
    endif()
  elseif(need STREQUAL "leak-check")
    if(TOUR_TEST_EMULATED)
      set(reason "LeakSanitizer stops the program's threads with ptrace, which qemu-user does not provide (${target})")
    endif()
  elseif(need STREQUAL "package-install")
    if(CMAKE_CROSSCOMPILING)
      set(reason "a package built for ${target} cannot be installed on the build machine")
    endif()
  elseif(need STREQUAL "sim-platform")
    if(NOT TOUR_PLATFORM STREQUAL "sim")
      set(reason "a build for the device's own platform libraries (TOUR_PLATFORM=${TOUR_PLATFORM}) has no simulated status cache or event bus to drive")
    endif()
  else()
    message(FATAL_ERROR "tour_test_skip_reason: unknown need '${need}'")
  endif()
  set(${out} "${reason}" PARENT_SCOPE)
endfunction()

function(tour_skip_test name reason)
  add_test(NAME ${name} COMMAND sh ${TOUR_SKIP_TEST_SCRIPT} "${reason}")
  set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77)
  message(STATUS "Skipped test ${name}: ${reason}")
endfunction()

function(tour_skip_tests_unless need out)
  tour_test_skip_reason(${need} reason)
  set(${out} FALSE PARENT_SCOPE)
  if(reason)
    foreach(name IN LISTS ARGN)
      tour_skip_test(${name} "${reason}")
      set_property(TEST ${name} APPEND PROPERTY LABELS needs:${need})
    endforeach()
    set(${out} TRUE PARENT_SCOPE)
  endif()
endfunction()

function(tour_add_test_needing)
  list(FIND ARGV NAME at)
  if(at LESS 1)
    message(FATAL_ERROR "tour_add_test_needing(<need>... NAME <name> COMMAND ...)")
  endif()
  list(SUBLIST ARGV 0 ${at} needs)
  list(SUBLIST ARGV ${at} -1 test_args)
  list(GET test_args 1 name)
  set(reasons "")
  set(labels "")
  foreach(need IN LISTS needs)
    tour_test_skip_reason(${need} reason)
    if(reason)
      list(APPEND reasons "${reason}")
    endif()
    list(APPEND labels "needs:${need}")
  endforeach()
  if(reasons)
    list(JOIN reasons "; " reasons)
    tour_skip_test(${name} "${reasons}")
  else()
    add_test(${test_args})
  endif()
  if(labels)
    set_property(TEST ${name} APPEND PROPERTY LABELS ${labels})
  endif()
endfunction()

# Every test, also one a GoogleTest program discovers when ctest runs, finds
# the emulator in its environment: ctest reads this file with the test list
# of tests/ and sets the variable in its own environment, which the tests
# inherit. A native build sets it empty, so a value in the shell has no effect.
file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/test_environment.cmake CONTENT
  "set(ENV{TOUR_TEST_EMULATOR} [==[@TOUR_TEST_EMULATOR@]==])\n" @ONLY)
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES
  ${CMAKE_CURRENT_BINARY_DIR}/test_environment.cmake)

# The target's tools, for a test that builds a consumer of the library the way
# a developer of the target would (a C compiler, pkg-config, a CMake project):
# ENVIRONMENT entries for set_tests_properties(). Empty in a native build.
set(TOUR_TEST_TARGET_TOOLS_ENV "")
if(CMAKE_CROSSCOMPILING)
  get_filename_component(_toolchain "${CMAKE_TOOLCHAIN_FILE}" ABSOLUTE
    BASE_DIR "${PROJECT_SOURCE_DIR}")
  set(TOUR_TEST_TARGET_TOOLS_ENV
    "CC=${CMAKE_C_COMPILER}" "PKG_CONFIG=${PKG_CONFIG_EXECUTABLE}"
    "PKG_CONFIG_LIBDIR=$ENV{PKG_CONFIG_LIBDIR}" "CMAKE_TOOLCHAIN_FILE=${_toolchain}")
endif()
