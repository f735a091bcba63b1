/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* tourctl position, tourctl status: the recorded tour state. */
#include <stdio.h>
#include <string.h>
#include <time.h>

#include <recordedtour/catalogue.h>
#include <recordedtour/recorded_tour.h>

#include "catalogue_common.h"
#include "text.h"
#include "tourctl.h"

/* Serves two commands, one printing a PTZ head's position from the status cache and one publishing
   a tour's status through the catalogue's key file, plus the argument splitter they share with
   other head commands. The splitter takes "--index N" wherever it stands and leaves the remaining
   words as pointers into argv, for the caller to convert. Both commands check their arguments
   before they call the library, and return a tourctl exit code. The table at the end offers them
   to the dispatcher and closes with a NULL name. */
int tourctl_head_args(const char *command, int argc, char **argv, char **words,
                      int n_words, unsigned *index) {
  int have = 0;
  *index = 0;
  for (int i = 1; i < argc; i++) {
    if (strcmp(argv[i], "--index") == 0) {
      int value = -1;
      if (i + 1 >= argc)
        return tourctl_usage_error(command, "option --index needs a value");
      /* The increment consumes the value, so the loop does not take it for a positional word. The
         lower bound of 0 makes the cast to unsigned lossless. */
      if (tourctl_parse_number("--index", argv[++i], 0, G_MAXINT32, &value) != TOURCTL_OK)
        return TOURCTL_USAGE;
      *index = (unsigned)value;
    } else if (have < n_words) {
      /* Words that look like options land here too: "-5 0 0 --index 1" with n_words 3 gives the
         words -5, 0, 0 and index 1, which lets negative coordinates through. */
      words[have++] = argv[i];
    } else {
      return tourctl_usage_error(command, "unexpected argument '%s'", argv[i]);
    }
  }
  /* Surplus words were refused in the loop, so a difference here means too few. With n_words 0 the
     words array is not touched and may be NULL. */
  if (have != n_words)
    return tourctl_usage_error(command, "expects %d argument%s before the options",
                               n_words, n_words == 1 ? "" : "s");
  return TOURCTL_OK;
}

static int run_position(int argc, char **argv) {
  /* A short failure of the status cache is ridden out, a long one is not. */
  static const guint32 delays_ms[] = {10, 100, 500};
  unsigned index = 0;
  if (tourctl_head_args("position", argc, argv, NULL, 0, &index) != TOURCTL_OK)
    return TOURCTL_USAGE;
  RecordedTourPosition pos;
  if (poll_status_cache(&pos, NULL, 3, delays_ms, 3, index) != 0)
    return tourctl_fail(TOURCTL_FAILED,
                        "no position of PTZ head %u in the status cache", index);
  printf("pan %d tilt %d zoom %d\n", (int)pos.pan, (int)pos.tilt, (int)pos.zoom);
  return TOURCTL_OK;
}

static int run_status(int argc, char **argv) {
  static const struct {
    const char *word;
    RecordedTourStatus status;
  } words[] = {{RECORDEDTOUR_STATUS_STOPPED, RECORDED_TOUR_STOPPED},
               {RECORDEDTOUR_STATUS_PLAYING, RECORDED_TOUR_PLAYING},
               {RECORDEDTOUR_STATUS_RECORDING, RECORDED_TOUR_RECORDING}};
  int slot = -1;
  int found = -1;
  /* argv[0] is the command word itself, so SLOT and the status make three. */
  if (argc != 3)
    return tourctl_usage_error("status", "expects SLOT and one of " CATALOGUE_STATUS_LIST);
  if (catalogue_parse_slot(argv[1], &slot) != TOURCTL_OK)
    return TOURCTL_USAGE;
  /* The bound must follow the number of entries in words; found stays -1 when nothing matches. */
  for (int i = 0; i < 3; i++)
    if (strcmp(argv[2], words[i].word) == 0)
      found = i;
  if (found < 0) {
    char *shown = tourctl_escape(argv[2]);
    tourctl_fail(TOURCTL_USAGE, "status '%s' is not one of " CATALOGUE_STATUS_LIST, shown);
    /* The escaped copy has to outlive the message, so the exit code is returned separately after
       the free. */
    g_free(shown);
    return TOURCTL_USAGE;
  }
  /* The key file is set up before the tour object is made and finalized after the object is
     released; the update needs both. */
  tour_key_file_init();
  RecordedTour *tour = RECORDED_TOUR(g_object_new(TYPE_RECORDED_TOUR, NULL));
  tour->slot = slot;
  tour->status = words[found].status;
  gint32 result = recorded_tour_update_status_in_keyfile(tour);
  g_object_unref(tour);
  tour_key_file_finalize();
  /* The result is looked at after the cleanup, so a failed update releases the object and the key
     file as well. */
  if (result != 0)
    return catalogue_failed("publish the status of slot %d", slot);
  printf("slot %d: %s\n", slot, words[found].word);
  return TOURCTL_OK;
}

const struct tourctl_command tourctl_recorded_tour_commands[] = {
    {"position", "[--index N]",
     "print the pan, tilt and zoom of PTZ head N (default 0)", run_position},
    {"status",
     "SLOT " RECORDEDTOUR_STATUS_STOPPED "|" RECORDEDTOUR_STATUS_PLAYING
     "|" RECORDEDTOUR_STATUS_RECORDING,
     "publish a tour's status into the catalogue", run_status},
    {NULL, NULL, NULL, NULL},
};
