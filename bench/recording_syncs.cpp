// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

/* What the flushes of the recording files cost: each operation whose syncs
 * changed, timed in two builds of the shared library loaded side by side
 * (--old=LIB and --new=LIB, both built with the same TOUR_DEV_ETC_DIR and
 * TOUR_DEV_TMP_DIR, given again as --etc=DIR and --tmp=DIR), and its floor,
 * the least that does the same durably, written out here. Every repetition of
 * each is interleaved with the others in one run; the medians, and the
 * ratios new/old and new/floor, are printed at the end.
 *
 * The operations, for a 64 KiB and a 4 MiB recording:
 *   remove_recording  remove_recorded_tour_file
 *   remove_temp       remove_recorded_temp_file
 *   new_map_fresh     get_mmap_of_new_file for a number with no recording
 *   new_map_stored    get_mmap_of_new_file over a stored recording
 *   record_stored     the daemon's course over a stored recording: new map,
 *                     the data written through it, the copy, unmap, close,
 *                     removal of the temporary file
 * Only the operation is timed; what each iteration needs before it (files
 * written and flushed, the filesystem synced) is not. bench/recording_syncs.sh
 * builds both libraries on ext4 and runs this. */
#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "median_reporter.h"
#include "recordedtour/recording_files.h"

namespace {

std::string etc_dir, tmp_dir;

/* The recording functions of one build of the library. */
struct Library {
  std::string name;
  decltype(&get_mmap_of_new_file) new_map;
  decltype(&recorded_tour_file_copy) copy;
  decltype(&remove_recorded_tour_file) remove_recording;
  decltype(&remove_recorded_temp_file) remove_temp;
};

bool load(const char *path, Library &lib) {
  /* Local, so that two builds with the same symbols live side by side. */
  void *handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    fprintf(stderr, "%s\n", dlerror());
    return false;
  }
  lib.new_map = reinterpret_cast<decltype(lib.new_map)>(dlsym(handle, "get_mmap_of_new_file"));
  lib.copy = reinterpret_cast<decltype(lib.copy)>(dlsym(handle, "recorded_tour_file_copy"));
  lib.remove_recording =
      reinterpret_cast<decltype(lib.remove_recording)>(dlsym(handle, "remove_recorded_tour_file"));
  lib.remove_temp =
      reinterpret_cast<decltype(lib.remove_temp)>(dlsym(handle, "remove_recorded_temp_file"));
  return lib.new_map && lib.copy && lib.remove_recording && lib.remove_temp;
}

std::string recording(gint32 n) { return etc_dir + "/rectour" + std::to_string(n); }
std::string temp(gint32 n) { return tmp_dir + "/rectour" + std::to_string(n); }

void fsync_dir(const std::string &dir) {
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  fsync(fd);
  close(fd);
}

/* Writes length bytes to path and puts everything on storage, so that the
 * timed operation pays for nothing of what came before it. */
void stored_file(const std::string &path, long length) {
  std::vector<char> block(64 * 1024, 'r');
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  for (long done = 0; done < length; done += static_cast<long>(block.size()))
    if (write(fd, block.data(), block.size()) < 0)
      abort();
  fsync(fd);
  close(fd);
}

void settle() {
  int fd = open(etc_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  syncfs(fd);
  close(fd);
  fd = open(tmp_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  syncfs(fd);
  close(fd);
}

double now() {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

/* One case: a library (nullptr: the floor), a recording number of its own
 * and a length. */
struct Case {
  const Library *lib;
  gint32 number;
  long length;
};

/* The floor of a new map: the temporary file made afresh, allocated, mapped. */
void *floor_temp_map(gint32 n, long length, int *fd) {
  unlink(temp(n).c_str());
  *fd = open(temp(n).c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  posix_fallocate(*fd, 0, length);
  return mmap(nullptr, static_cast<size_t>(length), PROT_WRITE, MAP_SHARED, *fd, 0);
}

/* The floor of a durable reservation: zeros allocated in a new file,
 * flushed, renamed in, and the directory flushed. */
void floor_reservation(gint32 n, long length) {
  const std::string staging = etc_dir + "/.floor" + std::to_string(n);
  int fd = open(staging.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  posix_fallocate(fd, 0, length);
  fsync(fd);
  close(fd);
  rename(staging.c_str(), recording(n).c_str());
  fsync_dir(etc_dir);
}

/* The floor of a durable copy in 1024-byte chunks. */
void floor_copy(gint32 n, int source) {
  const std::string staging = etc_dir + "/.floor" + std::to_string(n);
  int out = open(staging.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  char buffer[1024];
  lseek(source, 0, SEEK_SET);
  ssize_t got;
  while ((got = read(source, buffer, sizeof buffer)) > 0)
    if (write(out, buffer, static_cast<size_t>(got)) != got)
      abort();
  fsync(out);
  close(out);
  rename(staging.c_str(), recording(n).c_str());
  fsync_dir(etc_dir);
}

void floor_remove(const std::string &path, const std::string &dir) {
  unlink(path.c_str());
  fsync_dir(dir);
}

/* A removal of a file written and flushed before it, timed. */
void time_removal(benchmark::State &state, const std::string &path, const std::string &dir,
                  const Case &c, decltype(&remove_recorded_tour_file) remove) {
  for (auto _ : state) {
    stored_file(path, c.length);
    fsync_dir(dir);
    double start = now();
    if (remove == nullptr)
      floor_remove(path, dir);
    else if (remove(c.number) != 0)
      state.SkipWithError("removal failed");
    state.SetIterationTime(now() - start);
  }
}

void remove_recording(benchmark::State &state, Case c) {
  time_removal(state, recording(c.number), etc_dir, c,
               c.lib ? c.lib->remove_recording : nullptr);
}

void remove_temp(benchmark::State &state, Case c) {
  time_removal(state, temp(c.number), tmp_dir, c, c.lib ? c.lib->remove_temp : nullptr);
}

/* A new map, timed; unmapped and closed after. */
void time_new_map(benchmark::State &state, const Case &c, bool fresh) {
  void *map = nullptr;
  gint32 fd = -1, size = static_cast<gint32>(c.length);
  double start = now();
  if (c.lib) {
    if (c.lib->new_map(&map, &fd, &size, c.number, static_cast<gint32>(c.length)) != 0)
      state.SkipWithError("new map failed");
  } else {
    if (fresh)
      floor_reservation(c.number, c.length);
    map = floor_temp_map(c.number, c.length, &fd);
  }
  state.SetIterationTime(now() - start);
  munmap(map, static_cast<size_t>(size));
  close(fd);
}

void new_map_fresh(benchmark::State &state, Case c) {
  for (auto _ : state) {
    unlink(recording(c.number).c_str());
    unlink(temp(c.number).c_str());
    settle();
    time_new_map(state, c, true);
  }
}

void new_map_stored(benchmark::State &state, Case c) {
  for (auto _ : state) {
    stored_file(recording(c.number), c.length);
    unlink(temp(c.number).c_str());
    settle();
    time_new_map(state, c, false);
  }
}

void record_stored(benchmark::State &state, Case c) {
  std::string data(static_cast<size_t>(c.length), 'd');
  for (auto _ : state) {
    stored_file(recording(c.number), c.length);
    unlink(temp(c.number).c_str());
    settle();
    void *map = nullptr;
    gint32 fd = -1, size = static_cast<gint32>(c.length);
    double start = now();
    if (c.lib) {
      if (c.lib->new_map(&map, &fd, &size, c.number, size) != 0)
        state.SkipWithError("new map failed");
      memcpy(map, data.data(), data.size());
      if (c.lib->copy(c.number, fd) != 0)
        state.SkipWithError("copy failed");
      munmap(map, static_cast<size_t>(size));
      close(fd);
      if (c.lib->remove_temp(c.number) != 0)
        state.SkipWithError("removal failed");
    } else {
      map = floor_temp_map(c.number, c.length, &fd);
      memcpy(map, data.data(), data.size());
      floor_copy(c.number, fd);
      munmap(map, static_cast<size_t>(size));
      close(fd);
      floor_remove(temp(c.number), tmp_dir);
    }
    state.SetIterationTime(now() - start);
  }
}

const char *flag_value(int argc, char **argv, const char *name) {
  const size_t n = strlen(name);
  for (int i = 1; i < argc; i++)
    if (strncmp(argv[i], name, n) == 0 && argv[i][n] == '=')
      return argv[i] + n + 1;
  return nullptr;
}

} // namespace

int main(int argc, char **argv) {
  const char *old_path = flag_value(argc, argv, "--old");
  const char *new_path = flag_value(argc, argv, "--new");
  const char *etc = flag_value(argc, argv, "--etc");
  const char *tmp = flag_value(argc, argv, "--tmp");
  if (!old_path || !new_path || !etc || !tmp) {
    fprintf(stderr, "usage: %s --old=LIB --new=LIB --etc=DIR --tmp=DIR [benchmark flags]\n"
                    "(bench/recording_syncs.sh builds both and runs this)\n",
            argv[0]);
    return 2;
  }
  etc_dir = etc;
  tmp_dir = tmp;
  Library libs[2] = {{"old", {}, {}, {}, {}}, {"new", {}, {}, {}, {}}};
  if (!load(old_path, libs[0]) || !load(new_path, libs[1]))
    return 1;

  std::vector<char *> args = {argv[0]};
  char repetitions[] = "--benchmark_repetitions=15";
  char aggregates[] = "--benchmark_report_aggregates_only=true";
  char interleave[] = "--benchmark_enable_random_interleaving=true";
  args.insert(args.end(), {repetitions, aggregates, interleave});
  for (int i = 1; i < argc; i++)
    if (strncmp(argv[i], "--benchmark_", 12) == 0)
      args.push_back(argv[i]); /* any given on the command line wins */
  int n = static_cast<int>(args.size());
  benchmark::Initialize(&n, args.data());

  struct Operation {
    const char *name;
    void (*run)(benchmark::State &, Case);
  } operations[] = {{"remove_recording", remove_recording},
                    {"remove_temp", remove_temp},
                    {"new_map_fresh", new_map_fresh},
                    {"new_map_stored", new_map_stored},
                    {"record_stored", record_stored}};
  const long lengths[] = {64L << 10, 4L << 20};
  const char *variants[] = {"old", "new", "floor"};
  gint32 number = 0;
  for (const Operation &op : operations)
    for (long length : lengths)
      for (int v = 0; v < 3; v++) {
        const std::string name = std::string(op.name) + "_" +
                                 (length < (1L << 20) ? std::to_string(length >> 10) + "KiB"
                                                      : std::to_string(length >> 20) + "MiB") +
                                 "/" + variants[v];
        benchmark::RegisterBenchmark(name.c_str(), op.run,
                                     Case{v < 2 ? &libs[v] : nullptr, ++number, length})
            ->UseManualTime()
            ->Iterations(20)
            ->Unit(benchmark::kMicrosecond);
      }

  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  printf("\nmedians (us) and ratios\n%-24s %10s %10s %10s %9s %9s\n", "operation", "old", "new",
         "floor", "new/old", "new/floor");
  for (const Operation &op : operations)
    for (const char *size : {"64KiB", "4MiB"}) {
      const std::string base = std::string(op.name) + "_" + size + "/";
      const double o = reporter.medians[base + "old"], w = reporter.medians[base + "new"],
                   f = reporter.medians[base + "floor"];
      if (o <= 0 || w <= 0 || f <= 0)
        continue;
      printf("%-24s %10.1f %10.1f %10.1f %8.2fx %8.2fx\n", (base.substr(0, base.size() - 1)).c_str(),
             o, w, f, w / o, w / f);
    }
  for (gint32 i = 1; i <= number; i++) {
    unlink(recording(i).c_str());
    unlink(temp(i).c_str());
  }
  return 0;
}
