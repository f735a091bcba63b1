/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* The recorded-tour CGI's responses: the schema-version table, the HTTP/XML
 * response documents built into a caller's buffer, and their delivery to the
 * client's descriptor. */
#ifndef RECORDEDTOUR_CGI_H
#define RECORDEDTOUR_CGI_H

#include <glib.h>

G_BEGIN_DECLS

/* The caller's response buffer: a complete response and its NUL. */
#define RESPONSE_BUFFER_SIZE 4096
/* Room that tour_cgi_http_generate_header and tour_cgi_http_generate_body_end
 * need at dst. */
#define RESPONSE_HEADER_SIZE 512
#define RESPONSE_BODY_END_SIZE 24

/* The schema-version table: one supported version (1.0) and the word written
 * in the Deprecated element for it ("false"). Parallel by index; read-only
 * for callers. */
extern float schema_versions[];
extern const char *schema_deprecated[];

/* The highest supported schema version (1.0). */
float tour_cgi_http_get_highest_schema_version(void);
/* Checks a request's schema version text (NULL allowed): 0 if its leading
 * integer is the supported version's, -70 if not. *version receives the
 * supported version on every call. */
gint32 tour_cgi_http_verify_schema_version(const char *requested_version,
                                           float *version);

/* One tour of the list response. The caller owns the record and its strings;
 * nice_name and status must not be NULL. */
typedef struct {
  gint32 recording_id;
  char *nice_name;
  char *status;
  gint32 camera;
  gint32 default_loop_delay;
} RecordingListEntry;

/* The pieces every response shares, each followed by a NUL.
 * The HTTP header for a body of content_length bytes (at most
 * RESPONSE_HEADER_SIZE bytes written): its length, or -1. */
gint32 tour_cgi_http_generate_header(char *dst, gint32 content_length);
/* The XML declaration and the opening envelope stamped with version (one
 * decimal, with a point whatever the locale), cut at RESPONSE_BUFFER_SIZE
 * bytes: the length of the whole text, or -1. A version that is not finite
 * gives -1 with nothing but a NUL written. */
gint32 tour_cgi_http_generate_body_start(char *dst, float version);
/* The closing envelope: 24 bytes written, returns 23. */
gint32 tour_cgi_http_generate_body_end(char *dst);

/* The builders write a complete response, header and body, and a NUL into
 * buf, which has room for RESPONSE_BUFFER_SIZE bytes. Each returns the number
 * of bytes to send, or -100 (logged) if the response could not be built; buf
 * is then not to be sent. Caller text is escaped where it would not be valid
 * XML character data; numbers are written as in the C locale. */
gint32 tour_cgi_http_generate_general_success_message(char *buf, float version);
gint32 tour_cgi_http_generate_record_success_message(char *buf,
                                                     gint32 recording_id,
                                                     float version);
/* entries: RecordingListEntry pointers, listed in index order; not NULL. */
gint32 tour_cgi_http_generate_list_success_message(char *buf,
                                                   GPtrArray *entries,
                                                   float version);
/* Lists the schema-version table; version stamps only the envelope. */
gint32 tour_cgi_http_generate_gsv_success_message(char *buf, float version);
gint32 tour_cgi_http_generate_general_error_message(char *buf,
                                                    gint32 error_code,
                                                    const char *description,
                                                    float version);

/* Writes length bytes of data to fd, which it makes non-blocking (for good).
 * Closes fd once all are written, or at once when length is 0 or less; on any
 * failure (logged, except for a peer that has gone, with the start of the
 * unsent rest escaped) fd stays open. Never waits for a slow client. */
void tour_cgi_http_send_response(gint32 fd, const char *data, gint32 length);

G_END_DECLS

#endif
