// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

#include "write_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace powercut {
namespace {

// Converts a write log from its bytes to a WriteLog and back. read_write_log checks the super
// block, then walks the entries with a running byte offset, since each header tells where the next
// one begins; encode_write_log appends the same layout to a vector. Both pass their numbers
// through get_le and put_le, so the host's byte order does not matter. What goes wrong while
// reading ends in Reader::fail, which throws with the path in the message.
constexpr std::size_t kHeaderBytes = 4 * 8;

// Starts at the highest byte and shifts: the bytes 34 12 give 0x12, then 0x1234.
std::uint64_t get_le(const std::uint8_t *p, int bytes) {
  std::uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; i--) v = (v << 8) | p[i];
  return v;
}

void put_le(std::uint8_t *p, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; i++) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Owns the descriptor, so copying is deleted: two copies would close it twice.
class Reader {
 public:
  // path_ is declared before fd_ and so is set first, which lets fail name the file when open
  // fails.
  explicit Reader(const std::string &path) : path_(path), fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    if (fd_ < 0) fail("cannot open: " + std::string(strerror(errno)));
  }
  ~Reader() {
    if (fd_ >= 0) close(fd_);
  }
  Reader(const Reader &) = delete;
  Reader &operator=(const Reader &) = delete;

  void read_at(std::uint64_t offset, std::uint8_t *into, std::size_t bytes) const {
    std::size_t done = 0;
    while (done < bytes) {
      // pread may return fewer bytes than asked, so the loop goes on from done until the buffer is
      // full.
      ssize_t n = pread(fd_, into + done, bytes - done, static_cast<off_t>(offset + done));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) fail("cannot read at byte " + std::to_string(offset + done) + ": " + strerror(errno));
      if (n == 0) fail("ends at byte " + std::to_string(offset + done) + ", inside an entry");
      done += static_cast<std::size_t>(n);
    }
  }
  [[noreturn]] void fail(const std::string &why) const {
    throw std::runtime_error("write log " + path_ + ": " + why);
  }

 private:
  std::string path_;
  int fd_;
};

}  // namespace

WriteLog read_write_log(const std::string &path) {
  Reader in(path);
  // Three fields of 8 bytes and one of 4. Only these are read, as the sector size is not known
  // before them.
  std::uint8_t super[28];
  in.read_at(0, super, sizeof super);
  if (get_le(super, 8) != kWriteLogMagic) in.fail("no dm-log-writes super block (wrong magic)");
  if (get_le(super + 8, 8) != kWriteLogVersion)
    in.fail("log version " + std::to_string(get_le(super + 8, 8)) + ", only 1 is known");
  std::uint64_t count = get_le(super + 16, 8);
  WriteLog log;
  log.sector_size = static_cast<std::uint32_t>(get_le(super + 24, 4));
  // A power of two has one bit set: 4096 & 4095 is 0, but 1536 & 1535 is 1024. The minimum of 512
  // also keeps the subtraction of kHeaderBytes below from wrapping.
  if (log.sector_size < 512 || (log.sector_size & (log.sector_size - 1)) != 0)
    in.fail("sector size " + std::to_string(log.sector_size) + " is not a power of two of 512 or more");

  std::vector<std::uint8_t> header(log.sector_size);
  std::uint64_t offset = log.sector_size;
  log.entries.reserve(count);
  for (std::uint64_t i = 0; i < count; i++) {
    in.read_at(offset, header.data(), header.size());
    LogEntry e;
    e.sector = get_le(header.data(), 8);
    e.sectors = get_le(header.data() + 8, 8);
    e.flags = get_le(header.data() + 16, 8);
    std::uint64_t data_len = get_le(header.data() + 24, 8);
    // From here offset is at the entry's data, or at the next header if it has none.
    offset += log.sector_size;
    if (e.is_mark()) {
      // With sectors of 512 bytes a name has room for 480.
      if (data_len > log.sector_size - kHeaderBytes) in.fail("entry " + std::to_string(i) + ": mark too long");
      e.mark.assign(reinterpret_cast<const char *>(header.data() + kHeaderBytes), data_len);
    } else if (!e.is_discard() && e.sectors > 0) {
      // A discard also counts sectors but has no data in the log, so it must not get here, or the
      // next header would be looked for too far on.
      e.data.resize(e.sectors * log.sector_size);
      in.read_at(offset, e.data.data(), e.data.size());
      offset += e.data.size();
    }
    log.entries.push_back(std::move(e));
  }
  return log;
}

std::vector<std::uint8_t> encode_write_log(const WriteLog &log) {
  std::vector<std::uint8_t> out(log.sector_size, 0);
  put_le(out.data(), kWriteLogMagic, 8);
  put_le(out.data() + 8, kWriteLogVersion, 8);
  put_le(out.data() + 16, log.entries.size(), 8);
  put_le(out.data() + 24, log.sector_size, 4);
  for (const LogEntry &e : log.entries) {
    // An index, not a pointer, because growing out may move its bytes.
    std::size_t at = out.size();
    out.resize(at + log.sector_size, 0);
    put_le(out.data() + at, e.sector, 8);
    put_le(out.data() + at + 8, e.sectors, 8);
    put_le(out.data() + at + 16, e.flags, 8);
    put_le(out.data() + at + 24, e.is_mark() ? e.mark.size() : 0, 8);  // a write's length is its sectors
    if (e.is_mark()) std::memcpy(out.data() + at + kHeaderBytes, e.mark.data(), e.mark.size());
    // Written as it stands: the data must be sectors * sector_size bytes, or a reader would look
    // for the next header in the wrong place.
    out.insert(out.end(), e.data.begin(), e.data.end());
  }
  return out;
}

}  // namespace powercut
