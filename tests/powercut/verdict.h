// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

// What the workload expects of a state, and the verdict on one.
//
// The probe describes what the library sees in a directory as named parts,
// one "name<TAB>value" line each (the catalogue's load, its layout, each
// slot, each recording). The workload describes the live file system before
// its first operation (version 0) and after each operation returns (version
// i for operation i), in one file:
//
//   version 3 set 0 camera 3
//   catalogue<TAB>loads
//   ...
//
// A version may also list values that its operation may leave in a part
// while it is under way, by its own steps ("~part<TAB>value" lines: the
// reservation of a new recording number). No acknowledged operation may
// leave them.
//
// A state in which operations 1 to k were acknowledged (their marks precede
// the cut) is judged per acknowledged operation i, on the parts that i
// changed: a part must read as after some operation from i to k + 1 (the
// next one may have been under way at the cut); one that reads as before i
// means that i was lost; one that reads as in no version was torn. The
// operation under way, k + 1, may leave its parts as before or after it, or
// as one of its under-way values: a part that reads as anything else is
// counted as torn while under way.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace powercut {

using Parts = std::map<std::string, std::string>;

struct Version {
  std::string label;  // "set 0 camera 3"; version 0: "before the first operation"
  Parts parts;
  std::multimap<std::string, std::string> under_way;  // part -> value its operation may leave
};

// Parses "name<TAB>value" lines; throws std::runtime_error on a line without a tab.
Parts parse_parts(const std::string &text);
// Reads the workload's file of versions; throws std::runtime_error.
std::vector<Version> read_versions(const std::string &path);

enum class Outcome { kFound, kLost, kTorn };

struct OpVerdict {
  std::size_t op = 0;  // 1-based
  Outcome outcome = Outcome::kFound;
  bool in_flight = false;  // the operation under way at the cut, not acknowledged
  std::string part;        // the first part that failed, and what it read
  std::string seen;
  std::string detail;      // 'is "missing", as before the first operation; expected "loads"'
};

// The verdicts on operations 1 to acked, then on acked + 1 if it exists.
std::vector<OpVerdict> judge(const std::vector<Version> &versions, std::size_t acked,
                             const Parts &observed);

// The parts that operation i changed (version i - 1 to version i).
std::vector<std::string> changed_parts(const std::vector<Version> &versions, std::size_t op);

}  // namespace powercut
