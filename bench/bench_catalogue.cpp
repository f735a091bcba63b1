// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

// Every exported catalogue operation side by side with its floor: the load
// and whole-file rewrite that the operation must do (one load, plus one
// rewrite when it changes anything), done directly with GLib and plain
// system calls on the same catalogue in the same iteration. Fetch and set are also timed against
// themselves with the catalogue lock turned off through the test seam
// ("..._lock_off"), and a takeover of a semaphore left taken against a
// fetch. The whole-tour create of 1.1 runs a second time against the road
// it replaces, in the same iteration: create and its three set_params (name,
// status, camera), as "create_tour_vs_create_and_fill". Each benchmark reports the operation's time, the floor's time
// ("floor_us") and their ratio ("ratio"), how long the operation held the
// catalogue semaphore ("hold_us", the median of the run's iterations) and
// the takeovers of the whole run so far ("takeovers"); the summary at the
// end takes the medians when the run has repetitions.
//
// The catalogue lives in a directory of the benchmark's own (on /dev/shm when
// there is one, else in the current directory; --catalogue_dir=DIR puts it
// below DIR instead), set through the library's test seam together with a
// semaphore name of its own; both are removed at the end.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <string.h>
#include <glib.h>
#include <semaphore.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <recordedtour/catalogue.h>

#include "base/paths.h"
#include "semaphore_hold.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string catalogue_path;
std::string sem_name;

const char *const keys[] = {"name", "status", "id", "camera", "loopdelay",
                            nullptr};

// Five tours in slots 0 to 4 (ids 0 to 4), slots 5 to 9 free.
std::string reference_catalogue() {
  std::string text;
  for (int s = 0; s < CATALOGUE_SLOTS; s++) {
    char group[256];
    if (s < 5)
      snprintf(group, sizeof group,
               "[recordedtour%d]\nname=Tour %d\nstatus=stopped\nid=%d\n"
               "camera=1\nloopdelay=60\n\n",
               s, s, s);
    else
      snprintf(group, sizeof group,
               "[recordedtour%d]\nname=\nstatus=\nid=\ncamera=\nloopdelay=\n\n",
               s);
    text += group;
  }
  return text;
}

void restore() {
  static const std::string reference = reference_catalogue();
  if (!g_file_set_contents(catalogue_path.c_str(), reference.data(),
                           (gssize)reference.size(), nullptr))
    abort();
}

// The least that a rewrite with the library's promises takes: a new file
// beside the catalogue, given the mode of the one it replaces (and checked
// for its owner), written, synced, renamed onto it, and the directory
// synced. Written out here with plain system calls.
void replace_catalogue(const char *data, size_t length) {
  static const std::string fresh = catalogue_path + ".floor";
  static const std::string dir = std::filesystem::path(catalogue_path).parent_path();
  struct stat old;
  int fd = -1, dir_fd = -1;
  if (lstat(catalogue_path.c_str(), &old) != 0 ||
      (fd = open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                 0600)) < 0)
    abort();
  struct stat made;
  if (fstat(fd, &made) != 0 || fchmod(fd, old.st_mode & 0777) != 0 ||
      write(fd, data, length) != (ssize_t)length || fsync(fd) != 0 || close(fd) != 0 ||
      rename(fresh.c_str(), catalogue_path.c_str()) != 0 ||
      (dir_fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) < 0 ||
      fsync(dir_fd) != 0 || close(dir_fd) != 0)
    abort();
}

// The floor: loads the catalogue once as the library does, then writes it
// back whole `rewrites` times.
void floor_work(int rewrites) {
  GKeyFile *file = g_key_file_new();
  if (!g_key_file_load_from_file(file, catalogue_path.c_str(),
                                 G_KEY_FILE_KEEP_COMMENTS, nullptr))
    abort();
  for (int i = 0; i < rewrites; i++) {
    gsize length = 0;
    char *data = g_key_file_to_data(file, &length, nullptr);
    replace_catalogue(data, length);
    g_free(data);
  }
  g_key_file_free(file);
  benchmark::ClobberMemory();
}

double seconds_of(const std::function<void()> &fn) {
  auto start = Clock::now();
  fn();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Case {
  const char *name;
  std::function<void()> op;    // the library's operation
  std::function<void()> floor; // what it cannot do without
  bool mutates;                // the catalogue is restored after each run
  double target = 1.15;        // the ratio it must stay under
  bool floor_mutates = false;  // ... and after each run of the floor
};

// An operation with the catalogue lock turned off through the seam.
std::function<void()> lock_off(std::function<void()> op) {
  return [op] {
    tour_lock_override(nullptr, 0, FALSE);
    op();
    tour_lock_override(nullptr, 0, TRUE);
  };
}

// The semaphore left taken, as by a holder that died inside an operation
// (a handle of its own, so that the benchmark's hold timing ignores it).
void leave_semaphore_taken() {
  static sem_t *other = sem_open(sem_name.c_str(), 0);
  if (other == SEM_FAILED || sem_trywait(other) != 0)
    abort();
}

void run_case(benchmark::State &state, const Case &c) {
  restore();
  double op_total = 0, floor_total = 0;
  std::vector<double> holds;
  for (auto _ : state) {
    semaphore_hold::reset();
    double op = seconds_of(c.op);
    holds.push_back(semaphore_hold::seconds());
    if (c.mutates)
      restore();
    floor_total += seconds_of(c.floor);
    if (c.floor_mutates)
      restore();
    op_total += op;
    state.SetIterationTime(op);
  }
  /* init_finalize leaves no handle; the operations after it must still
   * run under the semaphore, as a caller's do. */
  tour_key_file_init();
  double n = (double)state.iterations();
  state.counters["floor_us"] = floor_total / n * 1e6;
  state.counters["ratio"] = floor_total > 0 ? op_total / floor_total : 0;
  std::nth_element(holds.begin(), holds.begin() + holds.size() / 2, holds.end());
  state.counters["hold_us"] = holds.empty() ? 0 : holds[holds.size() / 2] * 1e6;
  state.counters["takeovers"] = (double)semaphore_hold::takeovers();
  state.counters["target"] = c.target;
}

void expect(bool ok) {
  if (!ok)
    abort();
}

std::vector<Case> cases() {
  auto loads = [](int rewrites) { return [rewrites] { floor_work(rewrites); }; };
  return {
      {"init_finalize",
       [] {
         tour_key_file_init();
         tour_key_file_finalize();
       },
       [] {
         sem_t *s = sem_open(sem_name.c_str(), O_CREAT, 0700, 1);
         expect(s != SEM_FAILED);
         sem_close(s);
       },
       false},
      {"valid", [] { expect(tour_key_file_valid()); }, loads(0), false},
      {"generate_new_key_file",
       [] {
         expect(tour_key_file_generate_new_key_file("recordedtour",
                                                    CATALOGUE_SLOTS, keys));
       },
       loads(1), true},
      {"fetch_recorded_tour",
       [] {
         RecordedTourInfo info;
         expect(tour_key_file_recorded_tour_fetch_recorded_tour(3, &info) == 0);
       },
       loads(0), false},
      {"fetch_all_recorded_tours",
       [] {
         RecordedTourInfo infos[CATALOGUE_SLOTS];
         expect(tour_key_file_recorded_tour_fetch_all_recorded_tours(
                    infos, CATALOGUE_SLOTS) == 0);
       },
       loads(0), false},
      {"create_recorded_tour",
       [] {
         gint32 slot = 0;
         expect(tour_key_file_recorded_tour_create_recorded_tour(&slot, 0) ==
                0);
       },
       loads(1), true, 1.1},
      {"delete_recorded_tour",
       [] { expect(tour_key_file_recorded_tour_delete_recorded_tour(2) == 0); },
       loads(1), true, 1.1},
      {"get_free_recorded_tour",
       [] { expect(tour_key_file_recorded_tour_get_free_recorded_tour() == 5); },
       loads(0), false},
      {"check_free_recorded_tour",
       [] {
         expect(tour_key_file_recorded_tour_check_free_recorded_tour(7) == 0);
       },
       loads(0), false},
      {"get_recorded_tours",
       [] {
         gint32 *slots = nullptr;
         expect(tour_key_file_recorded_tour_get_recorded_tours(&slots) == 5);
         g_free(slots);
       },
       loads(0), false},
      {"find_recorded_tour_id_by_tour",
       [] {
         gint32 slot = -1;
         expect(tour_key_file_recorded_tour_find_recorded_tour_id_by_tour(
                    3, &slot) == 0);
       },
       loads(0), false},
      {"get_param",
       [] {
         RecordedTourParam p = {};
         p.code = RECORDED_TOUR_PARAM_LOOPDELAY;
         p.slot = 1;
         expect(tour_key_file_recorded_tour_get_param(&p) == 0);
       },
       loads(0), false},
      {"set_param",
       [] {
         RecordedTourParam p = {};
         p.code = RECORDED_TOUR_PARAM_STATUS;
         p.slot = 1;
         g_strlcpy(p.str_value, "playing", sizeof p.str_value);
         expect(tour_key_file_recorded_tour_set_param(&p) == 0);
       },
       loads(1), true},
  };
}

void create_tour() {
  expect(recordedtour_catalogue_create_tour(RECORDEDTOUR_ANY_ID, "Harbour",
                                            RECORDEDTOUR_STATUS_STOPPED, 2,
                                            DEFAULT_LOOP_DELAY, nullptr,
                                            nullptr) == RECORDED_TOUR_OK);
}

// The road of 1.0 to the same tour: create, then name, status and camera.
void create_and_fill() {
  gint32 slot = 0;
  expect(tour_key_file_recorded_tour_create_recorded_tour(&slot, 0) == 0);
  RecordedTourParam fill[] = {{RECORDED_TOUR_PARAM_NAME, 0, "Harbour", slot},
                              {RECORDED_TOUR_PARAM_STATUS, 0, "stopped", slot},
                              {RECORDED_TOUR_PARAM_CAMERA, 2, "", slot}};
  for (const RecordedTourParam &p : fill)
    expect(tour_key_file_recorded_tour_set_param(&p) == 0);
}

// The operations of 1.1 against their floors, and the whole-tour create
// against create with its set_params.
void add_model_cases(std::vector<Case> *all) {
  auto loads = [](int rewrites) { return [rewrites] { floor_work(rewrites); }; };
  all->push_back({"create_tour", create_tour, loads(1), true, 1.1});
  all->push_back({"create_tour_vs_create_and_fill", create_tour, create_and_fill, true, 0.5,
                  true});
  all->push_back({"generate_replace",
                  [] {
                    expect(recordedtour_catalogue_generate(RECORDEDTOUR_GENERATE_REPLACE) ==
                           RECORDED_TOUR_OK);
                  },
                  loads(1), true});
  all->push_back({"read_slots",
                  [] {
                    RecordedTourSlot slots[CATALOGUE_SLOTS];
                    expect(recordedtour_catalogue_read_slots(slots, CATALOGUE_SLOTS) ==
                           RECORDED_TOUR_OK);
                  },
                  loads(0), false});
  all->push_back({"check",
                  [] {
                    RecordedTourFinding *findings = nullptr;
                    gint32 count = 0;
                    expect(recordedtour_catalogue_check(nullptr, &findings, &count) ==
                           RECORDED_TOUR_OK);
                    recordedtour_catalogue_findings_free(findings, count);
                  },
                  loads(0), false});
}

// Fetch and set with the catalogue lock against themselves without it, and
// a takeover (a bound of 1 ms) against a fetch.
void add_lock_cases(std::vector<Case> *all) {
  std::vector<Case> more;
  for (const Case &c : *all)
    if (strcmp(c.name, "fetch_recorded_tour") == 0 || strcmp(c.name, "set_param") == 0)
      more.push_back({strcmp(c.name, "set_param") == 0 ? "set_param_lock_off"
                                                        : "fetch_recorded_tour_lock_off",
                      c.op, lock_off(c.op), c.mutates, 1.05});
  auto fetch = [] {
    RecordedTourInfo info;
    expect(tour_key_file_recorded_tour_fetch_recorded_tour(3, &info) == 0);
  };
  more.push_back({"takeover_then_fetch",
                  [fetch] {
                    leave_semaphore_taken();
                    tour_lock_override(nullptr, 1, TRUE);
                    fetch();
                    tour_lock_override(nullptr, 0, TRUE);
                  },
                  fetch, false, 1e9});
  all->insert(all->end(), more.begin(), more.end());
}

// The console output, then one line per operation: its median time, its
// floor's and the median ratio, against the operation's target.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
  SummaryReporter()
      : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}
  void ReportRuns(const std::vector<Run> &runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run &r : runs) {
      bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
      if (!median && r.run_type != Run::RT_Iteration)
        continue;
      Row &row = rows_[r.run_name.function_name];
      if (median || !row.median) {
        row = {median, r.GetAdjustedRealTime(), r.counters.at("floor_us").value,
               r.counters.at("ratio").value, r.counters.at("hold_us").value,
               r.counters.at("target").value, r.counters.at("takeovers").value};
      }
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    printf("\n%-32s %10s %10s %7s %10s\n", "operation", "op us", "floor us",
           "ratio", "hold us");
    double takeovers = 0;
    for (const auto &[name, row] : rows_) {
      printf("%-32s %10.1f %10.1f %7.3f %10.1f", name.c_str(), row.time_us,
             row.floor_us, row.ratio, row.hold_us);
      if (row.target < 1e9 && row.ratio > row.target)
        printf("  over %.2f", row.target);
      printf("\n");
      takeovers = std::max(takeovers, row.takeovers);
    }
    printf("takeovers of the semaphore in the run: %.0f\n", takeovers);
  }

private:
  struct Row {
    bool median = false;
    double time_us = 0, floor_us = 0, ratio = 0, hold_us = 0, target = 0, takeovers = 0;
  };
  std::map<std::string, Row> rows_;
};

} // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  std::string base = g_file_test("/dev/shm", G_FILE_TEST_IS_DIR) ? "/dev/shm" : ".";
  const char *dir_flag = "--catalogue_dir=";
  for (int i = 1; i < argc; i++)
    if (strncmp(argv[i], dir_flag, strlen(dir_flag)) == 0)
      base = argv[i] + strlen(dir_flag);
  std::string root_template = base + "/recordedtour-bench.XXXXXX";
  std::vector<char> root(root_template.begin(), root_template.end());
  root.push_back('\0');
  if (g_mkdtemp(root.data()) == nullptr) {
    perror("recordedtour-bench: cannot make its directory");
    return 1;
  }
  catalogue_path = std::string(root.data()) + "/recordedtour.conf";
  sem_name = "recordedtour-bench." + std::to_string(getpid());
  tour_paths_override(root.data(), root.data(), sem_name.c_str());
  tour_key_file_init();

  std::vector<Case> all = cases();
  add_lock_cases(&all);
  add_model_cases(&all);
  for (const Case &c : all)
    benchmark::RegisterBenchmark(c.name, [&c](benchmark::State &s) {
      run_case(s, c);
    })->UseManualTime()->Unit(benchmark::kMicrosecond);
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  tour_key_file_finalize();
  sem_unlink(sem_name.c_str());
  std::error_code ec;
  std::filesystem::remove_all(root.data(), ec);
  return 0;
}
