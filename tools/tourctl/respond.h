/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* The CGI's responses as tourctl builds them, for the commands that print
 * one besides tourctl respond. */
#ifndef TOURCTL_RESPOND_H
#define TOURCTL_RESPOND_H

#include <glib.h>

/* The general error a CGI answers a list request with when the catalogue
 * is missing or does not load (tourctl respond list --error-response). */
#define TOURCTL_LIST_ERROR_CODE -1
#define TOURCTL_LIST_ERROR_DESCRIPTION "Tour catalogue unavailable"

/* Builds the list response for the catalogue's slots in use, from one read of
 * all slots, into buf (RESPONSE_BUFFER_SIZE bytes), stamped with version.
 * Runs inside the caller's catalogue_open/catalogue_close. Returns the
 * length, or a negative number: -100 when the response does not fit, -1 when
 * the catalogue is missing or does not load (*rc is then TOURCTL_FAILED and
 * the reason printed). *rc must be TOURCTL_OK on entry. */
gint32 tourctl_respond_list(char *buf, float version, int *rc);

#endif
