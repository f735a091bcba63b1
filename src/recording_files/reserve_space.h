/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* Reserving the length of a recording's files, allocating their blocks,
 * writing them, and the results of the map operations: what the
 * new-recording map and the copy share. */
#pragma once

#include <glib.h>

#include "base/status.h"
#include "base/tour_api.h"

namespace tour::file_io {

/* The result of the map operations for status: RECORDED_TOUR_OK,
 * RECORDED_TOUR_ERROR_OUT_OF_MEMORY for a failure out of memory, and
 * RECORDED_TOUR_ERROR_FILE_OPERATION for any other. */
gint32 map_result(tour::Status status);

/* Extends the file to filesize bytes by writing one zero byte at its last
 * offset. Success, or after logging the failure and closing the file,
 * tour::Status::system of the error number left after the close (out of
 * memory for ENOMEM). */
tour::Status reserve_length(tour::unique_fd &file, gint32 filesize);

/* Allocates the blocks of the first length bytes of the file (1 or more),
 * extending it to that length, so that what maps it never meets a hole that
 * the filesystem cannot fill (SIGBUS on a full tmpfs). Where the filesystem
 * cannot allocate without writing, the zeros are written out from offset 0.
 * A failure is tour::Status::system of its error number; logs nothing. */
tour::Status allocate_blocks(int fd, gint32 length);

/* Closes a descriptor that a failure path had already stored through the
 * caller's fd, and stores -1 there: the caller must not keep the number,
 * which may soon belong to another file. */
void close_handed_out(tour::unique_fd &file, gint32 *fd);

} // namespace tour::file_io
