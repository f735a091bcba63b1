// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

#define G_LOG_DOMAIN "recorded_tour"

#include <syslog.h>
#include <time.h>

#include "base/tour_api.h"
#include "platform/statuscache_api.h"
#include "recordedtour/recorded_tour.h"
#include "recordedtour/utils.h"

namespace {

constexpr gulong FAST_RETRY_US = 100;
/* The largest whole number of milliseconds whose microseconds fit the
 * 32-bit gulong of g_usleep on 32-bit targets. */
constexpr guint64 MAX_SLEEP_US = guint64{RECORDED_TOUR_MAX_DELAY_MS} * 1000;

/* A delay up to RECORDED_TOUR_MAX_DELAY_MS is one sleep of exactly that
 * many microseconds; a longer one is slept in pieces instead of wrapping. */
void sleep_ms(guint32 delay_ms) {
  guint64 us = guint64{delay_ms} * 1000;
  for (; us > MAX_SLEEP_US; us -= MAX_SLEEP_US)
    g_usleep(static_cast<gulong>(MAX_SLEEP_US));
  g_usleep(static_cast<gulong>(us));
}

/* Milliseconds from start to now, truncated; 0 becomes 1 so that a caller
 * can tell a measured interval from "no start stamp". */
gint32 elapsed_since(const struct timespec *start) {
  struct timespec now = {0, 0};
  get_time(&now);
  time_sub(&now, start);
  auto ms = static_cast<gint32>(static_cast<gint64>(now.tv_sec) * 1000 +
                                now.tv_nsec / 1000000);
  return ms == 0 ? 1 : ms;
}

} // namespace

TOUR_API gint32 poll_status_cache(RecordedTourPosition *ret_ptp,
                                  const struct timespec *start,
                                  gint32 fast_tries, const guint32 *delays_ms,
                                  gint32 n_delays, guint32 index) {
  tour_assert(ret_ptp != NULL);
  tour::owned_str group(g_strdup_printf("PTZ_POSITION_IS%u", index));
  gint32 pan = 0, tilt = 0, zoom = 0;
  sc_entry pan_entry = {"PAN_MECH_STEPS", SC_TYPE_INT32, &pan, SC_ENTRY_NO_FLAGS};
  sc_entry tilt_entry = {"TILT_MECH_STEPS", SC_TYPE_INT32, &tilt, SC_ENTRY_NO_FLAGS};
  sc_entry zoom_entry = {"ZOOM_QELVA", SC_TYPE_INT32, &zoom, SC_ENTRY_NO_FLAGS};
  sc_entry *entries[] = {&pan_entry, &tilt_entry, &zoom_entry, nullptr};
  static_assert(SC_ENTRY_VERSION == 1, "the status cache is read with layout 1");
  /* Without a status cache (its failure to load is logged once) there is
   * nothing to wait for: the poll gives up at once. */
  const tour_platform::StatusCache *sc = tour_platform::status_cache();
  auto poll = [&] {
    return sc != nullptr && sc->sc_get_group(group.get(), entries, SC_ENTRY_VERSION) == 3;
  };

  bool ok = poll();
  for (gint32 i = 0; !ok && sc != nullptr && i < fast_tries; i++) {
    g_usleep(FAST_RETRY_US);
    ok = poll();
  }
  if (!ok && sc != nullptr && delays_ms != nullptr)
    for (gint32 k = 0; !ok && k < n_delays; k++) {
      sleep_ms(delays_ms[k]);
      ok = poll();
    }
  if (!ok) {
    /* Wraps like the sum of two int32 would, without overflowing. */
    auto tries = static_cast<gint32>(static_cast<guint32>(fast_tries) +
                                     static_cast<guint32>(n_delays));
    syslog(LOG_WARNING, "Failed polling status cache %d time in a row, giving up",
           tries);
    return RECORDED_TOUR_ERROR_FAILED;
  }
  group.reset();
  ret_ptp->pan = pan;
  ret_ptp->tilt = tilt;
  ret_ptp->zoom = zoom;
  ret_ptp->elapsed_ms = start == nullptr ? 0 : elapsed_since(start);
  return RECORDED_TOUR_OK;
}
