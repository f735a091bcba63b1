// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

#include "crash_states.h"

#include <cstring>
#include <set>
#include <stdexcept>

namespace powercut {
namespace {

// splitmix64: small, fast, and the same everywhere.
std::uint64_t next_random(std::uint64_t &state) {
  // The state advances in place by a fixed odd step, so successive calls give successive numbers.
  // The shifts and multiplications only scramble the copy that is returned.
  std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

void apply(const WriteLog &log, const LogEntry &e, std::vector<std::uint8_t> &image) {
  if (!e.has_data()) return;  // flushes, marks; a discard leaves the old bytes
  // A logged sector is turned into a byte offset with the log's own sector size: with 512-byte
  // sectors, sector 3 starts at byte 1536.
  std::uint64_t at = e.sector * log.sector_size;
  if (at + e.data.size() > image.size())
    throw std::runtime_error("a logged write ends at byte " + std::to_string(at + e.data.size()) +
                             ", past the device's " + std::to_string(image.size()));
  std::memcpy(image.data() + at, e.data.data(), e.data.size());
}

}  // namespace

std::size_t CrashState::kept_count() const {
  std::size_t n = 0;
  for (bool k : kept) n += k ? 1 : 0;
  return n;
}

std::string CrashState::describe(const WriteLog &log) const {
  std::string where;
  // A cut at the end has no entry to index, so it is told apart first. The walk's other cuts lie
  // before a flush or an FUA entry, hence the two names below.
  if (cut >= log.entries.size())
    where = "at the end of the log";
  else
    where = std::string("before the ") + (log.entries[cut].is_flush() ? "flush" : "FUA write") +
            " at log entry " + std::to_string(cut);
  std::string s = where + ", " + std::to_string(kept_count()) + " of " + std::to_string(pending.size()) +
                  " unflushed writes kept";
  if (kept_count() > 0 && kept_count() < pending.size()) {
    s += " (entries";
    for (std::size_t i = 0; i < pending.size(); i++)
      if (kept[i]) s += " " + std::to_string(pending[i]);
    s += ")";
  }
  return s;
}

std::vector<std::vector<bool>> choose_subsets(std::size_t n, std::size_t budget,
                                              std::uint64_t seed, std::size_t cut) {
  std::vector<std::vector<bool>> out;
  out.emplace_back(n, false);
  // Without pending writes, "none" and "all" are the same subset, so it is given once.
  if (n == 0) return out;
  // The full subset counts as seen although it is not in the list yet. A random draw of it is then
  // dropped, and it appears once, as the last element.
  std::set<std::vector<bool>> seen{out.back(), std::vector<bool>(n, true)};
  auto add = [&](std::vector<bool> s) {
    if (seen.insert(s).second) out.push_back(std::move(s));
  };
  // The n < 20 test comes first and keeps the shift small. With n = 3 and a budget of 10, the 8 -
  // 2 = 6 proper subsets fit, so masks 1 to 6 are listed.
  if (n < 20 && (std::size_t{1} << n) - 2 <= budget) {
    for (std::uint64_t mask = 1; mask + 1 < (std::uint64_t{1} << n); mask++) {
      std::vector<bool> s(n);
      for (std::size_t i = 0; i < n; i++) s[i] = (mask >> i) & 1;
      add(std::move(s));
    }
  } else {
    // Prefixes take at most half the budget. With n = 30 and a budget of 6 they are j = 1, 2, 3;
    // random draws add three more, and none and all make 8.
    std::size_t given = 0;
    // The writes in the order they were logged, cut after j of them.
    for (std::size_t j = 1; j < n && given < budget / 2; j++, given++) {
      std::vector<bool> s(n, false);
      for (std::size_t i = 0; i < j; i++) s[i] = true;
      add(std::move(s));
    }
    std::uint64_t state = seed * 0x100000001b3ULL ^ (cut + 1);
    // The list already holds the empty subset, hence budget + 1. Repeated draws do not lengthen
    // it, so the limit on tries makes sure the loop ends.
    for (std::size_t tries = 0; out.size() < budget + 1 && tries < budget * 20; tries++) {
      std::vector<bool> s(n);
      for (std::size_t i = 0; i < n; i++) s[i] = next_random(state) & 1;
      add(std::move(s));
    }
  }
  out.emplace_back(n, true);
  return out;
}

std::size_t walk_crash_states(const WriteLog &log, std::uint64_t device_bytes,
                              const WalkOptions &options, const StateVisitor &visit) {
  std::vector<std::uint8_t> durable(device_bytes, 0);
  std::vector<std::uint8_t> image;
  std::vector<std::size_t> pending;
  std::vector<std::string> marks;
  bool started = options.start_mark.empty();
  std::size_t given = 0;
  // Whether the disk is still the last cut's state with all its writes, and
  // no mark came since: then the next cut would only repeat it.
  bool repeats_last = false;
  std::size_t marks_at_last_cut = 0;

  auto cut_here = [&](std::size_t cut) {
    // Entries before the start mark give no states but still reach the durable image, so the first
    // state given already holds what they wrote.
    if (!started) return;
    if (repeats_last && pending.empty() && marks.size() == marks_at_last_cut) return;
    marks_at_last_cut = marks.size();
    for (const std::vector<bool> &kept : choose_subsets(pending.size(), options.subsets, options.seed, cut)) {
      CrashState state;
      state.number = ++given;
      state.cut = cut;
      state.marks = marks;
      state.pending = pending;
      state.kept = kept;
      // Each state starts from the durable bytes again. The kept writes go on in log order, so
      // where two cover the same sector the later one wins.
      image = durable;
      for (std::size_t i = 0; i < pending.size(); i++)
        if (kept[i]) apply(log, log.entries[pending[i]], image);
      visit(state, image);
    }
  };

  for (std::size_t i = 0; i < log.entries.size(); i++) {
    const LogEntry &e = log.entries[i];
    if (e.is_mark()) {
      marks.push_back(e.mark);
      if (!started && e.mark == options.start_mark) started = true;
    } else if (e.is_flush()) {
      // The cut comes before the flush takes effect: its states must still have the pending writes
      // as a choice, which the next lines make durable.
      cut_here(i);
      for (std::size_t p : pending) apply(log, log.entries[p], durable);
      pending.clear();
      apply(log, e, durable);
      repeats_last = started && !e.has_data();
    } else if (e.is_fua()) {
      // An FUA entry makes only its own data durable. The pending writes stay pending and are
      // chosen again at the next cut.
      cut_here(i);
      apply(log, e, durable);
      repeats_last = started && !e.has_data() && pending.empty();
    } else {
      pending.push_back(i);
    }
  }
  // Writes after the last flush get their states here. If the log ends with a plain flush and no
  // later mark, this cut adds nothing.
  cut_here(log.entries.size());
  return given;
}

}  // namespace powercut
