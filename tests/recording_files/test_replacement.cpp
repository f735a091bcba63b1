// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

#include <fcntl.h>
#include <glib/gstdio.h>
#include <signal.h>
#include <string.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <iterator>
#include <random>
#include <string>

#include "base/paths.h"
#include "recording_fixture.h"

namespace recording_test {
namespace {

using tour_test::read_file;
using tour_test::write_file;

using ReplacementTest = RecordingFilesTest;

/* Flags shared with a forked player. */
struct Shared {
  std::atomic<int> stop{0};
  std::atomic<long> reads{0};
};

/* What a player that maps recording number found; 0 is success. */
enum PlayerResult { PLAYED = 0, HELD_MAP_CHANGED = 2, TORN_READ = 3, NOT_MAPPED = 4 };

/* Holds one map of the recording from the start, and maps it afresh again and
 * again: the held map must keep the first bytes, each fresh one must be one
 * whole recording (either content; never zeros, since a new recording leaves
 * the stored one in place until its copy). A SIGBUS ends it with 128 + 7. */
int play(Shared *shared, gint32 number, const std::string &first, const std::string &second) {
  void *held = nullptr;
  gint32 held_fd = -1, held_size = 0;
  if (get_mmap_of_existing_file(&held, &held_fd, &held_size, number) != 0)
    return NOT_MAPPED;
  while (!shared->stop.load()) {
    if (memcmp(held, first.data(), first.size()) != 0)
      return HELD_MAP_CHANGED;
    void *map = nullptr;
    gint32 fd = -1, size = 0;
    if (get_mmap_of_existing_file(&map, &fd, &size, number) != 0)
      return NOT_MAPPED;
    bool whole = static_cast<size_t>(size) == first.size() &&
                 (memcmp(map, first.data(), size) == 0 || memcmp(map, second.data(), size) == 0);
    munmap(map, size);
    close(fd);
    if (!whole)
      return TORN_READ;
    shared->reads.fetch_add(1);
  }
  munmap(held, held_size);
  close(held_fd);
  return PLAYED;
}

/* A player reads recording 5 while it is recorded anew (the data written
 * through the map and copied), copied from a file and imported the way
 * tourctl does (read into the new map, then copied), 100 times each. */
TEST_F(ReplacementTest, PlaybackDuringRewritesSeesWholeRecordingsOnly) {
  const size_t length = 64 * 1024;
  const std::string contents[2] = {filled(length, 1), filled(length, 2)};
  write_file(recording(5), contents[0]);
  const std::string files[2] = {box.root() + "/first", box.root() + "/second"};
  write_file(files[0], contents[0]);
  write_file(files[1], contents[1]);

  auto *shared = static_cast<Shared *>(mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE,
                                            MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(shared, MAP_FAILED);
  new (shared) Shared;
  fflush(nullptr);
  pid_t player = fork();
  if (player == 0)
    _exit(play(shared, 5, contents[0], contents[1]));
  ASSERT_GT(player, 0);
  while (shared->reads.load() == 0 && waitpid(player, nullptr, WNOHANG) == 0)
    usleep(1000);

  auto new_map = [&](int *fd, void **map) {
    gint32 size = 0;
    ASSERT_EQ(get_mmap_of_new_file(map, fd, &size, 5, static_cast<gint32>(length)), 0);
  };
  for (int round = 0; round < 100; round++) {
    const int which = (round + 1) % 2;
    SCOPED_TRACE(round);
    int fd = -1;
    void *map = nullptr;
    /* recorded anew */
    new_map(&fd, &map);
    memcpy(map, contents[which].data(), length);
    EXPECT_EQ(recorded_tour_file_copy(5, fd), 0);
    munmap(map, length);
    close(fd);
    EXPECT_EQ(remove_recorded_temp_file(5), 0);
    /* copied from a file */
    int source = open(files[1 - which].c_str(), O_RDONLY);
    EXPECT_EQ(recorded_tour_file_copy(5, source), 0);
    close(source);
    /* imported */
    new_map(&fd, &map);
    /* read() straight into the write-only map is refused under emulation,
     * so the bytes go through a buffer, as a program reading them would. */
    std::string imported(length, '\0');
    source = open(files[which].c_str(), O_RDONLY);
    EXPECT_EQ(read(source, imported.data(), length), static_cast<ssize_t>(length));
    close(source);
    memcpy(map, imported.data(), length);
    EXPECT_EQ(recorded_tour_file_copy(5, fd), 0);
    munmap(map, length);
    close(fd);
    EXPECT_EQ(remove_recorded_temp_file(5), 0);
  }
  long reads_during = shared->reads.load();
  shared->stop.store(1);
  int status = 0;
  ASSERT_EQ(waitpid(player, &status, 0), player);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == PLAYED)
      << "player: exit " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1) << ", signal "
      << (WIFSIGNALED(status) ? WTERMSIG(status) : 0) << " (7 is SIGBUS)";
  EXPECT_GT(reads_during, 1) << "the player did not read during the rewrites";
  EXPECT_EQ(read_file(recording(5)), contents[0]);
  EXPECT_TRUE(staging_files().empty());
  munmap(shared, sizeof(Shared));
}

/* A directory on a filesystem in memory, where a flush costs nothing; the
 * sandbox itself where there is none. Removed with its contents. */
class MemoryDirectory {
public:
  explicit MemoryDirectory(const std::string &fallback) {
    struct statfs fs;
    if (statfs("/dev/shm", &fs) == 0 && fs.f_type == 0x01021994 /* TMPFS_MAGIC */) {
      char templ[] = "/dev/shm/tourtest-copy-XXXXXX";
      if (g_mkdtemp(templ) != nullptr)
        path_ = templ, owned_ = true;
    }
    if (!owned_)
      path_ = fallback;
  }
  ~MemoryDirectory() {
    std::error_code ec;
    if (owned_)
      std::filesystem::remove_all(path_, ec);
  }
  const std::string &path() const { return path_; }

private:
  std::string path_;
  bool owned_ = false;
};

double seconds_since(const struct timespec &start) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec - start.tv_sec) +
         static_cast<double>(now.tv_nsec - start.tv_nsec) / 1e9;
}

/* SIGKILL at random moments of an 8 MiB copy: the recording is always the
 * earlier one or the new one, whole. At most one staging file is left, since
 * each copy removes the one a killed copy left before it. */
TEST_F(ReplacementTest, KillDuringACopyLeavesTheOldOrTheNewRecording) {
  MemoryDirectory memory(box.root());
  const std::string etc = memory.path() + "/copy-etc", tmp = memory.path() + "/copy-tmp";
  std::filesystem::create_directories(etc);
  std::filesystem::create_directories(tmp);
  tour_paths_override(etc.c_str(), tmp.c_str(), nullptr);
  const std::string target = etc + "/rectour9";

  const size_t length = 8 * 1024 * 1024;
  const std::string earlier = filled(length, 3), next = filled(length, 4);
  write_file(tmp + "/rectour9", next);
  int source = open((tmp + "/rectour9").c_str(), O_RDONLY);
  ASSERT_GE(source, 0);

  struct timespec start;
  clock_gettime(CLOCK_MONOTONIC, &start);
  ASSERT_EQ(recorded_tour_file_copy(9, source), 0);
  const double duration = seconds_since(start);

  unsigned seed = static_cast<unsigned>(start.tv_nsec);
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> moment(0, 1.3 * duration);
  int during = 0, before_or_after = 0;
  std::string stray;
  write_file(target, earlier);
  for (int i = 0; i < 300 && during < 12; i++) {
    SCOPED_TRACE("kill " + std::to_string(i) + ", seed " + std::to_string(seed));
    fflush(nullptr);
    pid_t copier = fork();
    if (copier == 0)
      _exit(recorded_tour_file_copy(9, source) == 0 ? 0 : 1);
    ASSERT_GT(copier, 0);
    usleep(static_cast<useconds_t>(moment(random) * 1e6));
    kill(copier, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(copier, &status, 0), copier);
    ASSERT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << "the copy failed";

    std::string now = read_file(target);
    bool is_earlier = now == earlier;
    ASSERT_TRUE(is_earlier || now == next) << "a cut recording of " << now.size() << " bytes";
    std::vector<std::string> left;
    for (const auto &entry : std::filesystem::directory_iterator(etc))
      if (entry.path().filename() != "rectour9")
        left.push_back(entry.path());
    ASSERT_LE(left.size(), 1u);
    if (!left.empty() && left[0] != stray) {
      during++; /* this copy's own */
      stray = left[0];
    } else {
      before_or_after++;
    }
    if (!is_earlier)
      write_file(target, earlier);
  }
  ASSERT_EQ(recorded_tour_file_copy(9, source), 0);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(etc), {}), 1)
      << "a completed copy left a staging file";
  close(source);
  tour_paths_override(box.etc_dir().c_str(), box.tmp_dir().c_str(), nullptr);
  RecordProperty("kills_during_copy", during);
  EXPECT_GE(during, 1) << "no kill landed inside a copy of " << duration << " s; "
                       << before_or_after << " before its staging file or after its rename";
}

/* Two writers of one number at once: neither's clean-up takes the other's
 * staging file for a stray, so every copy completes. */
TEST_F(ReplacementTest, ConcurrentWritersOfANumberDoNotRemoveEachOthersFiles) {
  MemoryDirectory memory(box.root());
  const std::string etc = memory.path() + "/both-etc";
  std::filesystem::create_directories(etc);
  tour_paths_override(etc.c_str(), nullptr, nullptr);
  const std::string contents[2] = {filled(64 * 1024, 5), filled(64 * 1024, 6)};
  pid_t writers[2];
  for (int w = 0; w < 2; w++) {
    const std::string source = memory.path() + "/source" + std::to_string(w);
    write_file(source, contents[w]);
    fflush(nullptr);
    writers[w] = fork();
    if (writers[w] == 0) {
      int fd = open(source.c_str(), O_RDONLY);
      for (int i = 0; i < 300; i++)
        if (recorded_tour_file_copy(6, fd) != 0)
          _exit(1);
      _exit(0);
    }
    ASSERT_GT(writers[w], 0);
  }
  for (pid_t writer : writers) {
    int status = 0;
    ASSERT_EQ(waitpid(writer, &status, 0), writer);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a copy failed";
  }
  const std::string now = read_file(etc + "/rectour6");
  EXPECT_TRUE(now == contents[0] || now == contents[1]);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(etc), {}), 1);
  tour_paths_override(box.etc_dir().c_str(), nullptr, nullptr);
}

/* Each write of a number first removes the staging files of that number that
 * nobody holds (those of killed writers); a writer at work holds its own, and
 * nothing else in the directory is touched. */
TEST_F(ReplacementTest, WritesRemoveStrayStagingFilesOfTheirNumberOnly) {
  const std::string dir = box.etc_dir() + "/";
  const std::string victim = box.root() + "/victim";
  struct Planted {
    const char *name;
    bool removed;
  } planted[] = {
      {".rectour7.00000000000000aa", true},           /* left by a killed writer */
      {".rectour7.00000000000000bb", false},          /* a writer at work: locked */
      {".rectour8.00000000000000cc", false},          /* another number's */
      {".rectour7.00000000000000dd.x", false},        /* not a staging name */
      {".rectour7.00000000000000ee", false},          /* a link, not a file */
      {".rectour7.00000000000000ff", false},          /* a FIFO */
  };
  struct Writer {
    const char *name;
    std::function<void()> write;
  } writers[] = {
      {"get_mmap_of_new_file",
       [&] {
         void *ptp = nullptr;
         gint32 fd = -1, size = 0;
         ASSERT_EQ(get_mmap_of_new_file(&ptp, &fd, &size, 7, 10), 0);
         munmap(ptp, size);
         close(fd);
       }},
      {"recorded_tour_file_copy",
       [&] {
         write_file(temp(7), "copied");
         int source = open(temp(7).c_str(), O_RDONLY);
         ASSERT_EQ(recorded_tour_file_copy(7, source), 0);
         close(source);
       }},
  };
  for (const Writer &w : writers) {
    SCOPED_TRACE(w.name);
    write_file(victim, "someone else's data");
    for (const Planted &p : planted) {
      const std::string at = dir + p.name;
      if (strstr(p.name, "ee"))
        ASSERT_EQ(symlink(victim.c_str(), at.c_str()), 0);
      else if (strstr(p.name, "ff"))
        ASSERT_EQ(mkfifo(at.c_str(), 0600), 0);
      else
        write_file(at, "staged");
    }
    int held = open((dir + planted[1].name).c_str(), O_RDONLY);
    ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
    w.write();
    for (const Planted &p : planted) {
      struct stat st;
      EXPECT_EQ(lstat((dir + p.name).c_str(), &st) != 0, p.removed) << p.name;
      unlink((dir + p.name).c_str());
    }
    close(held);
    EXPECT_EQ(read_file(victim), "someone else's data");
    EXPECT_TRUE(staging_files().empty());
  }
}

} // namespace
} // namespace recording_test
