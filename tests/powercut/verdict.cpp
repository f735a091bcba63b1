// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

#include "verdict.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace powercut {
namespace {

// Turns the workload's versions file into a list of states and judges an observed state against
// it. read_versions cuts the file into versions and leaves the splitting of lines to parse_parts;
// judge asks changed_parts which parts an operation touched and compares each with a range of
// versions. The index in the list is the operation number, so versions[i] is the state after
// operation i and versions[i - 1] the state before it. A part that a state does not list compares
// as this text, so appearing and vanishing count as changes like any other.
const std::string kAbsent = "(not described)";

// Returns a reference into parts or to kAbsent, so the result is good as long as the map is.
const std::string &part_of(const Parts &parts, const std::string &name) {
  auto it = parts.find(name);
  return it == parts.end() ? kAbsent : it->second;
}

std::string version_name(const std::vector<Version> &versions, std::size_t j) {
  if (j == 0) return "before the first operation";
  return "after operation " + std::to_string(j) + " (" + versions[j].label + ")";
}

}  // namespace

Parts parse_parts(const std::string &text) {
  Parts parts;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    std::size_t tab = line.find('\t');
    if (tab == std::string::npos) throw std::runtime_error("a description line without a tab: " + line);
    // The first tab splits, so "a<TAB>b<TAB>c" gives part a the value "b<TAB>c". A name listed
    // twice keeps its last value.
    parts[line.substr(0, tab)] = line.substr(tab + 1);
  }
  return parts;
}

std::vector<Version> read_versions(const std::string &path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read the versions file " + path);
  std::vector<Version> versions;
  std::string line, body;
  // Lines gather in body until the next header shows that the version is complete. This must run
  // before the new version is pushed, or the parts would land in that one; at the first header
  // there is nothing to close.
  auto close_version = [&] {
    if (!versions.empty()) versions.back().parts = parse_parts(body);
    body.clear();
  };
  while (std::getline(in, line)) {
    if (line.rfind("version ", 0) == 0) {
      close_version();
      std::istringstream head(line.substr(8));
      std::size_t number = 0;
      head >> number;
      if (number != versions.size())
        throw std::runtime_error(path + ": version " + std::to_string(number) + " out of order");
      std::string label;
      std::getline(head >> std::ws, label);
      versions.push_back(Version{label, {}});
    } else {
      if (versions.empty()) throw std::runtime_error(path + ": a part before the first version line");
      if (line.rfind("~", 0) == 0) {
        // Goes into a multimap, so one part can have several under-way values. The tilde is cut
        // off first, so the names match those in parts.
        for (const auto &[name, value] : parse_parts(line.substr(1)))
          versions.back().under_way.emplace(name, value);
      } else {
        body += line + "\n";
      }
    }
  }
  // No header follows the last version, so it is closed here.
  close_version();
  if (versions.empty()) throw std::runtime_error(path + ": no versions");
  return versions;
}

// Needs 1 <= op < versions.size(). From {a=1, b=2} to {a=1, c=3} it gives c, then b: new or
// altered parts first, removed ones after.
std::vector<std::string> changed_parts(const std::vector<Version> &versions, std::size_t op) {
  std::vector<std::string> out;
  const Parts &before = versions[op - 1].parts;
  const Parts &after = versions[op].parts;
  for (const auto &[name, value] : after)
    if (part_of(before, name) != value) out.push_back(name);
  for (const auto &[name, value] : before)
    if (after.find(name) == after.end()) out.push_back(name);
  return out;
}

std::vector<OpVerdict> judge(const std::vector<Version> &versions, std::size_t acked,
                             const Parts &observed) {
  std::size_t last = versions.size() - 1;  // operations 1 .. last
  if (acked > last) acked = last;
  std::vector<OpVerdict> verdicts;
  for (std::size_t op = 1; op <= acked + 1 && op <= last; op++) {
    OpVerdict v;
    v.op = op;
    v.in_flight = op > acked;
    std::size_t newest = std::min(acked + 1, last);
    for (const std::string &name : changed_parts(versions, op)) {
      const std::string &seen = part_of(observed, name);
      // With 5 operations and acked 3, operation 2 may read as version 2, 3 or 4, and operation 4,
      // under way, as version 3 or 4.
      std::size_t from = v.in_flight ? op - 1 : op;
      bool allowed = false;
      for (std::size_t j = from; j <= newest && !allowed; j++)
        allowed = part_of(versions[j].parts, name) == seen;
      if (v.in_flight) {
        auto [begin, end] = versions[op].under_way.equal_range(name);
        for (auto it = begin; it != end && !allowed; ++it) allowed = it->second == seen;
      }
      if (allowed) continue;
      // Stops one above the nearest older version that matches, so that 0 can mean none: from 2, a
      // match with version 1 leaves older at 2, a match with version 0 leaves it at 1.
      std::size_t older = from;
      while (older > 0 && part_of(versions[older - 1].parts, name) != seen) older--;
      Outcome outcome = older > 0 ? Outcome::kLost : Outcome::kTorn;
      // An older version seen for an operation under way is the loss of an
      // acknowledged one, which that one's own verdict reports.
      if (v.in_flight && outcome == Outcome::kLost) continue;
      // The first lost part is kept until a torn one replaces it, and the first torn part stays.
      if (v.outcome == Outcome::kFound || (outcome == Outcome::kTorn && v.outcome == Outcome::kLost)) {
        v.outcome = outcome;
        v.part = name;
        v.seen = seen;
        v.detail = "is \"" + seen + "\", as " +
                   (outcome == Outcome::kLost ? version_name(versions, older - 1) : std::string("in no version")) +
                   "; expected \"" + part_of(versions[op].parts, name) + "\"";
      }
    }
    verdicts.push_back(std::move(v));
  }
  return verdicts;
}

}  // namespace powercut
