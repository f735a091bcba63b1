/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

#include <stdio.h>
#include <string.h>

#include <recordedtour/recordedtour.h>

/* Prints the tours of the catalogue, one line each. */
int main(void) {
  RecordedTourInfo tours[CATALOGUE_SLOTS];
  int slot;

  memset(tours, 0, sizeof tours);
  tour_key_file_init(); /* the semaphore shared with the daemon and the CGI */
  if (tour_key_file_recorded_tour_fetch_all_recorded_tours(tours, CATALOGUE_SLOTS) !=
      RECORDED_TOUR_OK) {
    fputs("the catalogue could not be read\n", stderr);
    return 1;
  }
  for (slot = 0; slot < CATALOGUE_SLOTS; slot++)
    if (tours[slot].id != -1) /* -1: a free or half-made slot */
      printf("slot %d: tour %d \"%s\", %s, camera %d\n", slot, (int)tours[slot].id,
             tours[slot].name, tours[slot].status, (int)tours[slot].camera);
  tour_key_file_finalize();
  return 0;
}
