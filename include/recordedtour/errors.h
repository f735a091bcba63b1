/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/**
 * @file recordedtour/errors.h
 * @brief The result values of the library's functions, by name.
 *
 * Functions that return a gint32 result give #RECORDED_TOUR_OK on success and
 * one of the negative values below on failure; each function's reference
 * names the values it can give and when. The values are fixed: programs
 * compiled against the plain numbers keep working.
 *
 * The functions of version 1.1 give one value per cause
 * (#RECORDED_TOUR_ERROR_NO_FREE_SLOT to #RECORDED_TOUR_ERROR_HOLDS_TOURS),
 * so that a caller can tell why an operation failed from its result alone;
 * recordedtour_result_text() describes each value in words.
 *
 * -100 has two meanings, one per family of functions, so it has two names:
 * #RECORDED_TOUR_ERROR_FILE_OPERATION for the recording files and
 * #RECORDED_TOUR_ERROR_RESPONSE_TOO_LONG for the CGI's response builders.
 * Both compare equal.
 */
#ifndef RECORDEDTOUR_ERRORS_H
#define RECORDEDTOUR_ERRORS_H

/** Success. */
#define RECORDED_TOUR_OK 0

/**
 * The operation did not happen or found nothing: the general failure of the
 * catalogue, of recorded_tour_file_copy(), of the file removals, of
 * poll_status_cache(), of recorded_tour_update_status_in_keyfile(), of
 * get_time() and of the response pieces tour_cgi_http_generate_header() and
 * tour_cgi_http_generate_body_start(). The function's reference says which
 * causes it covers.
 */
#define RECORDED_TOUR_ERROR_FAILED (-1)

/**
 * Memory ran out while a new recording was being set up
 * (get_mmap_of_new_file()); logged "Out of memory" at LOG_ERR when the
 * recording file could not be created for lack of memory.
 */
#define RECORDED_TOUR_ERROR_OUT_OF_MEMORY (-40)

/**
 * The schema version that a request asks for is not supported
 * (tour_cgi_http_verify_schema_version()). A CGI usually answers it with the
 * general error document carrying this value as its error code.
 */
#define RECORDED_TOUR_ERROR_UNSUPPORTED_SCHEMA_VERSION (-70)

/**
 * A file operation on a recording failed (get_mmap_of_new_file(),
 * get_mmap_of_existing_file()): opening, sizing, allocating or mapping a
 * file. The failed step is logged at LOG_ERR. Same value as
 * #RECORDED_TOUR_ERROR_RESPONSE_TOO_LONG.
 */
#define RECORDED_TOUR_ERROR_FILE_OPERATION (-100)

/**
 * A response did not fit the caller's buffer of #RESPONSE_BUFFER_SIZE bytes,
 * or could not be formatted (the tour_cgi_http_generate_*_message builders);
 * the part that did not fit is logged at LOG_ERR. The buffer must then not be
 * sent. Same value as #RECORDED_TOUR_ERROR_FILE_OPERATION.
 */
#define RECORDED_TOUR_ERROR_RESPONSE_TOO_LONG (-100)

/** Since 1.1: no slot of the catalogue is free. */
#define RECORDED_TOUR_ERROR_NO_FREE_SLOT (-2)

/** Since 1.1: the requested recording id is carried by a slot already. */
#define RECORDED_TOUR_ERROR_ID_TAKEN (-3)

/** Since 1.1: every recording id 0 to 9 is carried by a slot already. */
#define RECORDED_TOUR_ERROR_NO_FREE_ID (-4)

/** Since 1.1: a value given by the caller cannot be stored as asked (its
 * reference says which values are refused). */
#define RECORDED_TOUR_ERROR_INVALID_VALUE (-5)

/** Since 1.1: the catalogue does not load: missing, unreadable, not a
 * regular file, too large or not a key file (logged). */
#define RECORDED_TOUR_ERROR_NOT_LOADED (-6)

/** Since 1.1: the catalogue could not be written (logged); the file on disk
 * is as it was. */
#define RECORDED_TOUR_ERROR_WRITE_FAILED (-7)

/** Since 1.1: the catalogue's lock could not be taken. */
#define RECORDED_TOUR_ERROR_LOCK_FAILED (-8)

/** Since 1.1: the catalogue holds tours, so it was not replaced. */
#define RECORDED_TOUR_ERROR_HOLDS_TOURS (-9)

#ifdef __cplusplus
extern "C" {
#endif

/**
 * Since 1.1: describes a result value in words, e.g. "no free slot".
 *
 * @param result a result of one of the library's functions.
 * @return a constant text of the library's (never NULL); "unknown result"
 *         for a value the library does not give.
 */
const char *recordedtour_result_text(int result);

#ifdef __cplusplus
}
#endif

#endif
