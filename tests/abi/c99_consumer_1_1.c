/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* A C99 caller of the interface of version 1.1: includes every public
 * header under -std=c99 -pedantic -Werror, and calls the functions that
 * reach neither the host's catalogue nor its recordings (the others only
 * through their prototypes). c99_consumer.c stays a caller of 1.0 alone. */
#include <recordedtour/recordedtour.h>

#include <stdio.h>
#include <string.h>

#if !RECORDEDTOUR_CHECK_VERSION(1, 1, 0)
#error "the headers are older than the interface this program uses"
#endif

/* Compile only while the functions keep these exact types. */
static gint32 (*const read_slots)(RecordedTourSlot *, gint32) = recordedtour_catalogue_read_slots;
static gint32 (*const check)(RecordedTourSlot *, RecordedTourFinding **, gint32 *) =
    recordedtour_catalogue_check;
static void (*const findings_free)(RecordedTourFinding *, gint32) =
    recordedtour_catalogue_findings_free;
static gint32 (*const create_tour)(gint32, const char *, const char *, gint32, gint32, gint32 *,
                                   gint32 *) = recordedtour_catalogue_create_tour;
static gint32 (*const generate)(guint32) = recordedtour_catalogue_generate;
static gint32 (*const recordings)(RecordedTourRecording **, gint32 *) =
    recordedtour_recordings_list;

static int fail(const char *what) {
  fprintf(stderr, "c99 consumer of 1.1: %s\n", what);
  return 1;
}

int main(void) {
  unsigned int major = 0, minor = 0, micro = 0;
  const char *version = recordedtour_version(&major, &minor, &micro);
  gint32 count = 0, i;
  const RecordedTourKey *keys = recordedtour_catalogue_keys(&count);
  const RecordedTourKey *loopdelay = recordedtour_catalogue_key_by_name("loopdelay");
  char *catalogue = recordedtour_path(RECORDEDTOUR_PATH_CATALOGUE);
  static char response[RESPONSE_BUFFER_SIZE];
  RecordedTourInfo tours[2];
  gint32 length;

  if (read_slots == NULL || check == NULL || findings_free == NULL || create_tour == NULL ||
      generate == NULL || recordings == NULL)
    return fail("a catalogue function is unresolved");
  /* Built against these headers, so the library is of their version. */
  if (strcmp(version, RECORDEDTOUR_VERSION_STRING) != 0 || major != RECORDEDTOUR_VERSION_MAJOR ||
      minor != RECORDEDTOUR_VERSION_MINOR || micro != RECORDEDTOUR_VERSION_MICRO)
    return fail("the run-time version is not that of the headers");
  if (strcmp(recordedtour_result_text(RECORDED_TOUR_ERROR_NO_FREE_SLOT), "no free slot") != 0 ||
      strcmp(recordedtour_result_text(12345), "unknown result") != 0)
    return fail("result texts differ");
  if (count != 5 || strcmp(keys[0].name, "name") != 0 || loopdelay == NULL ||
      loopdelay->code != RECORDED_TOUR_PARAM_LOOPDELAY ||
      loopdelay->type != RECORDEDTOUR_VALUE_NUMBER || strcmp(loopdelay->initial, "60") != 0 ||
      recordedtour_catalogue_key_by_name("Name") != NULL)
    return fail("the key table differs");
  for (i = 0; i < count; i++)
    if (recordedtour_catalogue_key_by_name(keys[i].name) != &keys[i])
      return fail("a key is not found by its name");
  if (catalogue == NULL || strstr(catalogue, "/recordedtour.conf") == NULL ||
      recordedtour_path(99) != NULL)
    return fail("recordedtour_path differs");
  g_free(catalogue);

  memset(tours, 0, sizeof tours);
  tours[0].id = -1; /* holds no tour: left out */
  tours[1].id = 4;
  strcpy(tours[1].name, "Harbour");
  strcpy(tours[1].status, RECORDEDTOUR_STATUS_STOPPED);
  tours[1].camera = 2;
  tours[1].loopdelay = DEFAULT_LOOP_DELAY;
  length = recordedtour_cgi_generate_list_response(response, tours, 2,
                                                   tour_cgi_http_get_highest_schema_version());
  if (length <= 0 || strstr(response, "<RecordingId>4</RecordingId><NiceName>Harbour") == NULL ||
      strstr(response, "<RecordingId>-1") != NULL)
    return fail("the list response differs");
  printf("c99 consumer of 1.1 ran against librecordedtour %s\n", version);
  return 0;
}
