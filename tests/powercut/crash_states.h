// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

// The states a power cut can leave on the disk, rebuilt from a write log.
//
// What a completed flush or FUA write put on the disk stays there. A plain
// write that completed but was not flushed yet may be on the disk or not,
// each independently of the others. So a cut at any moment leaves: every
// write up to the last flush, every FUA write since, and any subset of the
// plain writes logged since that flush (the log holds those just before the
// flush that follows them).
//
// The walk cuts just before every flush and FUA entry of the log, and at its
// end: there the disk holds the durable writes and a choice of the pending
// ones, and every mark logged so far was acknowledged to the workload. At
// each cut it gives the state with none of the pending writes (the disk as it
// was when the last acknowledged operation returned, if nothing of it was
// flushed since), the state with all of them (the disk right after the
// flush), and up to `subsets` states with some of them: the first j writes in
// log order for growing j, then random subsets drawn from a generator seeded
// with the seed and the cut's number, so a run is repeated exactly with the
// same seed and log. Where all proper subsets fit in the budget, all are
// given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "write_log.h"

namespace powercut {

struct CrashState {
  std::size_t number = 0;         // 1, 2, ... in the order of the walk
  std::size_t cut = 0;            // the log entry the cut lies before (entries.size(): the end)
  std::vector<std::string> marks; // the marks logged before the cut, in order
  std::vector<std::size_t> pending;  // entries written but not flushed at the cut
  std::vector<bool> kept;         // for each pending entry: whether it reached the disk
  std::size_t kept_count() const;
  // "before flush at entry 812, 3 of 7 unflushed writes kept (0,1,4)"
  std::string describe(const WriteLog &log) const;
};

struct WalkOptions {
  // States are given only from the cut after this mark on ("" from the start).
  std::string start_mark;
  std::uint64_t seed = 1;
  // Partial subsets of the pending writes at each cut, beyond none and all.
  std::size_t subsets = 4;
};

// The visitor gets each state with the disk image it stands for (the device's
// bytes; writes beyond its end are an error).
using StateVisitor = std::function<void(const CrashState &, const std::vector<std::uint8_t> &image)>;

// Walks the log; returns the number of states given.
std::size_t walk_crash_states(const WriteLog &log, std::uint64_t device_bytes,
                              const WalkOptions &options, const StateVisitor &visit);

// The subsets of n pending writes that a cut gets (each a vector of n
// booleans), none and all included; deterministic in (seed, cut).
std::vector<std::vector<bool>> choose_subsets(std::size_t n, std::size_t budget,
                                              std::uint64_t seed, std::size_t cut);

}  // namespace powercut
