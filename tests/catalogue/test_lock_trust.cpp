// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

/* What a local user can do to the catalogue's locks. /dev/shm, where the
 * semaphore's file lies, is open to every user: whatever user nobody puts
 * at the semaphore's name before root's first operation must neither make
 * root's operations hang, nor make them wait for the takeover bound, nor
 * leave them without a lock that excludes the other processes. And a
 * process that can have neither lock reads, but does not write. */
#include <fcntl.h>
#include <grp.h>
#include <semaphore.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <syslog.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>

#include "base/paths.h"
#include "catalogue/catalogue_fixture.h"

namespace tour_test {
namespace {

using namespace std::chrono_literals;

constexpr uid_t kNobody = 65534;
/* The exit code of a child that could not become user nobody. */
constexpr int kNoSetuid = 98;

std::string sem_file(const Sandbox &box) { return "/dev/shm/sem." + box.sem_name(); }

/* Becomes user nobody; FALSE if this process may not. */
bool become_nobody() {
  return setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0;
}

/* Why these tests cannot run here, or "" when they can. */
std::string why_not_as_nobody() {
  if (geteuid() != 0)
    return "needs root, to act as user nobody";
  if (run_in_child([] { return become_nobody() ? 0 : kNoSetuid; }) != 0)
    return "this process may not become user nobody (e.g. a user namespace without it)";
  return "";
}

/* A process of user nobody that has put something at the semaphore's name
 * and lives on, keeping what it opened, until released. */
class PlantedByNobody {
public:
  PlantedByNobody(const std::function<bool()> &plant) {
    int ready[2], release[2];
    if (pipe(ready) != 0 || pipe(release) != 0)
      abort();
    fflush(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      close(release[1]);
      umask(0);
      char c = become_nobody() && plant() ? 'y' : 'n';
      (void)!write(ready[1], &c, 1);
      (void)!read(release[0], &c, 1);
      _exit(0);
    }
    close(ready[1]);
    close(release[0]);
    release_fd_ = release[1];
    char c = 0;
    planted_ = read(ready[0], &c, 1) == 1 && c == 'y';
    close(ready[0]);
  }
  ~PlantedByNobody() {
    close(release_fd_);
    waitpid(pid_, nullptr, 0);
  }
  bool planted() const { return planted_; }

private:
  pid_t pid_ = -1;
  int release_fd_ = -1;
  bool planted_ = false;
};

/* Waits for every child until the deadline, then kills what is left; the
 * number of children that exited with 0. */
int children_passed(const std::vector<pid_t> &pids, std::chrono::seconds limit, int *hung) {
  auto end = std::chrono::steady_clock::now() + limit;
  int passed = 0;
  *hung = 0;
  for (pid_t pid : pids) {
    int status = 0;
    pid_t done = 0;
    while ((done = waitpid(pid, &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() < end)
      usleep(2000);
    if (done == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      ++*hung;
      continue;
    }
    passed += WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  return passed;
}

constexpr int kWriters = 3;
constexpr int kSets = 150;

/* The value that writer w sets in slot 10 + i: each writer a key of its
 * own, so that every one of the kWriters * kSets values must be in the file
 * at the end, and a change lost to another writer's is missing. */
RecordedTourParam writer_param(int w, int i) {
  RecordedTourParam p{};
  p.slot = 10 + i;
  p.code = w == 0 ? RECORDED_TOUR_PARAM_NAME
                  : w == 1 ? RECORDED_TOUR_PARAM_STATUS : RECORDED_TOUR_PARAM_LOOPDELAY;
  p.int_value = i;
  g_snprintf(p.str_value, sizeof p.str_value, "w%d_%d", w, i);
  return p;
}

const char *writer_key(int w) { return w == 0 ? "name" : w == 1 ? "status" : "loopdelay"; }
std::string writer_value(int w, int i) {
  return w == 2 ? std::to_string(i) : "w" + std::to_string(w) + "_" + std::to_string(i);
}

/* One of root's writers, a new process that opens the catalogue after the
 * plant: all its sets succeed, it never took the semaphore over (so never
 * waited for the bound), and it logged only that it does not use what
 * stands at the semaphore's name. */
int root_writer(int w, int go_fd, const std::vector<LogLine> &expected_log) {
  char c;
  (void)!read(go_fd, &c, 1);
  clear_log();
  tour_key_file_init();
  int failures = 0;
  for (int i = 0; i < kSets; i++) {
    RecordedTourParam p = writer_param(w, i);
    failures += tour_key_file_recorded_tour_set_param(&p) != 0;
  }
  tour_key_file_finalize();
  if (failures > 0)
    fprintf(stderr, "writer %d: %d sets failed\n", w, failures);
  if (log_lines() != expected_log) {
    fprintf(stderr, "writer %d logged:\n", w);
    for (const auto &l : log_lines())
      fprintf(stderr, "  %d %s\n", l.priority, l.text.c_str());
    failures++;
  }
  return failures == 0 ? 0 : 1;
}

using LocalUser = CatalogueTest;

TEST_F(LocalUser, NothingAtTheSemaphoresNameHangsDelaysOrUnlocksRootsOperations) {
  std::string why = why_not_as_nobody();
  if (!why.empty())
    GTEST_SKIP() << why;
  const std::string path = sem_file(box), target_name = box.sem_name() + ".target";
  const std::string name = box.sem_name();
  struct {
    const char *what;
    std::function<bool()> plant; /* run as nobody, who lives on after it */
    std::string reason;          /* why root does not use it */
  } cases[] = {
      {"a file of mode 0666 held with flock",
       [&] {
         int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0666);
         return fd >= 0 && flock(fd, LOCK_EX) == 0; /* held while nobody lives */
       },
       "owned by user 65534"},
      {"a semaphore of value 0",
       [&] { return sem_open(name.c_str(), O_CREAT | O_EXCL, 0666, 0) != SEM_FAILED; },
       "owned by user 65534"},
      {"a directory", [&] { return mkdir(path.c_str(), 0777) == 0; }, "not a regular file"},
      {"a symbolic link to a semaphore of value 0",
       [&] {
         return sem_open(target_name.c_str(), O_CREAT | O_EXCL, 0666, 0) != SEM_FAILED &&
                symlink(("/dev/shm/sem." + target_name).c_str(), path.c_str()) == 0;
       },
       "a symbolic link"},
      {"a FIFO", [&] { return mkfifo(path.c_str(), 0666) == 0; }, "not a regular file"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(box.catalogue_path());
    generate();
    /* Whatever a killed run of another process that had this one's PID
     * left behind under the names. */
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
    sem_unlink(target_name.c_str());
    {
      PlantedByNobody nobody(c.plant);
      ASSERT_TRUE(nobody.planted()) << "nobody could not plant it at " << path;
      const std::vector<LogLine> expected_log{
          {LOG_WARNING, "Not using semaphore '" + path + "', " + c.reason}};
      int go[2];
      ASSERT_EQ(pipe(go), 0);
      std::vector<pid_t> writers;
      for (int w = 0; w < kWriters; w++) {
        fflush(nullptr);
        pid_t pid = fork();
        if (pid == 0) {
          close(go[1]);
          _exit(root_writer(w, go[0], expected_log));
        }
        writers.push_back(pid);
      }
      close(go[0]);
      close(go[1]); /* all start at once */
      int hung = 0;
      EXPECT_EQ(children_passed(writers, 60s, &hung), kWriters);
      EXPECT_EQ(hung, 0) << "root's operations hang";
    }
    int lost = 0;
    for (int w = 0; w < kWriters; w++)
      for (int i = 0; i < kSets; i++)
        lost += stored(10 + i, writer_key(w)) != writer_value(w, i);
    EXPECT_EQ(lost, 0) << "updates lost of " << kWriters * kSets;
    std::filesystem::remove(path, ec);
    sem_unlink(target_name.c_str());
  }
}

/* Root's own catalogue with a lock file that must be refused and a
 * semaphore that cannot be trusted: no lock excludes the other processes.
 * The reads still work (every write replaces the file whole), but nothing
 * is written, and the log says why. Without init, or after finalize, the
 * caller has chosen to go without the locks, and writes as before. */
TEST_F(LocalUser, WithoutEitherLockNothingIsWritten) {
  put(tour_group(0, 3) + free_group(1));
  const std::string before = catalogue();
  ASSERT_EQ(mkdir(sem_file(box).c_str(), 0700), 0);
  int fd = open(lock_file(box).c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
  ASSERT_TRUE(fd >= 0 && fchmod(fd, 0644) == 0);
  close(fd);
  tour_key_file_init();
  EXPECT_EQ(log_lines(),
            std::vector<LogLine>(
                {{LOG_WARNING, "Failed to open catalogue lock '" + lock_file(box) +
                                   "', open to group or others (mode 0644)"},
                 {LOG_WARNING, "Not using semaphore '" + sem_file(box) + "', not a regular file"}}));
  clear_log();
  RecordedTourInfo info = sentinel_info();
  EXPECT_EQ(tour_key_file_recorded_tour_fetch_recorded_tour(0, &info), 0);
  EXPECT_EQ(info.id, 3);
  const LogLine refused{LOG_ERR, "Failed writing to file '" + box.catalogue_path() +
                                     "', no cross-process lock held"};
  EXPECT_EQ(set_camera(0, 7), -1);
  gint32 slot_io = 0;
  EXPECT_EQ(tour_key_file_recorded_tour_create_recorded_tour(&slot_io, 0), -1);
  EXPECT_EQ(slot_io, -1);
  EXPECT_EQ(tour_key_file_recorded_tour_delete_recorded_tour(0), -1);
  EXPECT_FALSE(tour_key_file_generate_new_key_file("recordedtour", CATALOGUE_SLOTS, kSlotKeys));
  EXPECT_EQ(log_count(refused.priority, refused.text), 4);
  EXPECT_EQ(catalogue(), before);

  tour_key_file_finalize();
  EXPECT_EQ(set_camera(0, 8), 0);
  EXPECT_EQ(stored(0, "camera"), "8");
  rmdir(sem_file(box).c_str());
}

/* A semaphore's file can be checked only where no one else can replace it
 * between the check and sem_open: in a directory that others may write, it
 * must be sticky, as /dev/shm is. Moved through the test seam to one that
 * is not, the semaphore is not used, and the lock file alone excludes. */
TEST_F(LocalUser, ASemaphoreInADirectoryOthersMayWriteIsNotUsed) {
  const std::string dir = box.root() + "/shm";
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
  tour_lock_override(dir.c_str(), kTestTakeoverMs, TRUE);
  generate();
  tour_key_file_init();
  EXPECT_EQ(log_lines(),
            std::vector<LogLine>({{LOG_WARNING, "Not using semaphore '" + dir + "/sem." +
                                                    box.sem_name() +
                                                    "', in a directory where others may "
                                                    "replace it"}}));
  EXPECT_EQ(semaphore_value(box.sem_name()), -1) << "not even made";
  EXPECT_EQ(set_camera(0, 4), 0) << "under the lock file alone";
  EXPECT_EQ(stored(0, "camera"), "4");
  tour_key_file_finalize();
  ASSERT_EQ(chmod(dir.c_str(), 01777), 0);
  tour_key_file_init();
  EXPECT_EQ(log_count(LOG_WARNING, "Failed to create semaphore"), 0);
  EXPECT_EQ(semaphore_value(box.sem_name()), 1) << "sticky: used";
}

/* A program of another user on root's catalogue, as a CGI that the web
 * server runs as its own user: it may open neither root's lock file nor
 * root's semaphore. It reads the catalogue, and refuses to write. */
TEST_F(LocalUser, AnotherUsersProgramReadsButDoesNotWrite) {
  std::string why = why_not_as_nobody();
  if (!why.empty())
    GTEST_SKIP() << why;
  put(tour_group(0, 3));
  tour_key_file_init(); /* root's: makes the lock file and the semaphore */
  ASSERT_EQ(log_lines(), std::vector<LogLine>());
  tour_key_file_finalize();
  for (const std::string &dir : {box.root(), box.root() + "/etc", box.etc_dir()})
    chmod(dir.c_str(), 0755);
  chmod(box.catalogue_path().c_str(), 0644);
  if (run_in_child([&] { return become_nobody() && access(box.catalogue_path().c_str(), R_OK) == 0 ? 0 : 1; }) != 0)
    GTEST_SKIP() << "user nobody cannot reach the sandbox (" << box.root()
                 << ") through the directories above it";
  const std::string before = catalogue();
  int result = run_in_child([&] {
    if (!become_nobody())
      return kNoSetuid;
    clear_log();
    tour_key_file_init();
    EXPECT_EQ(log_lines(),
              std::vector<LogLine>({{LOG_WARNING, "Failed to open catalogue lock '" +
                                                      lock_file(box) + "', Permission denied"},
                                    {LOG_WARNING, "Failed to create semaphore"}}));
    RecordedTourInfo infos[CATALOGUE_SLOTS] = {};
    EXPECT_EQ(tour_key_file_recorded_tour_fetch_all_recorded_tours(infos, CATALOGUE_SLOTS), 0);
    EXPECT_EQ(infos[0].id, 3);
    clear_log();
    EXPECT_EQ(set_camera(0, 7), -1);
    EXPECT_EQ(log_lines(), std::vector<LogLine>({{LOG_ERR, "Failed writing to file '" +
                                                               box.catalogue_path() +
                                                               "', no cross-process lock held"}}));
    tour_key_file_finalize();
    return child_result();
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(catalogue(), before);
}

} // namespace
} // namespace tour_test
