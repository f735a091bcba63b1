/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* The simulated PTZ head: its position, published by the PTZ head simulator
 * into the simulated status cache, where the library reads it (see
 * sim_head.h). */
#define _POSIX_C_SOURCE 200809L

#include <ptzsim.h>

#include "sim_head.h"

gboolean sim_head_move(guint32 index, gint32 pan, gint32 tilt, gint32 zoom) {
  /* The three values at once: a reader never sees half a move. */
  return ptzsim_publish_position(index, pan, tilt, zoom) == 0;
}
