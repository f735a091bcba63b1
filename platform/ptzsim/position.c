/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* A head's position in the simulated status cache. */
#include <stdio.h>

#include <statuscache_sim.h>

#include "export.h"
#include "ptzsim.h"

/* Gives each numbered head one group of the status cache. Every function formats the group name
   from the index into a local buffer, hands it to the matching sc_sim_ call and returns that
   call's result and errno unchanged. The longest name, with a ten-digit index, takes 25 characters
   and a NUL, within PTZSIM_NAME_SIZE. */
PTZSIM_API char *ptzsim_position_group(char *out, unsigned index) {
  snprintf(out, PTZSIM_NAME_SIZE, PTZSIM_POSITION_GROUP, index);
  return out;
}

PTZSIM_API int ptzsim_publish_position(unsigned index, int32_t pan, int32_t tilt,
                                       int32_t zoom) {
  char group[PTZSIM_NAME_SIZE];
  const sc_sim_value position[] = {
      {PTZSIM_PAN_KEY, pan}, {PTZSIM_TILT_KEY, tilt}, {PTZSIM_ZOOM_KEY, zoom}};
  /* One call for the three values, which are saved under a single hold of the group's lock, so no
     reader pairs a new pan with an old tilt. */
  return sc_sim_set_values(ptzsim_position_group(group, index), position, 3);
}

PTZSIM_API int ptzsim_short_reads(unsigned index, unsigned reads, int deliver) {
  char group[PTZSIM_NAME_SIZE];
  return sc_sim_short_reads(ptzsim_position_group(group, index), reads, deliver);
}

PTZSIM_API int ptzsim_remove_position(unsigned index) {
  char group[PTZSIM_NAME_SIZE];
  return sc_sim_remove_group(ptzsim_position_group(group, index));
}
