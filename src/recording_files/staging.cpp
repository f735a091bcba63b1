// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

#define G_LOG_DOMAIN "tour_file_io"

#include "recording_files/staging.h"

#include <errno.h>
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h> /* renameat2 */
#include <string.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <syslog.h>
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

/* Whether name is prefix followed by exactly 16 lower-case hex digits. */
bool is_staging_name(const char *name, const char *prefix, size_t prefix_length) {
  if (strncmp(name, prefix, prefix_length) != 0)
    return false;
  const char *digits = name + prefix_length;
  size_t n = strspn(digits, "0123456789abcdef");
  return n == 16 && digits[n] == '\0';
}

/* Removes the staging files of number that no writer holds: the leftovers of
 * writers that died between creating theirs and renaming or removing it. A
 * file is removed only while this process holds its lock and only if the name
 * still stands for that very file. */
void remove_strays(gint32 number) {
  tour::owned_str prefix(g_strdup_printf(".rectour%d.", number));
  const size_t prefix_length = strlen(prefix.get());
  DIR *dir = opendir(tour_etc_dir());
  if (dir == nullptr)
    return;
  const int dir_fd = dirfd(dir);
  while (const struct dirent *entry = readdir(dir)) {
    if (!is_staging_name(entry->d_name, prefix.get(), prefix_length))
      continue;
    tour::unique_fd stray(
        openat(dir_fd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!stray.valid() || flock(stray.get(), LOCK_EX | LOCK_NB) != 0)
      continue; /* not a file of ours, or its writer is at work */
    struct stat by_fd, by_name;
    if (fstat(stray.get(), &by_fd) == 0 && S_ISREG(by_fd.st_mode) &&
        fstatat(dir_fd, entry->d_name, &by_name, AT_SYMLINK_NOFOLLOW) == 0 &&
        by_fd.st_dev == by_name.st_dev && by_fd.st_ino == by_name.st_ino)
      (void)syscalls().unlinkat(dir_fd, entry->d_name, 0);
  }
  closedir(dir);
}

/* Locks a staging file just created. false when another writer's clean-up
 * took it for a stray in the instant before the lock (it holds the lock, or
 * has removed the file): that name is given up. Where the filesystem has no
 * locks, nobody can lock a stray either, so none is ever removed. */
bool claim(int fd) {
  if (flock(fd, LOCK_EX | LOCK_NB) != 0)
    return errno != EWOULDBLOCK;
  struct stat st;
  return fstat(fd, &st) == 0 && st.st_nlink > 0;
}

} // namespace

tour::Status StagedRecording::create(gint32 number) {
  discard();
  number_ = number;
  remove_strays(number);
  path target = recording_file_path(number);
  struct stat st;
  bool keep_mode = false;
  if (lstat(target.get(), &st) == 0) {
    if (S_ISDIR(st.st_mode))
      return tour::Status::system(EISDIR);
    keep_mode = S_ISREG(st.st_mode);
  }
  for (int attempt = 0; attempt < NAME_ATTEMPTS; attempt++) {
    path name = staging_file_path(number, unpredictable_bits());
    int fd = syscalls().open(name.get(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                             0600);
    if (fd < 0) {
      if (errno != EEXIST)
        return tour::Status::system(errno);
      continue;
    }
    tour::unique_fd created(fd);
    if (!claim(fd))
      continue;
    /* A second descriptor of the same open file keeps the lock while the
     * caller closes the first. */
    claim_.reset(fcntl(fd, F_DUPFD_CLOEXEC, 0));
    staging_ = std::move(name);
    file_ = std::move(created);
    if (!claim_.valid()) {
      int err = errno;
      discard();
      return tour::Status::system(err);
    }
    break;
  }
  if (!file_.valid())
    return tour::Status::system(EEXIST);
  /* The replacement keeps the permissions the recording had, whatever the
   * process's umask. */
  if (keep_mode && fchmod(file_.get(), st.st_mode & 0777) != 0) {
    int err = errno;
    discard();
    return tour::Status::system(err);
  }
  return {};
}

tour::Status StagedRecording::commit(bool replace) {
  path target = recording_file_path(number_);
  bool renamed = false;
  if (!replace) {
    renamed = syscalls().renameat2(AT_FDCWD, staging_.get(), AT_FDCWD, target.get(),
                                   RENAME_NOREPLACE) == 0;
    /* EINVAL: the filesystem has no such rename; ENOSYS: the kernel has none. */
    if (!renamed && errno != EINVAL && errno != ENOSYS)
      return tour::Status::system(errno);
  }
  if (!renamed && syscalls().rename(staging_.get(), target.get()) != 0)
    return tour::Status::system(errno);
  staging_.reset();
  claim_.reset();
  return {};
}

tour::Status StagedRecording::store(bool replace) {
  tour::Status status = commit(replace);
  if (!status.ok() && status.error_number() == EEXIST && !replace) {
    discard();
  } else if (!status.ok()) {
    syslog(LOG_ERR, "Failed to rename etc file: %d", status.error_number());
    return status;
  }
  status = sync_recording_directory();
  if (!status.ok())
    syslog(LOG_ERR, "Failed to sync etc file: %d", status.error_number());
  return status;
}

void StagedRecording::discard() {
  int saved = errno;
  file_.reset();
  if (staging_) {
    (void)syscalls().unlinkat(AT_FDCWD, staging_.get(), 0);
    staging_.reset();
  }
  claim_.reset();
  errno = saved;
}

tour::Status sync_directory(const char *dir) {
  tour::unique_fd fd(open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.valid())
    return tour::Status::system(errno);
  return tour::Status::of_call(syscalls().fsync(fd.get()) == 0);
}

tour::Status sync_recording_directory() { return sync_directory(tour_etc_dir()); }

} // namespace tour::file_io
