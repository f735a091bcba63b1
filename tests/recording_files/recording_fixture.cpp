// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

#include "recording_fixture.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace recording_test {

// Supports the tests of recording files with paths into the sandbox, replacement system calls and
// probes of the process and file system. The replacements are put into the table returned by
// tour::file_io::syscalls(): some fail on demand, others do the real call and note which directory
// was changed or flushed. DirectoryEvents installs the noting ones and answers questions about
// their order. The table, the event list and the fsync counters are global, so only one such
// arrangement can be active at a time, and the real table is restored after each test.
void RecordingFilesTest::TearDown() {
  tour::file_io::syscalls() = tour::file_io::real_syscalls();
}

std::string RecordingFilesTest::recording(gint32 n) const {
  return box.etc_dir() + "/rectour" + std::to_string(n);
}

std::string RecordingFilesTest::temp(gint32 n) const {
  return box.tmp_dir() + "/rectour" + std::to_string(n);
}

// Finds leftovers by their ".rectour" prefix, which finished recordings lack. A directory that
// cannot be opened gives an empty list, just like one without leftovers.
std::vector<std::string> RecordingFilesTest::staging_files() const {
  std::vector<std::string> names;
  DIR *dir = opendir(box.etc_dir().c_str());
  if (dir == nullptr)
    return names;
  while (struct dirent *d = readdir(dir))
    if (strncmp(d->d_name, ".rectour", 8) == 0)
      names.push_back(d->d_name);
  closedir(dir);
  return names;
}

namespace {

int fsync_calls, fsync_fail_at;

} // namespace

// Counts from 1 and fails once: with n = 2 the first fsync passes, the second gives EIO and the
// third passes again. With 0 none fails, as the counter is raised before it is compared.
void fail_fsync_at(int n) { fsync_calls = 0, fsync_fail_at = n; }

int fsync_failing(int fd) {
  if (++fsync_calls == fsync_fail_at) {
    errno = EIO;
    return -1;
  }
  return fsync(fd);
}

int rename_refused(const char *, const char *) {
  errno = EROFS;
  return -1;
}

namespace {

std::vector<std::string> directory_events;

// Events and queries both pass through here, so a directory reached by a symbolic link compares
// equal. A path that does not resolve is kept as given.
std::string canonical(const std::string &path) {
  char *real = realpath(path.c_str(), nullptr);
  std::string result = real ? real : path;
  free(real);
  return result;
}

std::string directory_of(const char *path) {
  g_autofree char *dir = g_path_get_dirname(path);
  return canonical(dir);
}

std::string directory_of_fd(int dir_fd, const char *path) {
  // As in the system calls themselves, an absolute path makes the descriptor irrelevant.
  if (dir_fd == AT_FDCWD || path[0] == '/')
    return directory_of(path);
  return canonical("/proc/self/fd/" + std::to_string(dir_fd));
}

int rename_seen(const char *from, const char *to) {
  int result = rename(from, to);
  if (result == 0)
    directory_events.push_back("change " + directory_of(to));
  return result;
}

int renameat2_seen(int from_dir, const char *from, int to_dir, const char *to,
                   unsigned int flags) {
  int result = renameat2(from_dir, from, to_dir, to, flags);
  if (result == 0)
    directory_events.push_back("change " + directory_of_fd(to_dir, to));
  return result;
}

int unlinkat_seen(int dir_fd, const char *path, int flags) {
  std::string dir = directory_of_fd(dir_fd, path);
  int result = unlinkat(dir_fd, path, flags);
  if (result == 0)
    directory_events.push_back("change " + dir);
  return result;
}

int fsync_seen(int fd) {
  int result = fsync(fd);
  struct stat st;
  // Flushes of regular files are left out; only those that make directory entries durable count.
  if (result == 0 && fstat(fd, &st) == 0 && S_ISDIR(st.st_mode))
    directory_events.push_back("flush " + canonical("/proc/self/fd/" + std::to_string(fd)));
  return result;
}

int count(const std::string &event) {
  return static_cast<int>(std::count(directory_events.begin(), directory_events.end(), event));
}

} // namespace

DirectoryEvents::DirectoryEvents() {
  // The list outlives the object, so events of an earlier one are dropped here.
  directory_events.clear();
  tour::file_io::Syscalls &table = tour::file_io::syscalls();
  table.rename = rename_seen;
  table.renameat2 = renameat2_seen;
  table.unlinkat = unlinkat_seen;
  table.fsync = fsync_seen;
}

DirectoryEvents::~DirectoryEvents() {
  tour::file_io::syscalls() = tour::file_io::real_syscalls();
}

std::vector<std::string> DirectoryEvents::events() const { return directory_events; }

int DirectoryEvents::changes(const std::string &dir) const {
  return count("change " + canonical(dir));
}

int DirectoryEvents::flushes(const std::string &dir) const {
  return count("flush " + canonical(dir));
}

// Searches backwards for the newest change, then for a flush newer than it. Change, flush gives
// true; change, flush, change gives false. Without any change, a single flush is enough.
bool DirectoryEvents::flushed_after_last_change(const std::string &dir) const {
  const std::string change = "change " + canonical(dir), flush = "flush " + canonical(dir);
  auto last = std::find(directory_events.rbegin(), directory_events.rend(), change);
  return std::find(directory_events.rbegin(), last, flush) != last;
}

std::string mapping_perms(const void *addr) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    std::istringstream fields(line);
    std::string range, perms;
    fields >> range >> perms;
    // The parse stops at the dash of "start-end", so only a mapping that begins exactly at addr is
    // found.
    unsigned long start = std::stoul(range, nullptr, 16);
    if (start == reinterpret_cast<unsigned long>(addr))
      return perms;
  }
  return "";
}

// The count includes ".", ".." and the descriptor of this listing, so it is meant for comparing
// two calls.
int open_descriptors() {
  DIR *dir = opendir("/proc/self/fd");
  int n = 0;
  while (readdir(dir) != nullptr)
    n++;
  closedir(dir);
  return n;
}

int file_mode(const std::string &path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

off_t file_size(const std::string &path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

// Setting the lowest bit keeps every byte nonzero, unlike a hole. Adding i / 4096 makes pages
// differ: with seed 0, byte 1 is 131 and byte 4097 is 133.
std::string filled(size_t length, unsigned seed) {
  std::string s(length, '\0');
  for (size_t i = 0; i < length; i++)
    s[i] = static_cast<char>((i * 131 + seed * 17 + i / 4096) | 1);
  return s;
}

// The alarm is set in the child, so a call that hangs ends that process and not the test program.
int run_bounded(unsigned seconds, const std::function<int()> &fn) {
  return tour_test::run_in_child([&] {
    alarm(seconds);
    return fn();
  });
}

} // namespace recording_test
