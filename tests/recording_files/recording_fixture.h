/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* Shared by the recording-file tests: the sandbox's two files of a number,
 * what the kernel reports about a mapping, open descriptors, and the
 * injection of system-call faults that cannot be provoked for real. */
#pragma once

#include <sys/types.h>

#include <functional>

#include <string>
#include <vector>

#include "harness/log_capture.h"
#include "harness/sandbox.h"
#include "recordedtour/recording_files.h"
#include "recording_files/syscalls.h"

namespace recording_test {

class RecordingFilesTest : public tour_test::SandboxTest {
protected:
  void TearDown() override; /* puts the real system calls back */

  std::string recording(gint32 n) const;
  std::string temp(gint32 n) const;
  /* The names of the staging files left in the recording directory. */
  std::vector<std::string> staging_files() const;
  /* Replaces entries of the library's system-call table for this test. */
  tour::file_io::Syscalls &inject() { return tour::file_io::syscalls(); }
};

/* Fakes for the system-call table. From fail_fsync_at(n) on, the nth flush
 * (counting from 1) fails with EIO and the others are real; rename_refused
 * fails every rename with EROFS. */
void fail_fsync_at(int n);
int fsync_failing(int fd);
int rename_refused(const char *from, const char *to);

/* What the library does to directories through its system-call table while
 * one of these lives: each successful rename, unlink or removal of a name
 * (a change of its directory) and each flush of a directory, in order. The
 * calls themselves are the real ones. */
class DirectoryEvents {
public:
  DirectoryEvents();
  ~DirectoryEvents(); /* puts the real system calls back */
  DirectoryEvents(const DirectoryEvents &) = delete;
  DirectoryEvents &operator=(const DirectoryEvents &) = delete;

  /* "change <dir>" or "flush <dir>", the directory as realpath gives it. */
  std::vector<std::string> events() const;
  /* How many times dir changed, and was flushed. */
  int changes(const std::string &dir) const;
  int flushes(const std::string &dir) const;
  /* Whether the last change of dir came before a flush of it. */
  bool flushed_after_last_change(const std::string &dir) const;
};

/* The permission field of /proc/self/maps for the mapping at addr
 * ("-w-s", "r--s"), or "" if there is none. */
std::string mapping_perms(const void *addr);
/* How many descriptors this process has open. */
int open_descriptors();
/* A file's permission bits, or -1 if it does not exist. */
int file_mode(const std::string &path);
/* The size of a file, or -1. */
off_t file_size(const std::string &path);
/* length bytes of a pattern of its own for each seed, none of them zero. */
std::string filled(size_t length, unsigned seed);
/* Runs fn in a forked child that SIGALRM ends after seconds: a call that
 * blocks shows as 128 + 14 instead of hanging the test. */
int run_bounded(unsigned seconds, const std::function<int()> &fn);

} // namespace recording_test
