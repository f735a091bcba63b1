/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* Reserving the length of a recording's files, allocating their blocks,
 * writing them, and the results of the map operations: what the
 * new-recording map and the copy share. */
#pragma once

#include <glib.h>

#include "base/tour_api.h"

namespace tour::file_io {

/* Results of the map operations. */
constexpr gint32 RESULT_OUT_OF_MEMORY = -40;
constexpr gint32 RESULT_FAILED = -100;

/* -40 for ENOMEM, -100 for any other error number. */
gint32 classify(int err);

/* Extends the file to filesize bytes by writing one zero byte at its last
 * offset. 0, or after logging the failure and closing the file, -40 when the
 * error number left after the close is ENOMEM and -100 otherwise. */
gint32 reserve_length(tour::unique_fd &file, gint32 filesize);

/* Allocates the blocks of the first length bytes of the file (1 or more),
 * extending it to that length, so that what maps it never meets a hole that
 * the filesystem cannot fill (SIGBUS on a full tmpfs). Where the filesystem
 * cannot allocate without writing, the zeros are written out from offset 0.
 * 0, or the error number; logs nothing. */
int allocate_blocks(int fd, gint32 length);

/* Closes a descriptor that a failure path had already stored through the
 * caller's fd, and stores -1 there: the caller must not keep the number,
 * which may soon belong to another file. */
void close_handed_out(tour::unique_fd &file, gint32 *fd);

} // namespace tour::file_io
