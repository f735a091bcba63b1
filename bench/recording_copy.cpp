// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

/* The copy of a finished recording to storage, side by side with its floor
 * (the same 1024-byte read/write loop into a new file, its fsync, the rename
 * over the recording and the directory's fsync, written out here), with the
 * same loop writing the recording in place with one fsync, and with cp(1),
 * for a 1 MiB and a 64 MiB recording. Every repetition of each is
 * interleaved with the others in one run; the medians and their ratios to
 * the floor are printed at the end. */
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "base/paths.h"
#include "median_reporter.h"
#include "recordedtour/recording_files.h"

extern char **environ;

namespace {

std::string work_dir, etc_dir, tmp_dir;

struct Recording {
  gint32 number;
  long length;
  std::string source; /* the temporary file the copy reads */
  int source_fd;
};
std::vector<Recording> recordings;

void make_source(Recording &r) {
  r.source = tmp_dir + "/rectour" + std::to_string(r.number);
  int fd = open(r.source.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  std::vector<char> block(1 << 16);
  for (size_t i = 0; i < block.size(); i++)
    block[i] = static_cast<char>(i * 31 + 7);
  for (long done = 0; done < r.length; done += static_cast<long>(block.size()))
    if (write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size()))
      abort();
  r.source_fd = fd;
}

std::string destination(const Recording &r) {
  return etc_dir + "/rectour" + std::to_string(r.number);
}

void library_copy(benchmark::State &state, const Recording *r) {
  for (auto _ : state)
    if (recorded_tour_file_copy(r->number, r->source_fd) != 0)
      state.SkipWithError("copy failed");
  state.SetBytesProcessed(state.iterations() * r->length);
}

/* The loop of 1024-byte chunks from the start of the source into out. */
void copy_chunks(benchmark::State &state, const Recording *r, int out) {
  char buffer[1024];
  lseek(r->source_fd, 0, SEEK_SET);
  ssize_t n;
  while ((n = read(r->source_fd, buffer, sizeof buffer)) > 0)
    if (write(out, buffer, static_cast<size_t>(n)) != n)
      state.SkipWithError("write failed");
}

/* The least a copy in 1024-byte chunks that replaces the recording whole and
 * ends on storage can do. */
void floor_copy(benchmark::State &state, const Recording *r) {
  std::string dest = destination(*r);
  std::string staging = etc_dir + "/.staging";
  for (auto _ : state) {
    int out = open(staging.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    copy_chunks(state, r, out);
    fsync(out);
    close(out);
    if (rename(staging.c_str(), dest.c_str()) != 0)
      state.SkipWithError("rename failed");
    int dir = open(etc_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    fsync(dir);
    close(dir);
  }
  state.SetBytesProcessed(state.iterations() * r->length);
}

/* The same loop writing the recording in place, with one fsync: what the copy
 * did before it replaced the recording whole, for the price of that. */
void in_place_copy(benchmark::State &state, const Recording *r) {
  std::string dest = destination(*r);
  for (auto _ : state) {
    int out = open(dest.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    copy_chunks(state, r, out);
    fsync(out);
    close(out);
  }
  state.SetBytesProcessed(state.iterations() * r->length);
}

/* cp as the system's own copy. It does not flush to storage; its data is
 * flushed outside the timing, so that whatever runs next does not pay for it. */
void cp_copy(benchmark::State &state, const Recording *r) {
  std::string dest = destination(*r);
  char *argv[] = {const_cast<char *>("cp"), const_cast<char *>(r->source.c_str()),
                  const_cast<char *>(dest.c_str()), nullptr};
  for (auto _ : state) {
    pid_t pid;
    int status = 0;
    if (posix_spawnp(&pid, "cp", nullptr, nullptr, argv, environ) != 0 ||
        waitpid(pid, &status, 0) != pid || status != 0)
      state.SkipWithError("cp failed");
    state.PauseTiming();
    int out = open(dest.c_str(), O_RDONLY);
    fsync(out);
    close(out);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * r->length);
}

void remove_tree() {
  for (const Recording &r : recordings) {
    close(r.source_fd);
    g_unlink(r.source.c_str());
    g_unlink(destination(r).c_str());
  }
  g_rmdir(etc_dir.c_str());
  g_rmdir(tmp_dir.c_str());
  g_rmdir(work_dir.c_str());
}

} // namespace

int main(int argc, char **argv) {
  /* Defaults for a comparison; any flag given on the command line wins. */
  std::vector<char *> args(argv, argv + argc);
  char repetitions[] = "--benchmark_repetitions=25";
  char aggregates[] = "--benchmark_report_aggregates_only=true";
  char interleave[] = "--benchmark_enable_random_interleaving=true";
  char min_time[] = "--benchmark_min_time=0.2";
  args.insert(args.begin() + 1, {repetitions, aggregates, interleave, min_time});
  int n = static_cast<int>(args.size());
  benchmark::Initialize(&n, args.data());

  /* Next to the build, on the machine's storage: fsync must reach a disk. */
  char *dir = g_build_filename(g_get_current_dir(), "tourbench-XXXXXX", nullptr);
  if (g_mkdtemp(dir) == nullptr) {
    perror("tourbench directory");
    return 1;
  }
  work_dir = dir;
  g_free(dir);
  etc_dir = work_dir + "/etc";
  tmp_dir = work_dir + "/tmp";
  g_mkdir(etc_dir.c_str(), 0700);
  g_mkdir(tmp_dir.c_str(), 0700);
  tour_paths_override(etc_dir.c_str(), tmp_dir.c_str(), nullptr);

  recordings = {{1, 1L << 20, "", -1}, {64, 64L << 20, "", -1}};
  for (Recording &r : recordings) {
    make_source(r);
    std::string size = std::to_string(r.length >> 20) + "MiB";
    benchmark::RegisterBenchmark(("copy_" + size + "/floor").c_str(), floor_copy, &r)
        ->UseRealTime();
    benchmark::RegisterBenchmark(("copy_" + size + "/library").c_str(), library_copy, &r)
        ->UseRealTime();
    benchmark::RegisterBenchmark(("copy_" + size + "/in_place").c_str(), in_place_copy, &r)
        ->UseRealTime();
    benchmark::RegisterBenchmark(("copy_" + size + "/cp").c_str(), cp_copy, &r)
        ->UseRealTime();
  }

  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  std::printf("\nmedian real time relative to the floor (1024-byte read/write loop into a new "
              "file, fsync, rename, directory fsync)\n");
  for (const Recording &r : recordings) {
    std::string size = std::to_string(r.length >> 20) + "MiB";
    double floor = reporter.medians["copy_" + size + "/floor"];
    if (floor <= 0)
      continue;
    std::printf("  %-6s library %.3fx   in place %.3fx   cp %.3fx\n", size.c_str(),
                reporter.medians["copy_" + size + "/library"] / floor,
                reporter.medians["copy_" + size + "/in_place"] / floor,
                reporter.medians["copy_" + size + "/cp"] / floor);
  }
  remove_tree();
  return 0;
}
