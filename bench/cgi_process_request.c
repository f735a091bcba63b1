/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* The recorded-tour CGI's list request as a process of its own, on the
 * shared library: what bench_cgi_process starts and times. With --report
 * it tells, on stderr, how many objects it maps and its resident memory. */
#include <stdio.h>
#include <string.h>

#include "harness/cgi_request.h"
#include "harness/process_maps.h"

int main(int argc, char **argv) {
  if (cgi_request(1) < 0)
    return 1;
  if (argc > 1 && strcmp(argv[1], "--report") == 0)
    fprintf(stderr, "objects %d rss_kib %ld\n", process_maps_objects(), process_maps_rss_kib());
  return 0;
}
