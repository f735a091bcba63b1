/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* The daemon's command language: one line in, one line out (the protocol
 * of docs/examples.md). */
#ifndef TOUR_DAEMON_COMMANDS_H
#define TOUR_DAEMON_COMMANDS_H

#include <stddef.h>

#include "session.h"

/* Carries out command line on the session (a Session *) and writes the
 * reply, "OK ..." or "ERR <reason>", into reply. A ControlHandler. */
void commands_run(const char *line, char *reply, size_t size, void *session);

#endif
