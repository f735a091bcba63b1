/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* The PTZ head that the daemon drives when it plays a tour back.
 *
 * On a camera this is where a daemon hands each position to the PTZ control.
 * Here the head is the simulated one: a position published into the
 * simulated status cache, where poll_status_cache() (the daemon's recorder,
 * the CGI's position answer) reads it as it would read the real head's.
 * This file is the only one of the examples that knows that. */
#ifndef TOUR_DAEMON_SIM_HEAD_H
#define TOUR_DAEMON_SIM_HEAD_H

#include <glib.h>

/* Moves PTZ head index (0 for camera 1) to pan, tilt and zoom at once.
 * TRUE, or FALSE with errno when the position could not be published. */
gboolean sim_head_move(guint32 index, gint32 pan, gint32 tilt, gint32 zoom);

#endif
