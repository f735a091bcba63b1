/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* The files of a tour's recording, addressed by a caller-chosen number N: the
 * recording file /etc/recordedtour/rectourN (the persistent copy, played back)
 * and the temporary recording file /tmp/rectourN (written through a shared map
 * while recording). */
#ifndef RECORDEDTOUR_RECORDING_FILES_H
#define RECORDEDTOUR_RECORDING_FILES_H

#include <glib.h>

G_BEGIN_DECLS

/* Starts a new recording of filesize bytes (0 or more): the recording file is
 * replaced whole by filesize zero bytes (a failure before that leaves an
 * earlier recording as it was), and the temporary file
 * is created afresh at that length with its blocks allocated, and mapped
 * write-only and shared. On success the caller owns the map (*ptp, *size
 * bytes) and the descriptor *fd: it unmaps and closes them. 0, -40 (out of
 * memory) or -100 (any other failure);
 * after a failure the out-values are not to be used (*fd is -1 when the
 * temporary file was opened and closed again). */
gint32 get_mmap_of_new_file(void **ptp, gint32 *fd, gint32 *size, gint32 number,
                            gint32 filesize);

/* Maps the recording file of number read-only and shared, over its whole
 * length; the map keeps its bytes when the recording is later replaced. On
 * success the caller owns the map (*ptp, *size bytes) and the descriptor
 * *fd. 0, or -100 (also for anything but a regular file, an empty file,
 * which cannot be mapped, and a file longer than G_MAXINT32 bytes). */
gint32 get_mmap_of_existing_file(void **ptp, gint32 *fd, gint32 *size,
                                 gint32 number);

/* Copies everything readable from source_fd, from offset 0, into a new file
 * that, once flushed to storage, replaces the recording file of number whole.
 * source_fd stays open and the caller's. 0, or -1 if the copy did not
 * complete (until the replacement, the earlier recording is left whole). */
gint32 recorded_tour_file_copy(gint32 number, gint32 source_fd);

/* TRUE if anything, a directory too, stands at the recording file's path. */
gboolean recorded_tour_file_exists(gint32 number);

/* Unlinks the recording file: 0, or -1 if it could not be removed. */
gint32 remove_recorded_tour_file(gint32 number);
/* Unlinks the temporary recording file: 0, or -1. */
gint32 remove_recorded_temp_file(gint32 number);

G_END_DECLS

#endif
