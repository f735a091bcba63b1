/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* The simulated PTZ head: its position, published into the simulated status
 * cache under the group and keys that the library reads (see sim_head.h). */
#define _POSIX_C_SOURCE 200809L

#include <statuscache_sim.h>

#include "sim_head.h"

gboolean sim_head_move(guint32 index, gint32 pan, gint32 tilt, gint32 zoom) {
  char group[32];
  sc_sim_value values[3];

  g_snprintf(group, sizeof group, "PTZ_POSITION_IS%u", (unsigned)index);
  values[0].key = "PAN_MECH_STEPS";
  values[0].value = pan;
  values[1].key = "TILT_MECH_STEPS";
  values[1].value = tilt;
  values[2].key = "ZOOM_QELVA";
  values[2].value = zoom;
  /* The three values at once: a reader never sees half a move. */
  return sc_sim_set_values(group, values, 3) == 0;
}
