// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

/* Events between processes: a private message bus (dbus-daemon) for the
 * test, probe processes that listen and publish through it. */
#include <gtest/gtest.h>
#include <glib.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "harness/emulation.h"

namespace {

/* The probe's command line; the probe is a target program, started through
 * the emulator in a cross build. */
std::vector<std::string> probe(const std::vector<std::string> &args) {
  return tour_test::target_argv(EVENTBUS_PROBE, args);
}

/* A child process with its stdout on a pipe. */
struct Child {
  GPid pid = 0;
  int out = -1;
  std::string buffered;

  bool start(const std::vector<std::string> &args, const std::string &address,
             std::string *why) {
    std::vector<char *> argv;
    for (const auto &a : args)
      argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    gchar **env = g_get_environ();
    env = g_environ_setenv(env, "EVENTBUS_ADDRESS", address.c_str(), TRUE);
    GError *error = nullptr;
    bool ok = g_spawn_async_with_pipes(nullptr, argv.data(), env,
                                       (GSpawnFlags)(G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_SEARCH_PATH),
                                       nullptr, nullptr, &pid, nullptr, &out, nullptr, &error);
    g_strfreev(env);
    if (!ok) {
      *why = error->message;
      g_error_free(error);
    }
    return ok;
  }

  /* The next line, or "" after end of output or a minute without one (a
   * limit against hanging, not a timing requirement). */
  std::string line() {
    for (;;) {
      size_t nl = buffered.find('\n');
      if (nl != std::string::npos) {
        std::string l = buffered.substr(0, nl);
        buffered.erase(0, nl + 1);
        return l;
      }
      pollfd p{out, POLLIN, 0};
      if (poll(&p, 1, 60000) <= 0)
        return "";
      char buf[256];
      ssize_t n = read(out, buf, sizeof buf);
      if (n <= 0)
        return "";
      buffered.append(buf, (size_t)n);
    }
  }

  int wait() {
    int status = 0;
    waitpid(pid, &status, 0);
    pid = 0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  void stop() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
      pid = 0;
    }
    if (out >= 0)
      close(out);
    out = -1;
  }
  ~Child() { stop(); }
};

class EventBusCrossProcess : public ::testing::Test {
protected:
  void SetUp() override {
    GError *error = nullptr;
    gchar *dir = g_dir_make_tmp("eventbus-XXXXXX", &error);
    ASSERT_NE(dir, nullptr) << error->message;
    dir_ = dir;
    g_free(dir);
    std::string why;
    if (!daemon_.start({"dbus-daemon", "--session", "--nofork", "--print-address=1",
                        "--address=unix:dir=" + dir_},
                       "", &why))
      GTEST_SKIP() << "no dbus-daemon to link the processes: " << why;
    address_ = daemon_.line();
    ASSERT_NE(address_, "") << "dbus-daemon printed no address";
  }
  void TearDown() override {
    daemon_.stop();
    if (!dir_.empty()) {
      gchar *cmd = g_strdup_printf("rm -rf '%s'", dir_.c_str());
      EXPECT_EQ(system(cmd), 0);
      g_free(cmd);
    }
  }

  void publish(const std::vector<std::string> &pairs) {
    Child p;
    std::vector<std::string> args{"publish"};
    args.insert(args.end(), pairs.begin(), pairs.end());
    args = probe(args);
    std::string why;
    ASSERT_TRUE(p.start(args, address_, &why)) << why;
    EXPECT_EQ(p.wait(), 0);
  }

  std::string dir_, address_;
  Child daemon_;
};

TEST_F(EventBusCrossProcess, ListenerSeesMatchingEventsOfAnotherProcess) {
  Child listener;
  std::string why;
  ASSERT_TRUE(listener.start(probe({"listen", "2", "topic0=PTZController", "topic1=Move"}),
                             address_, &why))
      << why;
  ASSERT_EQ(listener.line(), "ready shared");
  publish({"topic0=PTZController", "topic1=Move", "topic2=Channel_3", "n=1"});
  publish({"topic0=PTZController", "topic1=PTZPresets", "topic2=Channel_3", "n=2"});
  publish({"topic0=PTZController", "topic1=Move", "topic2=Channel_4", "n=3"});
  EXPECT_EQ(listener.line(), "topic0=PTZController topic1=Move topic2=Channel_3 n=1");
  EXPECT_EQ(listener.line(), "topic0=PTZController topic1=Move topic2=Channel_4 n=3");
  EXPECT_EQ(listener.wait(), 0);
}

TEST_F(EventBusCrossProcess, OwnEventsArriveOnceAndOthersToo) {
  Child a, b;
  std::string why;
  /* a handles its own event before it reports ready; c's event comes
   * after. Were a's own event also taken back from the message bus, it would
   * arrive twice before c's. */
  ASSERT_TRUE(a.start(probe({"listen", "2", "--publish", "own=a,n=1"}), address_, &why))
      << why;
  EXPECT_EQ(a.line(), "n=1 own=a");
  ASSERT_EQ(a.line(), "ready shared");
  ASSERT_TRUE(b.start(probe({"listen", "1"}), address_, &why)) << why;
  ASSERT_EQ(b.line(), "ready shared");
  publish({"own=c", "n=2"});
  EXPECT_EQ(a.line(), "n=2 own=c");
  EXPECT_EQ(b.line(), "n=2 own=c");
  EXPECT_EQ(a.wait(), 0);
  EXPECT_EQ(b.wait(), 0);
}

TEST_F(EventBusCrossProcess, WithoutAnAddressTheBusIsPrivate) {
  Child listener;
  std::string why;
  ASSERT_TRUE(listener.start(probe({"listen", "1", "--publish", "n=1"}), "", &why))
      << why;
  EXPECT_EQ(listener.line(), "n=1");
  EXPECT_EQ(listener.line(), "ready private");
  EXPECT_EQ(listener.wait(), 0);
}

} // namespace
