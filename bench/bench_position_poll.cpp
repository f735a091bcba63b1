// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

/* Reading the PTZ position through the library against its floor, the bare
 * status cache read of the same three values. Run with
 *   build/bench/bench_position_poll --benchmark_repetitions=10
 *     --benchmark_report_aggregates_only=true */
#include <benchmark/benchmark.h>
#include <glib.h>
#include <glib/gstdio.h>

#include <string>

#include <ptzsim.h>
#include <statuscache_sim.h>

#include "recordedtour/recorded_tour.h"
#include "recordedtour/utils.h"

namespace {

/* A store of the benchmark's own, with head 0 published. */
struct Store {
  Store() {
    char *d = g_dir_make_tmp("tourbench-XXXXXX", nullptr);
    dir = d;
    g_free(d);
    sc_sim_set_store_dir(dir.c_str());
    ptzsim_publish_position(0, 1, 2, 3);
  }
  ~Store() {
    ptzsim_remove_position(0);
    g_rmdir(dir.c_str());
    sc_sim_set_store_dir(nullptr);
  }
  std::string dir;
};

void BM_StatusCacheReadFloor(benchmark::State &state) {
  Store store;
  gint32 pan = 0, tilt = 0, zoom = 0;
  char group[PTZSIM_NAME_SIZE];
  sc_entry p = {PTZSIM_PAN_KEY, SC_TYPE_INT32, &pan, 0};
  sc_entry t = {PTZSIM_TILT_KEY, SC_TYPE_INT32, &tilt, 0};
  sc_entry z = {PTZSIM_ZOOM_KEY, SC_TYPE_INT32, &zoom, 0};
  sc_entry *list[] = {&p, &t, &z, nullptr};
  ptzsim_position_group(group, 0);
  for (auto _ : state)
    benchmark::DoNotOptimize(sc_get_group(group, list, SC_ENTRY_VERSION));
}
BENCHMARK(BM_StatusCacheReadFloor);

void BM_PollStatusCache(benchmark::State &state) {
  Store store;
  RecordedTourPosition pos;
  struct timespec start;
  get_time(&start);
  for (auto _ : state)
    benchmark::DoNotOptimize(poll_status_cache(&pos, &start, 3, nullptr, 0, 0));
}
BENCHMARK(BM_PollStatusCache);

} // namespace

BENCHMARK_MAIN();
