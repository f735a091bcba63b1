/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* The check that tourctl demo makes of the CGI's list response: what a client
 * relies on, judged with GLib alone. */
#ifndef TOURCTL_DEMO_RESPONSE_H
#define TOURCTL_DEMO_RESPONSE_H

#include <glib.h>

struct demo_response_check {
  gint32 content_length;
  char schema_version[16]; /* the envelope's SchemaVersion */
  int tours;               /* RecordingInformation elements */
  char name[64];           /* NiceName and Status of the tour asked for */
  char status[16];
};

/* Checks the response of length bytes in buf: the status line, a
 * Content-Length that is the body's length in bytes, a body that is
 * well-formed XML (GLib's markup parser) with one RecordedTourResponse root,
 * and a RecordingInformation of recording id. 0 with *check filled, or -1
 * with *problem (newly allocated, g_free) saying what is wrong. */
int demo_response_check(const char *buf, gint32 length, gint32 id,
                        struct demo_response_check *check, char **problem);

#endif
