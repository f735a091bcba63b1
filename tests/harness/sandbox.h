/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* Per-test isolation: a fresh directory for the catalogue and the recording
 * files, a fresh temporary directory and a semaphore name of the test's own,
 * handed to the library through its test seam. Nothing of the host's real
 * paths or semaphore is touched, and tests can run in parallel. */
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace tour_test {

class Sandbox {
public:
  Sandbox();
  ~Sandbox(); /* removes the directory tree and unlinks the semaphore */
  Sandbox(const Sandbox &) = delete;
  Sandbox &operator=(const Sandbox &) = delete;

  const std::string &root() const { return root_; }
  const std::string &etc_dir() const { return etc_; }
  const std::string &tmp_dir() const { return tmp_; }
  const std::string &sem_name() const { return sem_; }
  std::string catalogue_path() const { return etc_ + "/recordedtour.conf"; }

private:
  std::string root_, etc_, tmp_, sem_;
};

/* A test fixture with a sandbox and an empty log. */
class SandboxTest : public ::testing::Test {
protected:
  void SetUp() override;
  Sandbox box;
};

/* Whole-file helpers; read_file gives "" for a missing file. */
std::string read_file(const std::string &path);
void write_file(const std::string &path, const std::string &content);
bool file_exists(const std::string &path);

/* Runs fn in a forked child; returns its exit status (fn's result), or 128
 * plus the signal number if it was killed. */
int run_in_child(const std::function<int()> &fn);

/* Runs fn in a forked child with a private mount namespace, where it may
 * mount over the sandbox freely. Returns fn's result, or -1 (with the reason
 * in *why) when this process may not make a mount namespace, e.g. not root. */
int run_in_mount_namespace(const std::function<int()> &fn, std::string *why);
/* Mounts a tmpfs of size_bytes at path (inside a mount namespace); 0 or errno. */
int mount_tmpfs(const std::string &path, long size_bytes);
/* Remounts path read-only in place (bind mount); 0 or errno. */
int make_read_only(const std::string &path);

} // namespace tour_test
