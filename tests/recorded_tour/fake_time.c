/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

#define _GNU_SOURCE

#include "fake_time.h"

#include <dlfcn.h>
#include <errno.h>

/* Replaces g_usleep() and clock_gettime() with versions that share one state under a mutex. A
   sleep returns at once, after its length is added to the record and, while the clock is pinned,
   to the pinned stamp, so that a later CLOCK_MONOTONIC read sees the time as passed. A set failure
   takes precedence over the pin, and other clocks go to the real function. */
static GMutex lock;
static gboolean pinned;
static struct timespec pinned_now;
static int failure;
static guint count;
static gulong kept[FAKE_TIME_KEPT];
static guint64 total;

void fake_time_reset(void) {
  g_mutex_lock(&lock);
  pinned = FALSE;
  failure = 0;
  count = 0;
  total = 0;
  g_mutex_unlock(&lock);
}

void fake_time_pin(const struct timespec *now) {
  g_mutex_lock(&lock);
  pinned = TRUE;
  pinned_now = *now;
  g_mutex_unlock(&lock);
}

void fake_time_fail(int error) {
  g_mutex_lock(&lock);
  failure = error;
  g_mutex_unlock(&lock);
}

guint fake_time_sleep_count(void) {
  g_mutex_lock(&lock);
  guint n = count;
  g_mutex_unlock(&lock);
  return n;
}

gulong fake_time_sleep(guint i) {
  g_mutex_lock(&lock);
  /* An index beyond the record or beyond its kept part gives 0, which a recorded sleep of 0 gives
     too. */
  gulong us = i < count && i < FAKE_TIME_KEPT ? kept[i] : 0;
  g_mutex_unlock(&lock);
  return us;
}

guint64 fake_time_slept_us(void) {
  g_mutex_lock(&lock);
  guint64 t = total;
  g_mutex_unlock(&lock);
  return t;
}

void g_usleep(gulong microseconds) {
  g_mutex_lock(&lock);
  /* Past the limit only count and total go on growing. */
  if (count < FAKE_TIME_KEPT)
    kept[count] = microseconds;
  count++;
  total += microseconds;
  if (pinned) {
    /* Whole seconds are split off first, so at most one second is carried: .999999 s plus 300 us
       makes ns 1000299000, which adds 1 s and leaves 299000 ns. */
    guint64 ns = (guint64)pinned_now.tv_nsec + (guint64)microseconds % 1000000 * 1000;
    pinned_now.tv_sec += (time_t)(microseconds / 1000000 + ns / 1000000000);
    pinned_now.tv_nsec = (long)(ns % 1000000000);
  }
  g_mutex_unlock(&lock);
}

/* With 64-bit time on a 32-bit target, <time.h> renames clock_gettime, and
 * this definition with it; the next one is then found under that name. */
#if defined(__USE_TIME_BITS64) && __TIMESIZE == 32
#define REAL_CLOCK_GETTIME "__clock_gettime64"
#else
#define REAL_CLOCK_GETTIME "clock_gettime"
#endif

int clock_gettime(clockid_t clock, struct timespec *now) {
  if (clock == CLOCK_MONOTONIC) {
    g_mutex_lock(&lock);
    const int error = failure;
    gboolean use_pin = pinned && error == 0;
    if (use_pin)
      *now = pinned_now;
    g_mutex_unlock(&lock);
    if (error != 0) {
      errno = error;
      return -1;
    }
    if (use_pin)
      return 0;
  }
  static int (*real)(clockid_t, struct timespec *);
  int (*fn)(clockid_t, struct timespec *) = __atomic_load_n(&real, __ATOMIC_ACQUIRE);
  if (fn == NULL) {
    *(void **)&fn = dlsym(RTLD_NEXT, REAL_CLOCK_GETTIME);
    __atomic_store_n(&real, fn, __ATOMIC_RELEASE);
  }
  return fn(clock, now);
}
