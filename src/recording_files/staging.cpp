// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

#define G_LOG_DOMAIN "tour_file_io"

#include "recording_files/staging.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/paths.h"
#include "recording_files/file_names.h"
#include "recording_files/syscalls.h"

namespace tour::file_io {

namespace {

/* Attempts at a fresh name before giving up, as mkstemp does. */
constexpr int NAME_ATTEMPTS = 100;

/* 64 bits from the kernel's generator without waiting for it to be seeded;
 * early in boot, when it cannot answer at once, a mix of the clock, the
 * process and a counter, which the exclusive create keeps safe. */
guint64 unpredictable_bits() {
  guint64 bits = 0;
  if (getrandom(&bits, sizeof bits, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof bits))
    return bits;
  static gint counter;
  return static_cast<guint64>(g_get_monotonic_time()) ^
         (static_cast<guint64>(getpid()) << 40) ^
         (static_cast<guint64>(g_atomic_int_add(&counter, 1)) << 20);
}

} // namespace

int StagedRecording::create(gint32 number) {
  discard();
  number_ = number;
  path target = recording_file_path(number);
  struct stat st;
  bool keep_mode = false;
  if (lstat(target.get(), &st) == 0) {
    if (S_ISDIR(st.st_mode))
      return EISDIR;
    keep_mode = S_ISREG(st.st_mode);
  }
  for (int attempt = 0; attempt < NAME_ATTEMPTS; attempt++) {
    path name = staging_file_path(number, unpredictable_bits());
    int fd = syscalls().open(name.get(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                             0600);
    if (fd >= 0) {
      file_.reset(fd);
      staging_ = std::move(name);
      break;
    }
    if (errno != EEXIST)
      return errno;
  }
  if (!file_.valid())
    return EEXIST;
  /* The replacement keeps the permissions the recording had, whatever the
   * process's umask. */
  if (keep_mode && fchmod(file_.get(), st.st_mode & 0777) != 0) {
    int err = errno;
    discard();
    return err;
  }
  return 0;
}

int StagedRecording::commit() {
  path target = recording_file_path(number_);
  if (syscalls().rename(staging_.get(), target.get()) != 0)
    return errno;
  staging_.reset();
  return 0;
}

void StagedRecording::discard() {
  int saved = errno;
  file_.reset();
  if (staging_) {
    (void)unlink(staging_.get());
    staging_.reset();
  }
  errno = saved;
}

int sync_recording_directory() {
  tour::unique_fd dir(open(tour_etc_dir(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir.valid())
    return errno;
  if (syscalls().fsync(dir.get()) != 0)
    return errno;
  return 0;
}

} // namespace tour::file_io
