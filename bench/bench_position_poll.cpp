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
    const sc_sim_value v[] = {
        {"PAN_MECH_STEPS", 1}, {"TILT_MECH_STEPS", 2}, {"ZOOM_QELVA", 3}};
    sc_sim_set_values("PTZ_POSITION_IS0", v, 3);
  }
  ~Store() {
    sc_sim_remove_group("PTZ_POSITION_IS0");
    g_rmdir(dir.c_str());
    sc_sim_set_store_dir(nullptr);
  }
  std::string dir;
};

void BM_StatusCacheReadFloor(benchmark::State &state) {
  Store store;
  gint32 pan = 0, tilt = 0, zoom = 0;
  sc_entry p = {"PAN_MECH_STEPS", SC_TYPE_INT32, &pan, 0};
  sc_entry t = {"TILT_MECH_STEPS", SC_TYPE_INT32, &tilt, 0};
  sc_entry z = {"ZOOM_QELVA", SC_TYPE_INT32, &zoom, 0};
  sc_entry *list[] = {&p, &t, &z, nullptr};
  for (auto _ : state)
    benchmark::DoNotOptimize(sc_get_group("PTZ_POSITION_IS0", list, SC_ENTRY_VERSION));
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
