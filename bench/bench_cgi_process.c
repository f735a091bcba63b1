/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* The CGI's list request as a whole process, against the same request by
 * hand on bare GLib: with GObject linked (the floor) and without. Runs the
 * three programs in interleaved rounds (the order rotating), each started
 * with posix_spawn and timed to its exit, and prints the medians and ratios;
 * then the objects each maps and its resident memory, and what the first
 * poll and the first event subscription cost in a process.
 *
 *   bench_cgi_process [--pairs N] [--against LIBDIR]
 *
 * --against also runs the request, in the same rounds, on another build of
 * the library: the librecordedtour.so.1 in LIBDIR, e.g. a build of an
 * earlier commit with the same TOUR_DEV_* settings, and prints this build's
 * request over that one; the first uses alternate between the two. Both
 * requests then run with LD_LIBRARY_PATH set, to LIBDIR and to this build's
 * library directory, so that both pay the same search for their libraries.
 *
 * Needs a build with TOUR_DEV_ETC_DIR and TOUR_DEV_SEM_NAME (the programs
 * then use that catalogue directory and semaphore, not the real ones). */
#include <errno.h>
#include <fcntl.h>
#include <semaphore.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <glib.h>
#include <glib/gstdio.h>

#include "harness/cgi_request.h"

extern char **environ;

enum { REQUEST, FLOOR_GOBJECT, FLOOR_GLIB, REQUEST_AGAINST, PROGRAMS };
static const char *const labels[PROGRAMS] = {"library request", "bare GLib + GObject",
                                             "bare GLib", "request, LIBDIR"};

static char *argvs[PROGRAMS][5];
/* LIBDIR of --against, or NULL. */
static const char *against;

static double now_us(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec * 1e6 + (double)t.tv_nsec / 1e3;
}

/* Runs program p with its stdout on out_fd and its stderr on err_fd (-1:
 * /dev/null); its wall time in microseconds, or -1 if it failed. */
static double run(int p, int out_fd, int err_fd, const char *extra) {
  char *argv[6];
  int n = 0;
  for (; argvs[p][n] != NULL; n++)
    argv[n] = argvs[p][n];
  if (extra != NULL)
    argv[n++] = (char *)extra;
  argv[n] = NULL;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  if (out_fd >= 0)
    posix_spawn_file_actions_adddup2(&fa, out_fd, 1);
  else
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  if (err_fd >= 0)
    posix_spawn_file_actions_adddup2(&fa, err_fd, 2);
  pid_t pid;
  /* With --against, the two requests find their builds' libraries first. */
  char **env = g_strdupv(environ);
  if (against != NULL && (p == REQUEST || p == REQUEST_AGAINST))
    env = g_environ_setenv(env, "LD_LIBRARY_PATH",
                           p == REQUEST ? BENCH_LIBRARY_DIR : against, TRUE);
  double t0 = now_us();
  int rc = posix_spawn(&pid, argv[0], &fa, NULL, argv, env);
  posix_spawn_file_actions_destroy(&fa);
  int status = 0;
  if (rc != 0 || waitpid(pid, &status, 0) != pid) {
    g_strfreev(env);
    return -1;
  }
  double us = now_us() - t0;
  g_strfreev(env);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? us : -1;
}

/* Output of program p (its stdout, or with extra its stderr). */
static gchar *output_of(int p, const char *extra) {
  gchar *path = g_build_filename(g_get_tmp_dir(), "bench-cgi-process-XXXXXX", NULL);
  int fd = g_mkstemp(path);
  gchar *text = NULL;
  if (fd >= 0 && run(p, extra ? -1 : fd, extra ? fd : -1, extra) >= 0)
    g_file_get_contents(path, &text, NULL, NULL);
  if (fd >= 0)
    close(fd);
  g_unlink(path);
  g_free(path);
  return text;
}

static int compare_doubles(const void *a, const void *b) {
  double x = *(const double *)a, y = *(const double *)b;
  return (x > y) - (x < y);
}

static double median(double *v, int n) {
  qsort(v, (size_t)n, sizeof v[0], compare_doubles);
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

int main(int argc, char **argv) {
  int pairs = 40;
  for (int i = 1; i + 1 < argc; i++)
    if (strcmp(argv[i], "--pairs") == 0)
      pairs = atoi(argv[++i]);
    else if (strcmp(argv[i], "--against") == 0)
      against = argv[++i];
  if (pairs < 1)
    pairs = 1;
  const int programs = against != NULL ? PROGRAMS : REQUEST_AGAINST;
  if (strlen(BENCH_ETC_DIR) == 0 || strlen(BENCH_SEM_NAME) == 0) {
    fprintf(stderr, "bench_cgi_process: needs a build with TOUR_DEV_ETC_DIR and "
                    "TOUR_DEV_SEM_NAME (see docs/benchmarks.md)\n");
    return 1;
  }
  g_mkdir_with_parents(BENCH_ETC_DIR, 0755);
  gchar *catalogue = g_build_filename(BENCH_ETC_DIR, "recordedtour.conf", NULL);
  if (cgi_request_write_catalogue(catalogue) != 0) {
    fprintf(stderr, "bench_cgi_process: cannot write %s\n", catalogue);
    return 1;
  }
  argvs[REQUEST][0] = argvs[REQUEST_AGAINST][0] = BENCH_REQUEST;
  argvs[FLOOR_GOBJECT][0] = BENCH_FLOOR_GOBJECT;
  argvs[FLOOR_GLIB][0] = BENCH_FLOOR_GLIB;
  for (int p = FLOOR_GOBJECT; p <= FLOOR_GLIB; p++) {
    argvs[p][1] = catalogue;
    argvs[p][2] = (char *)BENCH_SEM_NAME;
  }

  /* All answer alike, byte for byte. */
  gchar *want = output_of(REQUEST, NULL);
  for (int p = FLOOR_GOBJECT; p < programs; p++) {
    gchar *got = output_of(p, NULL);
    if (want == NULL || got == NULL || strcmp(want, got) != 0) {
      fprintf(stderr, "bench_cgi_process: %s answers differently:\n%s\n---\n%s\n", labels[p],
              want ? want : "(failed)", got ? got : "(failed)");
      return 1;
    }
    g_free(got);
  }

  double *times[PROGRAMS];
  for (int p = 0; p < PROGRAMS; p++)
    times[p] = g_new(double, pairs);
  for (int p = 0; p < programs; p++) /* warm the page cache */
    run(p, -1, -1, NULL);
  for (int i = 0; i < pairs; i++)
    for (int k = 0; k < programs; k++) {
      int p = (i + k) % programs;
      times[p][i] = run(p, -1, -1, NULL);
      if (times[p][i] < 0) {
        fprintf(stderr, "bench_cgi_process: %s failed\n", labels[p]);
        return 1;
      }
    }
  double med[PROGRAMS];
  for (int p = 0; p < programs; p++)
    med[p] = median(times[p], pairs);
  printf("%d interleaved rounds, median wall time per process:\n", pairs);
  for (int p = 0; p < programs; p++) {
    gchar *report = output_of(p, "--report");
    g_strchomp(report ? report : (report = g_strdup("?")));
    printf("  %-20s %8.1f us  (%s)\n", labels[p], med[p], report);
    g_free(report);
  }
  printf("ratio to bare GLib + GObject: %.3f (goal 1.15)\n", med[REQUEST] / med[FLOOR_GOBJECT]);
  printf("ratio to bare GLib:           %.3f\n", med[REQUEST] / med[FLOOR_GLIB]);
  if (against != NULL)
    printf("ratio to the request on %s: %.3f (its ratio to bare GLib + GObject %.3f)\n",
           against, med[REQUEST] / med[REQUEST_AGAINST],
           med[REQUEST_AGAINST] / med[FLOOR_GOBJECT]);

  /* First uses, each in a fresh process. */
  gchar *store = g_build_filename(g_get_tmp_dir(), "bench-cgi-process-sc-XXXXXX", NULL);
  if (g_mkdtemp(store) != NULL) {
    g_setenv("STATUSCACHE_SIM_DIR", store, TRUE);
    g_unsetenv("EVENTBUS_ADDRESS");
    argvs[REQUEST][0] = argvs[REQUEST_AGAINST][0] = BENCH_FIRST_USE;
    /* With --against, the processes alternate between the two builds. */
    const int builds = against != NULL ? 2 : 1;
    double cost[2][4][64];
    int runs = pairs < 64 ? pairs : 64, ok[2] = {0, 0};
    for (int i = 0; i < runs * builds; i++) {
      int b = i % builds;
      double *c = &cost[b][0][0];
      gchar *line = output_of(b == 0 ? REQUEST : REQUEST_AGAINST, NULL);
      if (line != NULL && sscanf(line, "%lf %lf %lf %lf", &c[ok[b]], &c[64 + ok[b]],
                                 &c[128 + ok[b]], &c[192 + ok[b]]) == 4)
        ok[b]++;
      g_free(line);
    }
    for (int b = 0; b < builds; b++)
      if (ok[b] > 0)
        printf("first use%s, median of %d processes: poll %.1f us (then %.1f us), "
               "subscription %.1f us (then %.1f us)\n",
               b == 0 ? "" : ", LIBDIR", ok[b], median(cost[b][0], ok[b]),
               median(cost[b][1], ok[b]), median(cost[b][2], ok[b]), median(cost[b][3], ok[b]));
    gchar *cmd = g_strdup_printf("rm -rf '%s'", store);
    if (system(cmd) != 0)
      fprintf(stderr, "bench_cgi_process: cannot remove %s\n", store);
    g_free(cmd);
  }
  g_free(store);
  sem_unlink(BENCH_SEM_NAME);
  g_unlink(catalogue);
  return 0;
}
