// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

// The log that the kernel's dm-log-writes target writes, read back whole.
//
// On the log device: a super block in the first sector (magic, version,
// number of entries, sector size; little endian), then the entries one after
// the other from the second sector on. Each entry is one sector of header
// (sector, number of sectors, flags, length of its own data), a mark's name
// inside that same sector after the header, and for a write its data in the
// sectors that follow. Sectors are of the logged device's logical block size.
// The kernel logs a plain write only at the next flush, after every write that
// had completed before that flush was issued; a FUA write and a mark as soon
// as they complete or arrive.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace powercut {

enum LogFlag : std::uint64_t {
  kLogFlush = 1u << 0,
  kLogFua = 1u << 1,
  kLogDiscard = 1u << 2,
  kLogMark = 1u << 3,
  kLogMetadata = 1u << 4,
};

struct LogEntry {
  std::uint64_t sector = 0;   // first sector written, in sector_size units
  std::uint64_t sectors = 0;  // sectors written (or discarded)
  std::uint64_t flags = 0;    // LogFlag bits
  std::string mark;           // the name of a mark
  std::vector<std::uint8_t> data;  // what a write wrote: sectors * sector_size bytes

  bool is_mark() const { return (flags & kLogMark) != 0; }
  bool is_flush() const { return (flags & kLogFlush) != 0; }
  bool is_fua() const { return (flags & kLogFua) != 0; }
  bool is_discard() const { return (flags & kLogDiscard) != 0; }
  bool has_data() const { return !data.empty(); }
};

struct WriteLog {
  std::uint32_t sector_size = 512;
  std::vector<LogEntry> entries;
};

inline constexpr std::uint64_t kWriteLogMagic = 0x6a736677736872ULL;
inline constexpr std::uint64_t kWriteLogVersion = 1;

// Reads the whole log from a device or file; throws std::runtime_error with
// the reason (not a log, a version it does not know, an entry cut short).
WriteLog read_write_log(const std::string &path);

// The bytes of a log holding these entries, as the kernel lays it out: for
// the tests of the readers of a log.
std::vector<std::uint8_t> encode_write_log(const WriteLog &log);

}  // namespace powercut
