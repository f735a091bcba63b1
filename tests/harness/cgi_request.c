/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

#include "cgi_request.h"

#include <string.h>

#include <recordedtour/recordedtour.h>

/* Builds the tour catalogue through the library and, separately, answers one list request from it.
   The two functions share only the stored catalogue: each one initialises and finalizes the key
   file itself, so the write must finish before a request can see the tours. In the writer, ok
   carries the first failure forward, which skips the later steps but not the finalize. */
int cgi_request_write_catalogue(const char *path) {
  static const char *const names[] = {"Harbour", "Gate&Yard", "Roof", "Carpark", "Dock"};
  static const char *const statuses[] = {RECORDEDTOUR_STATUS_STOPPED, RECORDEDTOUR_STATUS_PLAYING,
                                         RECORDEDTOUR_STATUS_STOPPED,
                                         RECORDEDTOUR_STATUS_RECORDING,
                                         RECORDEDTOUR_STATUS_STOPPED};
  /* Written by the library itself, so path must be its catalogue. */
  char *own = recordedtour_path(RECORDEDTOUR_PATH_CATALOGUE);
  int ok = own != NULL && strcmp(own, path) == 0;
  g_free(own);
  tour_key_file_init();
  ok = ok && recordedtour_catalogue_generate(RECORDEDTOUR_GENERATE_REPLACE) == RECORDED_TOUR_OK;
  /* Tours 0 to 4 in the even slots: every slot is filled in turn, then the
   * odd ones are freed again. */
  for (int slot = 0; ok && slot < 10; slot++) {
    /* Slots 4 and 5 both give i = 2: the first creates tour 2, "Roof", the second the filler tour
       7. */
    int i = slot / 2;
    ok = slot % 2 == 1
             ? recordedtour_catalogue_create_tour(5 + i, "Free", RECORDEDTOUR_STATUS_STOPPED, 1,
                                                  60, NULL, NULL) == RECORDED_TOUR_OK
             : recordedtour_catalogue_create_tour(i, names[i], statuses[i], 1 + i % 2,
                                                  60 + 15 * i, NULL, NULL) == RECORDED_TOUR_OK;
  }
  for (int slot = 1; ok && slot < 10; slot += 2)
    ok = tour_key_file_recorded_tour_delete_recorded_tour(slot) == RECORDED_TOUR_OK;
  tour_key_file_finalize();
  return ok ? 0 : -1;
}

int cgi_request(int fd) {
  RecordedTourInfo infos[10];
  static char buf[RESPONSE_BUFFER_SIZE];
  tour_key_file_init();
  /* Stays -1 when the fetch fails, so that and a failed build share one check after the finalize. */
  gint32 length = -1;
  if (tour_key_file_recorded_tour_fetch_all_recorded_tours(infos, 10) == 0)
    length = recordedtour_cgi_generate_list_response(buf, infos, 10, 1.0f);
  tour_key_file_finalize();
  if (length < 0)
    return -1;
  /* Reached only with a built response; on -1 nothing is sent and fd is left as it was. */
  tour_cgi_http_send_response(fd, buf, length);
  return length;
}
