/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* tourctl sim ...: publishing a PTZ head's position into the simulated
 * status cache through the PTZ head simulator, in builds for the simulated
 * platform. */
#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <glib.h>

#include "tourctl.h"

#ifdef TOURCTL_SIM_PLATFORM
#include <ptzsim.h>

/* Feeds the simulated status cache from the command line, either with a head's position or with a
   schedule of short or failing reads. Both commands split off "--index N" with the shared
   splitter, convert the remaining words to numbers and then call the simulator, which reports
   failure through errno. The code exists in simulator builds alone. */
static int run_sim_position(int argc, char **argv) {
  static const char *const what[] = {"PAN", "TILT", "ZOOM"};
  char *words[3];
  int values[3];
  unsigned index = 0;
  if (tourctl_head_args("sim position", argc, argv, words, 3, &index) != TOURCTL_OK)
    return TOURCTL_USAGE;
  /* The labels in what follow the order of the words, so an error names the wrong coordinate; the
     parser has already printed it when this returns. */
  for (int i = 0; i < 3; i++)
    if (tourctl_parse_number(what[i], words[i], G_MININT32, G_MAXINT32, &values[i]) !=
        TOURCTL_OK)
      return TOURCTL_USAGE;
  char group[PTZSIM_NAME_SIZE];
  /* The group name is made first because both the failure message and the success line show it. */
  ptzsim_position_group(group, index);
  if (ptzsim_publish_position(index, values[0], values[1], values[2]) != 0)
    return tourctl_fail(TOURCTL_FAILED, "cannot publish %s: %s", group,
                        strerror(errno));
  printf("%s: pan %d tilt %d zoom %d\n", group, values[0], values[1], values[2]);
  return TOURCTL_OK;
}

/* Arms the simulator to cut short the coming reads of a head's position. READS must be 0 or more
   because it is passed on as unsigned, while DELIVER may be negative to ask for failing reads. */
static int run_sim_short_reads(int argc, char **argv) {
  char *words[2];
  int reads = -1, deliver = 0;
  unsigned index = 0;
  /* The order matters: words is filled by the splitter, and the short circuit keeps the parsers
     from reading it after a failed split. */
  if (tourctl_head_args("sim short-reads", argc, argv, words, 2, &index) != TOURCTL_OK ||
      tourctl_parse_number("READS", words[0], 0, G_MAXINT32, &reads) != TOURCTL_OK ||
      tourctl_parse_number("DELIVER", words[1], G_MININT32, G_MAXINT32, &deliver) !=
          TOURCTL_OK)
    return TOURCTL_USAGE;
  char group[PTZSIM_NAME_SIZE];
  ptzsim_position_group(group, index);
  /* ENOENT is reworded because here it concerns a position that was not published, where the
     system's text would speak of a file. */
  if (ptzsim_short_reads(index, (unsigned)reads, deliver) != 0)
    return tourctl_fail(TOURCTL_FAILED, "cannot schedule reads of %s: %s", group,
                        errno == ENOENT ? "no position published" : strerror(errno));
  printf("%s: the next %d reads deliver %d entries\n", group, reads, deliver);
  return TOURCTL_OK;
}
#endif

/* Without TOURCTL_SIM_PLATFORM the closing entry alone remains, so the dispatcher can still link
   and walk the table and finds no commands in it. */
const struct tourctl_command tourctl_statuscache_commands[] = {
#ifdef TOURCTL_SIM_PLATFORM
    {"sim position", "PAN TILT ZOOM [--index N]",
     "publish the position of PTZ head N into the simulated status cache",
     run_sim_position},
    {"sim short-reads", "READS DELIVER [--index N]",
     "make the next READS reads of head N deliver DELIVER values (<0: fail)",
     run_sim_short_reads},
#endif
    {NULL, NULL, NULL, NULL},
};
