/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

#include "host_names.h"

#include <string.h>
#include <time.h>

#include <recordedtour/recordedtour.h>

#define HOST_API __attribute__((visibility("default")))

static int calls;

HOST_API int host_names_calls(void) { return calls; }

/* A clock of its own, far from the monotonic one. */
HOST_API gint32 get_time(struct timespec *now) {
  calls++;
  now->tv_sec = HOST_NAMES_SECONDS;
  now->tv_nsec = HOST_NAMES_NANOSECONDS;
  return RECORDED_TOUR_OK;
}

/* Adds instead. */
HOST_API void time_sub(struct timespec *a, const struct timespec *b) {
  calls++;
  a->tv_sec += b->tv_sec;
}

/* Claims to store, and stores nothing. */
HOST_API gint32 tour_key_file_recorded_tour_set_param(const RecordedTourParam *param) {
  (void)param;
  calls++;
  return RECORDED_TOUR_OK;
}

/* Another status line, and no Content-Length. */
HOST_API gint32 tour_cgi_http_generate_header(char *dst, gint32 content_length) {
  (void)content_length;
  calls++;
  memcpy(dst, HOST_NAMES_HEADER, sizeof HOST_NAMES_HEADER);
  return (gint32)(sizeof HOST_NAMES_HEADER - 1);
}
