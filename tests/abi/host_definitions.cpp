// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

/* A program on the shared library that may define some of the library's own
 * exported names with another behaviour (host_names.h): in the program
 * itself, in a preloaded library, or not at all. Polling, the publication of
 * a tour's status and the response builders must give the same results in
 * all three: the library's calls of its own functions stay inside it.
 *
 * The library works on its shipped catalogue directory and semaphore, so the
 * program runs in a mount namespace of its own, with a tmpfs over that
 * directory (an overlay over its parent when it does not exist) and one over
 * /dev/shm; that needs root, and the program is skipped (exit 77) without it.
 * Exit status 0 when every check holds. */
#include <dlfcn.h>
#include <errno.h>
#include <sched.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <ptzsim.h>

#include <string>

#include "expected_response.h"
#include "host_names.h"
#include "recordedtour/recordedtour.h"

namespace {

int failed;
void expect(bool ok, const std::string &what) {
  if (!ok) {
    fprintf(stderr, "FAILED: %s\n", what.c_str());
    failed++;
  }
}

std::string failure(const std::string &what) { return what + ": " + strerror(errno); }

/* The catalogue directory and /dev/shm of this process become its own
 * tmpfs; "" when they have, else why not. */
std::string isolate(const std::string &etc_dir) {
  if (geteuid() != 0)
    return "needs root, for a private mount namespace over " + etc_dir + " and /dev/shm";
  if (unshare(CLONE_NEWNS) != 0)
    return failure("no private mount namespace");
  if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    return failure("cannot make the mounts private");
  if (mount("tmpfs", "/dev/shm", "tmpfs", 0, "mode=1777,size=16m") != 0)
    return failure("no tmpfs over /dev/shm");
  struct stat st;
  if (stat(etc_dir.c_str(), &st) != 0) {
    /* Made in an overlay of its parent, whose changes stay in /dev/shm. */
    std::string parent = etc_dir.substr(0, etc_dir.rfind('/'));
    std::string options =
        "lowerdir=" + parent + ",upperdir=/dev/shm/upper,workdir=/dev/shm/work";
    if (mkdir("/dev/shm/upper", 0755) != 0 || mkdir("/dev/shm/work", 0755) != 0 ||
        mount("overlay", parent.c_str(), "overlay", 0, options.c_str()) != 0)
      return failure("no overlay over " + parent + " (" + etc_dir + " does not exist)");
    if (mkdir(etc_dir.c_str(), 0755) != 0)
      return failure("cannot make " + etc_dir);
  }
  if (mount("tmpfs", etc_dir.c_str(), "tmpfs", 0, "mode=0755,size=16m") != 0)
    return failure("no tmpfs over " + etc_dir);
  return "";
}

/* The program's own calls of the four names reach the host's definitions. */
void check_host_definitions_in_place() {
  struct timespec t = {5, 0};
  const struct timespec one = {1, 0};
  expect(get_time(&t) == 0 && t.tv_sec == HOST_NAMES_SECONDS &&
             t.tv_nsec == HOST_NAMES_NANOSECONDS,
         "the program's get_time is the host's");
  time_sub(&t, &one);
  expect(t.tv_sec == HOST_NAMES_SECONDS + 1, "the program's time_sub is the host's");
  RecordedTourParam param = {};
  param.code = -1; /* names no value: the library's own refuses it */
  expect(tour_key_file_recorded_tour_set_param(&param) == RECORDED_TOUR_OK,
         "the program's set_param is the host's");
  char header[RESPONSE_HEADER_SIZE];
  expect(tour_cgi_http_generate_header(header, 7) == (gint32)strlen(HOST_NAMES_HEADER) &&
             strcmp(header, HOST_NAMES_HEADER) == 0,
         "the program's header builder is the host's");
  expect(host_names_calls() == 4, "the host's four definitions ran once each");
}

/* Polling: the position as published, and elapsed_ms measured from the
 * caller's monotonic stamp. */
void check_polling() {
  void *sim = dlopen(PTZSIM_SONAME, RTLD_NOW);
  auto publish = sim != nullptr ? reinterpret_cast<decltype(&ptzsim_publish_position)>(
                                      dlsym(sim, "ptzsim_publish_position"))
                                : nullptr;
  if (publish == nullptr) {
    expect(false, std::string("the PTZ head simulator: ") + dlerror());
    return;
  }
  expect(publish(0, 1200, -350, 4000) == 0, "the position is published");
  struct timespec start;
  clock_gettime(CLOCK_MONOTONIC, &start);
  RecordedTourPosition p = {0, 0, 0, 0};
  expect(poll_status_cache(&p, &start, 0, nullptr, 0, 0) == RECORDED_TOUR_OK, "the poll");
  expect(p.pan == 1200 && p.tilt == -350 && p.zoom == 4000, "the position polled");
  expect(p.elapsed_ms >= 1 && p.elapsed_ms < 60000,
         "elapsed_ms from the caller's stamp, got " + std::to_string(p.elapsed_ms));
}

/* The status update: the catalogue on disk holds the new status. */
void check_status_update(const std::string &etc_dir) {
  static const char *const keys[] = {"name", "status", "id", "camera", "loopdelay", nullptr};
  tour_key_file_init();
  expect(tour_key_file_generate_new_key_file("recordedtour", CATALOGUE_SLOTS, keys),
         "the catalogue is made");
  gint32 slot = 0;
  expect(tour_key_file_recorded_tour_create_recorded_tour(&slot, 0) == RECORDED_TOUR_OK &&
             slot == 0,
         "a tour is created in slot 0");
  RecordedTour *tour = RECORDED_TOUR(g_object_new(TYPE_RECORDED_TOUR, nullptr));
  tour->slot = slot;
  tour->status = RECORDED_TOUR_RECORDING;
  expect(recorded_tour_update_status_in_keyfile(tour) == RECORDED_TOUR_OK, "the status update");
  g_object_unref(tour);
  tour_key_file_finalize();

  GKeyFile *file = g_key_file_new();
  std::string path = etc_dir + "/recordedtour.conf";
  gchar *status = nullptr;
  if (g_key_file_load_from_file(file, path.c_str(), G_KEY_FILE_NONE, nullptr))
    status = g_key_file_get_value(file, "recordedtour0", "status", nullptr);
  expect(g_strcmp0(status, "recording") == 0,
         std::string("the catalogue holds status=recording, got ") +
             (status != nullptr ? status : "(none)"));
  g_free(status);
  g_key_file_free(file);
}

/* The response builders: exactly the bytes the clients expect. */
void check_responses() {
  char buf[RESPONSE_BUFFER_SIZE];
  std::string expected =
      cgi_test::response(cgi_test::body("<Success><GeneralSuccess/></Success>"));
  gint32 length = tour_cgi_http_generate_general_success_message(buf, 1.0f);
  expect(length == (gint32)expected.size() && std::string(buf, (size_t)length) == expected,
         "the general success response, got: " + std::string(buf, length > 0 ? (size_t)length : 0));
  expected = cgi_test::response(cgi_test::body(
      "<Success><RecordSuccess><RecordingId>42</RecordingId></RecordSuccess></Success>"));
  length = tour_cgi_http_generate_record_success_message(buf, 42, 1.0f);
  expect(length == (gint32)expected.size() && std::string(buf, (size_t)length) == expected,
         "the record success response, got: " + std::string(buf, length > 0 ? (size_t)length : 0));
}

} // namespace

int main() {
  const std::string etc_dir = TOUR_CATALOGUE_DIR;
  std::string why = isolate(etc_dir);
  if (!why.empty()) {
    printf("SKIPPED: %s\n", why.c_str());
    return 77;
  }
  setenv("STATUSCACHE_SIM_DIR", "/dev/shm", 1);
  const bool host = host_names_calls != nullptr;
  if (host)
    check_host_definitions_in_place();
  check_polling();
  check_status_update(etc_dir);
  check_responses();
  if (host)
    expect(host_names_calls() == 4, "the library called none of the host's definitions, got " +
                                        std::to_string(host_names_calls() - 4) + " calls");
  if (failed == 0)
    printf("the library's results are its own, %s\n",
           host ? "beside the host's definitions of its names" : "with no other definition");
  return failed == 0 ? 0 : 1;
}
