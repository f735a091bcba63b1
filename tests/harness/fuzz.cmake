# SPDX-License-Identifier: LGPL-2.1-or-later
# SPDX-FileCopyrightText: 2026 librecordedtour developers

# Fuzz targets. Every target's seed corpus is replayed as an ordinary test in
# every build (gcc included), through a small driver main that feeds each file
# to the target's LLVMFuzzerTestOneInput. With TOUR_FUZZ (clang, with
# TOUR_SANITIZE) the libFuzzer programs are built as well, all of them by the
# target "fuzzers"; run each on a copy of its corpus, to which it adds what it
# finds.
option(TOUR_FUZZ "Build the libFuzzer targets (needs clang and TOUR_SANITIZE)" OFF)
if(TOUR_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang" OR NOT TOUR_SANITIZE)
    message(FATAL_ERROR "TOUR_FUZZ needs clang (CC=clang CXX=clang++) and TOUR_SANITIZE=ON")
  endif()
  add_custom_target(fuzzers)
endif()

set(TOUR_FUZZ_HARNESS_DIR ${CMAKE_CURRENT_LIST_DIR})

# tour_add_fuzz_target(<name> TEST <ctest name> CORPUS <dir>
#   SOURCES <target sources>... LIBRARY_SOURCES <library sources>...
#   [LIBS <libraries>...] [INCLUDES <directories>...]
#   [DEFINITIONS <definitions>...])
#
# The replay program <name>_replay links the target with the test library;
# the libFuzzer program <name> compiles LIBRARY_SOURCES (the library sources
# that the target exercises) into itself with the fuzzer's coverage
# instrumentation, since the library's own objects are built without it.
function(tour_add_fuzz_target name)
  cmake_parse_arguments(F "" "TEST;CORPUS" "SOURCES;LIBRARY_SOURCES;LIBS;INCLUDES;DEFINITIONS" ${ARGN})
  set(support ${TOUR_FUZZ_HARNESS_DIR}/fuzz_syslog.cpp)
  add_executable(${name}_replay ${F_SOURCES} ${support} ${TOUR_FUZZ_HARNESS_DIR}/fuzz_replay.cpp)
  target_include_directories(${name}_replay PRIVATE ${PROJECT_SOURCE_DIR}/tests ${F_INCLUDES})
  target_compile_definitions(${name}_replay PRIVATE ${F_DEFINITIONS})
  target_link_libraries(${name}_replay PRIVATE recordedtour_testlib ${F_LIBS})
  add_test(NAME ${F_TEST} COMMAND ${name}_replay ${CMAKE_CURRENT_SOURCE_DIR}/${F_CORPUS})

  if(TOUR_FUZZ)
    add_executable(${name} ${F_SOURCES} ${support} ${F_LIBRARY_SOURCES})
    target_include_directories(${name} PRIVATE
      ${PROJECT_SOURCE_DIR}/include ${TOUR_GENERATED_INCLUDE_DIR} ${PROJECT_SOURCE_DIR}/src
      ${PROJECT_SOURCE_DIR}/tests
      ${F_INCLUDES})
    target_compile_definitions(${name} PRIVATE ${F_DEFINITIONS})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer
      $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions -fno-rtti>)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${name} PRIVATE PkgConfig::GLIB ${F_LIBS})
    add_dependencies(fuzzers ${name})
  endif()
endfunction()
