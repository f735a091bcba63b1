/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/**
 * @file recordedtour/errors.h
 * @brief The result values of the library's functions, by name.
 *
 * Functions that return a gint32 result give #RECORDED_TOUR_OK on success and
 * one of the negative values below on failure; each function's reference
 * names the values it can give and when. The values are fixed: programs
 * compiled against the plain numbers keep working. These are macros only;
 * they add nothing to the shared library.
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
 * poll_status_cache(), of recorded_tour_update_status_in_keyfile() and of
 * get_time(). The function's reference says which causes it covers.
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

#endif
