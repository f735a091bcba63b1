// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

#include <fcntl.h>
#include <glib/gstdio.h>
#include <signal.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <random>
#include <string>

#include "base/paths.h"
#include "recording_fixture.h"

namespace recording_test {
namespace {

using tour_test::read_file;
using tour_test::write_file;

using ReplacementTest = RecordingFilesTest;

std::string filled(size_t length, unsigned seed) {
  std::string s(length, '\0');
  for (size_t i = 0; i < length; i++)
    s[i] = static_cast<char>((i * 131 + seed * 17 + i / 4096) | 1); /* never zero */
  return s;
}

/* Flags shared with a forked player. */
struct Shared {
  std::atomic<int> stop{0};
  std::atomic<long> reads{0};
};

/* What a player that maps recording number found; 0 is success. */
enum PlayerResult { PLAYED = 0, HELD_MAP_CHANGED = 2, TORN_READ = 3, NOT_MAPPED = 4 };

/* Holds one map of the recording from the start, and maps it afresh again and
 * again: the held map must keep the first bytes, each fresh one must be one
 * whole recording (either content, or the zeros of a new reservation). A
 * SIGBUS ends it with 128 + 7. */
int play(Shared *shared, gint32 number, const std::string &first, const std::string &second) {
  void *held = nullptr;
  gint32 held_fd = -1, held_size = 0;
  if (get_mmap_of_existing_file(&held, &held_fd, &held_size, number) != 0)
    return NOT_MAPPED;
  const std::string zeros(first.size(), '\0');
  while (!shared->stop.load()) {
    if (memcmp(held, first.data(), first.size()) != 0)
      return HELD_MAP_CHANGED;
    void *map = nullptr;
    gint32 fd = -1, size = 0;
    if (get_mmap_of_existing_file(&map, &fd, &size, number) != 0)
      return NOT_MAPPED;
    bool whole = static_cast<size_t>(size) == first.size() &&
                 (memcmp(map, first.data(), size) == 0 ||
                  memcmp(map, second.data(), size) == 0 || memcmp(map, zeros.data(), size) == 0);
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

/* A player reads recording 5 while it is recorded anew (zeros, then the data
 * written through the map and copied), copied from a file and imported the
 * way tourctl does (read into the new map, then copied), 100 times each. */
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
    source = open(files[which].c_str(), O_RDONLY);
    EXPECT_EQ(read(source, map, length), static_cast<ssize_t>(length));
    close(source);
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
 * earlier one or the new one, whole; at most one staging file is left. */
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
    if (left.empty()) {
      before_or_after++;
    } else {
      during++;
      EXPECT_EQ(unlink(left[0].c_str()), 0);
    }
    if (!is_earlier)
      write_file(target, earlier);
  }
  close(source);
  tour_paths_override(box.etc_dir().c_str(), box.tmp_dir().c_str(), nullptr);
  RecordProperty("kills_during_copy", during);
  EXPECT_GE(during, 1) << "no kill landed inside a copy of " << duration << " s; "
                       << before_or_after << " before its staging file or after its rename";
}

} // namespace
} // namespace recording_test
