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

/* The permission field of /proc/self/maps for the mapping at addr
 * ("-w-s", "r--s"), or "" if there is none. */
std::string mapping_perms(const void *addr);
/* How many descriptors this process has open. */
int open_descriptors();
/* A file's permission bits, or -1 if it does not exist. */
int file_mode(const std::string &path);
/* The size of a file, or -1. */
off_t file_size(const std::string &path);
/* Runs fn in a forked child that SIGALRM ends after seconds: a call that
 * blocks shows as 128 + 14 instead of hanging the test. */
int run_bounded(unsigned seconds, const std::function<int()> &fn);

} // namespace recording_test
