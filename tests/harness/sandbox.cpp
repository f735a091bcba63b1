// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

#include "harness/sandbox.h"

#include <errno.h>
#include <fcntl.h>
#include <glib/gstdio.h>
#include <sched.h>
#include <semaphore.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/paths.h"
#include "harness/log_capture.h"

namespace tour_test {

namespace {
// Gives a test its own directory tree and semaphore name, and runs code in forked children.
// Sandbox builds the tree and hands its paths to the library; its destructor removes them.
// run_in_mount_namespace builds on run_in_child, and the two mount helpers belong in the function
// it runs, because mounts made there vanish with the child.
std::atomic<int> sandbox_counter;
}

Sandbox::Sandbox() {
  GError *error = nullptr;
  char *dir = g_dir_make_tmp("tourtest-XXXXXX", &error);
  if (dir == nullptr) {
    ADD_FAILURE() << "cannot make a sandbox: " << error->message;
    g_error_free(error);
    abort();
  }
  root_ = dir;
  g_free(dir);
  etc_ = root_ + "/etc/recordedtour";
  tmp_ = root_ + "/tmp";
  std::filesystem::create_directories(etc_);
  std::filesystem::create_directories(tmp_);
  // The pid separates parallel processes and the counter separates sandboxes within one, e.g.
  // tourtest.812.0, then tourtest.812.1.
  sem_ = "tourtest." + std::to_string(getpid()) + "." +
         std::to_string(sandbox_counter++);
  tour_paths_override(etc_.c_str(), tmp_.c_str(), sem_.c_str());
}

Sandbox::~Sandbox() {
  sem_unlink(sem_.c_str());
  std::error_code ec;
  std::filesystem::remove_all(root_, ec);
}

void SandboxTest::SetUp() { clear_log(); }

std::string read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const std::string &path, const std::string &content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

bool file_exists(const std::string &path) {
  return g_file_test(path.c_str(), G_FILE_TEST_EXISTS);
}

int run_in_child(const std::function<int()> &fn) {
  fflush(nullptr);
  pid_t pid = fork();
  // _exit runs no destructors, so the child's copy of a Sandbox does not delete the tree the
  // parent still uses.
  if (pid == 0)
    _exit(fn());
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFSIGNALED(status))
    return 128 + WTERMSIG(status);
  // Just the low 8 bits of fn's result arrive: -1 becomes 255, and 137 looks like a kill by signal
  // 9.
  return WEXITSTATUS(status);
}

int run_in_mount_namespace(const std::function<int()> &fn, std::string *why) {
  int pipefd[2];
  if (pipe(pipefd) != 0) {
    *why = "pipe failed";
    return -1;
  }
  int result = run_in_child([&] {
    close(pipefd[0]);
    char ok = 0;
    // Where / is a shared mount, the child's mounts would spread to the parent's namespace without
    // MS_PRIVATE.
    if (unshare(CLONE_NEWNS) != 0 ||
        mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      ok = 'n';
      (void)!write(pipefd[1], &ok, 1);
      return 0;
    }
    ok = 'y';
    (void)!write(pipefd[1], &ok, 1);
    close(pipefd[1]);
    return fn();
  });
  // With this write end closed, a child that died before reporting gives end of file, and ok stays
  // 0; otherwise the read would block.
  close(pipefd[1]);
  char ok = 0;
  (void)!read(pipefd[0], &ok, 1);
  close(pipefd[0]);
  if (ok != 'y') {
    *why = "no private mount namespace here (needs root or CAP_SYS_ADMIN)";
    return -1;
  }
  return result;
}

int mount_tmpfs(const std::string &path, long size_bytes) {
  std::string opts = "size=" + std::to_string(size_bytes) + ",mode=0755";
  return mount("tmpfs", path.c_str(), "tmpfs", 0, opts.c_str()) == 0 ? 0 : errno;
}

int make_read_only(const std::string &path) {
  // Linux ignores MS_RDONLY when it creates a bind mount, so a second call remounts it read-only.
  if (mount(path.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) != 0)
    return errno;
  if (mount(nullptr, path.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY,
            nullptr) != 0)
    return errno;
  return 0;
}

} // namespace tour_test
