// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

#include "recording_fixture.h"

#include <dirent.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace recording_test {

void RecordingFilesTest::TearDown() {
  tour::file_io::syscalls() = tour::file_io::real_syscalls();
}

std::string RecordingFilesTest::recording(gint32 n) const {
  return box.etc_dir() + "/rectour" + std::to_string(n);
}

std::string RecordingFilesTest::temp(gint32 n) const {
  return box.tmp_dir() + "/rectour" + std::to_string(n);
}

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

std::string mapping_perms(const void *addr) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    std::istringstream fields(line);
    std::string range, perms;
    fields >> range >> perms;
    unsigned long start = std::stoul(range, nullptr, 16);
    if (start == reinterpret_cast<unsigned long>(addr))
      return perms;
  }
  return "";
}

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

int run_bounded(unsigned seconds, const std::function<int()> &fn) {
  return tour_test::run_in_child([&] {
    alarm(seconds);
    return fn();
  });
}

} // namespace recording_test
