/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/**
 * @file recordedtour/cgi.h
 * @brief The recorded-tour CGI's responses: the schema-version table, the
 * HTTP/XML response documents built into a caller's buffer, and their
 * delivery to the client's descriptor.
 *
 * Every function runs on the caller's thread, takes no lock and never
 * blocks; the builders touch nothing but the caller's buffer, so threads may
 * build responses at once into buffers of their own.
 *
 * Every response is `HTTP/1.0 200 OK` with `Content-Type: text/xml` and a
 * `Content-Length`, errors included: an error is told inside the document.
 * The body is one `RecordedTourResponse` element whose `SchemaVersion`
 * attribute is the version passed to the builder (see docs/cgi.md).
 *
 * **Assertions.** A NULL where a pointer is required ends the process
 * (abort) with GLib's assertion message naming the expression.
 */
#ifndef RECORDEDTOUR_CGI_H
#define RECORDEDTOUR_CGI_H

#include <glib.h>

#include <recordedtour/catalogue.h>
#include <recordedtour/errors.h>

G_BEGIN_DECLS

/** Bytes of the caller's response buffer: a complete response and its NUL. */
#define RESPONSE_BUFFER_SIZE 4096
/** Room that tour_cgi_http_generate_header() needs at its destination. */
#define RESPONSE_HEADER_SIZE 512
/** Bytes that tour_cgi_http_generate_body_end() writes, its NUL included. */
#define RESPONSE_BODY_END_SIZE 24

/** The supported schema versions: one entry, 1.0. Parallel by index to
 * #schema_deprecated. Read-only for callers. */
extern float schema_versions[];
/** For each entry of #schema_versions, the word written in the Deprecated
 * element of the schema-versions response ("false"). Read-only for callers. */
extern const char *schema_deprecated[];

/** @return the highest supported schema version, 1.0. */
float tour_cgi_http_get_highest_schema_version(void);

/**
 * Checks the schema version that a request asks for.
 *
 * Only the text's leading integer counts, read as a 64-bit decimal number
 * (saturating) of which the low 32 bits are compared with the supported
 * version's integer part: "1", "1.9" and " +1abc" are accepted; "", "0",
 * "2" and "-1" are not. Logs nothing.
 *
 * @param requested_version the request's text, the caller's; NULL is allowed
 *                          and refused.
 * @param version           receives the supported version (1.0) on every
 *                          call, to stamp the answer with; not NULL.
 * @return #RECORDED_TOUR_OK, or
 *         #RECORDED_TOUR_ERROR_UNSUPPORTED_SCHEMA_VERSION.
 */
gint32 tour_cgi_http_verify_schema_version(const char *requested_version,
                                           float *version);

/**
 * One tour of the list response (tour_cgi_http_generate_list_success_message()).
 * The caller owns the record and its strings; the builder only reads them.
 */
typedef struct {
  gint32 recording_id;     /**< written as RecordingId */
  char *nice_name;         /**< written as NiceName, escaped; not NULL */
  char *status;            /**< written as Status, escaped; not NULL */
  gint32 camera;           /**< written as Camera */
  gint32 default_loop_delay; /**< written as DefaultLoopDelay */
} RecordingListEntry;

/**
 * Writes the HTTP header for a body of @p content_length bytes, and a NUL.
 * One of the pieces that every response shares; the builders below use it.
 *
 * @param dst            room for #RESPONSE_HEADER_SIZE bytes; not NULL.
 * @param content_length the body's length in bytes.
 * @return the header's length (without the NUL), or -1
 *         (#RECORDED_TOUR_ERROR_FAILED) if it could not be formatted.
 */
gint32 tour_cgi_http_generate_header(char *dst, gint32 content_length);

/**
 * Writes the XML declaration and the opening envelope stamped with
 * @p version (one decimal, with a point whatever the caller's locale), and a
 * NUL, cut at #RESPONSE_BUFFER_SIZE bytes.
 *
 * @param dst     room for #RESPONSE_BUFFER_SIZE bytes; not NULL.
 * @param version the SchemaVersion to write.
 * @return the length of the whole text (as snprintf counts it, so a value of
 *         #RESPONSE_BUFFER_SIZE or more means it was cut), or -1
 *         (#RECORDED_TOUR_ERROR_FAILED) if it could not be formatted; a
 *         @p version that is not finite (inf, nan) gives
 *         -1 with nothing but a NUL written.
 */
gint32 tour_cgi_http_generate_body_start(char *dst, float version);

/**
 * Writes the closing envelope `</RecordedTourResponse>` and a NUL.
 *
 * @param dst room for #RESPONSE_BODY_END_SIZE bytes; not NULL.
 * @return 23, the length written without the NUL.
 */
gint32 tour_cgi_http_generate_body_end(char *dst);

/**
 * Builds the general success response, `<Success><GeneralSuccess/></Success>`.
 *
 * Like every builder, it writes a complete response, header and body, and a
 * NUL into @p buf, and logs at LOG_ERR which part did not fit when it fails
 * (a version that is not finite fails at the body start):
 * "Failed to generate body start", "Failed to generate message", "Failed to
 * generate body end" or "Failed to generate header". It never writes past
 * the buffer. Caller text is escaped where it would not be valid XML
 * character data, and numbers are written as in the C locale, whatever the
 * caller's locale.
 *
 * @param buf     the caller's buffer of #RESPONSE_BUFFER_SIZE bytes; not NULL.
 * @param version the SchemaVersion of the envelope.
 * @return the number of bytes to send (the NUL not counted), or
 *         #RECORDED_TOUR_ERROR_RESPONSE_TOO_LONG (logged); @p buf must then
 *         not be sent.
 */
gint32 tour_cgi_http_generate_general_success_message(char *buf, float version);

/**
 * Builds the record success response, which tells the client the recording id
 * of a new tour. Fails, logs and returns as
 * tour_cgi_http_generate_general_success_message() does.
 *
 * @param buf          the caller's buffer of #RESPONSE_BUFFER_SIZE bytes;
 *                     not NULL.
 * @param recording_id written as RecordingId.
 * @param version      the SchemaVersion of the envelope.
 * @return the number of bytes to send, or
 *         #RECORDED_TOUR_ERROR_RESPONSE_TOO_LONG (logged).
 */
gint32 tour_cgi_http_generate_record_success_message(char *buf,
                                                     gint32 recording_id,
                                                     float version);

/**
 * Builds the list response: one RecordingInformation element per entry, in
 * index order. Names and statuses are written as XML character data,
 * escaped where they would not be (see docs/cgi.md). A list that does not
 * fit is refused, never cut. Fails,
 * logs and returns as tour_cgi_http_generate_general_success_message() does.
 *
 * @param buf     the caller's buffer of #RESPONSE_BUFFER_SIZE bytes; not NULL.
 * @param entries RecordingListEntry pointers, the caller's; not NULL, and no
 *                element or element's nice_name or status NULL.
 * @param version the SchemaVersion of the envelope.
 * @return the number of bytes to send, or
 *         #RECORDED_TOUR_ERROR_RESPONSE_TOO_LONG (logged).
 */
gint32 tour_cgi_http_generate_list_success_message(char *buf,
                                                   GPtrArray *entries,
                                                   float version);

/**
 * Since 1.1: builds the list response from the records of
 * tour_key_file_recorded_tour_fetch_all_recorded_tours(): one
 * RecordingInformation element per record whose id is not -1, in array
 * order, as tour_cgi_http_generate_list_success_message() writes it. Reads
 * no catalogue itself. Fails, logs and returns as that builder does.
 *
 * @param buf     the caller's buffer of #RESPONSE_BUFFER_SIZE bytes; not NULL.
 * @param infos   @p count records, the caller's; may be NULL only when
 *                @p count is 0 or less.
 * @param count   the number of records, usually #CATALOGUE_SLOTS.
 * @param version the SchemaVersion of the envelope.
 * @return the number of bytes to send, or
 *         #RECORDED_TOUR_ERROR_RESPONSE_TOO_LONG (logged).
 */
gint32 recordedtour_cgi_generate_list_response(char *buf,
                                               const RecordedTourInfo *infos,
                                               gint32 count, float version);

/**
 * Builds the schema-versions response, which lists #schema_versions with
 * #schema_deprecated. Fails, logs and returns as
 * tour_cgi_http_generate_general_success_message() does.
 *
 * @param buf     the caller's buffer of #RESPONSE_BUFFER_SIZE bytes; not NULL.
 * @param version stamps only the envelope.
 * @return the number of bytes to send, or
 *         #RECORDED_TOUR_ERROR_RESPONSE_TOO_LONG (logged).
 */
gint32 tour_cgi_http_generate_gsv_success_message(char *buf, float version);

/**
 * Builds the general error response with an error code and a description
 * (escaped like the list's texts). Fails, logs and returns as
 * tour_cgi_http_generate_general_success_message() does; a description too
 * long for the buffer is refused.
 *
 * @param buf         the caller's buffer of #RESPONSE_BUFFER_SIZE bytes; not
 *                    NULL.
 * @param error_code  written as ErrorCode, e.g.
 *                    #RECORDED_TOUR_ERROR_UNSUPPORTED_SCHEMA_VERSION.
 * @param description written as ErrorDescription; the caller's, not NULL.
 * @param version     the SchemaVersion of the envelope.
 * @return the number of bytes to send, or
 *         #RECORDED_TOUR_ERROR_RESPONSE_TOO_LONG (logged).
 */
gint32 tour_cgi_http_generate_general_error_message(char *buf,
                                                    gint32 error_code,
                                                    const char *description,
                                                    float version);

/**
 * Delivers a response to the client without ever waiting for it.
 *
 * @p fd is made non-blocking, for good (for every descriptor sharing its
 * open file); a short write continues where it stopped. After the last byte,
 * or at once when @p length is 0 or less, @p fd is closed. Any failure ends
 * the delivery with @p fd left open, for the caller to close:
 * - a write that would block logs two lines at LOG_ERR, "failure: write
 *   would block, consider send queues!" and `send(<fd>, "<unsent rest>",
 *   <unsent bytes>)`, where the unsent rest is escaped C-style (controls,
 *   quotes, backslashes and invalid UTF-8 as `\r`, `\n`, `\"`, `\\`,
 *   `\xNN`) and cut after 256 bytes of escaped text with the count of bytes
 *   left out;
 * - a client that has gone (EPIPE, ECONNRESET) is not logged;
 * - another write error logs the `send(...)` line at LOG_ERR;
 * - a descriptor whose flags cannot be read or set is not logged.
 *
 * The library leaves SIGPIPE alone: a program whose clients may go away must
 * ignore it (signal(SIGPIPE, SIG_IGN)), or a write to a closed socket or pipe
 * kills it.
 *
 * @param fd     the client's descriptor, the caller's until it is closed
 *               here.
 * @param data   the bytes to send, the caller's; may be NULL only when
 *               @p length is 0 or less.
 * @param length the number of bytes, usually a builder's result.
 */
void tour_cgi_http_send_response(gint32 fd, const char *data, gint32 length);

G_END_DECLS

#endif
