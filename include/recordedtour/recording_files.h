/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/**
 * @file recordedtour/recording_files.h
 * @brief The files of a tour's recording, addressed by a caller-chosen
 * number N.
 *
 * The recording file `/etc/recordedtour/rectourN` is the stored copy, played
 * back; the temporary recording file `/tmp/rectourN` is written through a
 * shared map while recording. A development build may move both
 * directories. The library stores the bytes it is given; what a recording
 * holds is the caller's business.
 *
 * **Threads, locks, blocking.** Every function runs on the caller's thread
 * and takes no lock: the catalogue's semaphore does not cover the recording
 * files, so a caller must not write one number from two threads or
 * processes at once. The calls do file I/O and may block on storage: a
 * call that stores or removes a file returns success only once the change
 * is on storage (it flushes the file and its directory; the temporary file
 * itself is never flushed), recorded_tour_file_copy() the longest.
 *
 * **Logging.** Failures are logged at LOG_ERR through syslog(3), with the
 * messages given under each function. get_mmap_of_new_file() logs no
 * message when the recording file cannot be created, or its directory not
 * written, for another reason than lack of memory; its result still says
 * so.
 *
 * **Assertions.** A NULL out-pointer, or a negative file size, ends the
 * process (abort) with GLib's assertion message.
 */
#ifndef RECORDEDTOUR_RECORDING_FILES_H
#define RECORDEDTOUR_RECORDING_FILES_H

#include <glib.h>

#include <recordedtour/errors.h>

G_BEGIN_DECLS

/**
 * Starts a new recording of @p filesize bytes.
 *
 * A recording already stored under @p number (a regular file at the
 * recording file's name) is left in place, whole, until
 * recorded_tour_file_copy() replaces it: a recording that fails or is
 * killed at any step before then leaves it as it was, for players that have
 * it mapped and for those that map it later. Where none is stored, the
 * recording file becomes @p filesize zero bytes at once: they are written
 * to a staging file beside it (an unpredictable name, O_EXCL, O_NOFOLLOW,
 * mode 0600) with their blocks allocated, flushed to storage and renamed to
 * the recording file's name without replacing a recording that was stored
 * meanwhile, and the directory is flushed. A symbolic link, FIFO or device
 * at the name is replaced by them the same way. Whatever stands at the
 * temporary file's name is removed, and the file is created afresh
 * (O_EXCL, O_NOFOLLOW, mode 0600) at that length with its blocks allocated,
 * and mapped write-only and shared. The caller writes the recording through
 * the map, then stores it with recorded_tour_file_copy(), unmaps, closes and
 * calls remove_recorded_temp_file().
 *
 * Messages at LOG_ERR: "Out of memory", "Failed seeking in file", "Failed
 * writing in file", "Failed to sync etc file: <errno>", "Failed to rename
 * etc file: <errno>", "Failed opening file", "Failed to mmap file, <errno>,
 * fd: <fd>".
 *
 * @param ptp      receives the map (MAP_FAILED after a failed mapping); not
 *                 NULL.
 * @param fd       receives the temporary file's descriptor, or -1 once it has
 *                 been closed again; not NULL.
 * @param size     receives @p filesize once the blocks are allocated; not
 *                 NULL.
 * @param number   the recording's number N.
 * @param filesize the length in bytes, 1 or more: 0 is refused ("Failed
 *                 seeking in file") and leaves the earlier recording as it
 *                 was; a negative size is a programming error.
 * @return #RECORDED_TOUR_OK: the caller owns the map (*ptp, *size bytes) and
 *         the descriptor *fd, and unmaps and closes them;
 *         #RECORDED_TOUR_ERROR_OUT_OF_MEMORY when creating the staging
 *         file, sizing a file, allocating its blocks, a flush or the rename
 *         failed with ENOMEM; #RECORDED_TOUR_ERROR_FILE_OPERATION for any
 *         other failure, also when a directory stands at the recording
 *         file's name, or a recording is stored and its directory is not
 *         writable (access(2)). After a failure the out-values are not to be
 *         used; a stored recording is then as it was, and for a number
 *         without one, a failure after the rename leaves the zeros there.
 */
gint32 get_mmap_of_new_file(void **ptp, gint32 *fd, gint32 *size, gint32 number,
                            gint32 filesize);

/**
 * Maps the recording file of @p number read-only and shared, over its whole
 * length, to play it back. The file is opened without blocking and must be
 * a regular file (a symbolic link to one is followed). The map keeps its
 * bytes when the recording is later replaced.
 *
 * Messages at LOG_ERR: "Error opening file for reading", "Failed to get
 * fstat for file", "Failed to mmap file".
 *
 * @param ptp    receives the map; not NULL.
 * @param fd     receives the descriptor, -1 after a failure; not NULL.
 * @param size   receives the length in bytes; not NULL.
 * @param number the recording's number N.
 * @return #RECORDED_TOUR_OK: the caller owns the map (*ptp, *size bytes) and
 *         the descriptor *fd, and unmaps and closes them;
 *         #RECORDED_TOUR_ERROR_FILE_OPERATION when the file cannot be opened
 *         or mapped, also for anything but a regular file, an empty file (which cannot be mapped) and a
 *         file longer than G_MAXINT32 bytes.
 */
gint32 get_mmap_of_existing_file(void **ptp, gint32 *fd, gint32 *size,
                                 gint32 number);

/**
 * Stores a recording: copies everything readable from @p source_fd, from
 * offset 0 (or from where it stands, if it cannot seek), into a staging file
 * beside the recording file of @p number, flushes it to storage, renames it
 * over the recording file and flushes the directory. A kill at any moment
 * leaves the earlier recording or the new one, never part of a copy; a
 * process that has the earlier one mapped keeps reading its bytes.
 *
 * Messages at LOG_ERR: "Failed to open etc file: <errno>", "Failed to read
 * recording: <errno>", "Failed to write etc file: <errno>", "Failed to sync
 * etc file: <errno>", "Failed to close etc file: <errno>", "Failed to rename
 * etc file: <errno>".
 *
 * @param number    the recording's number N.
 * @param source_fd a readable descriptor, e.g. the temporary file's from
 *                  get_mmap_of_new_file(); it stays open and the caller's.
 * @return #RECORDED_TOUR_OK once the copy is on storage, or
 *         #RECORDED_TOUR_ERROR_FAILED if it did not complete (a failure
 *         before the rename leaves the earlier recording whole; a failed
 *         sync of the directory comes after it, with the new recording in
 *         place).
 */
gint32 recorded_tour_file_copy(gint32 number, gint32 source_fd);

/**
 * @param number the recording's number N.
 * @return TRUE if anything, a directory too, stands at the recording file's
 *         path. Logs nothing.
 */
gboolean recorded_tour_file_exists(gint32 number);

/**
 * Unlinks the recording file of @p number and flushes its directory, so
 * that the recording does not come back after a power cut. Logs nothing.
 *
 * @param number the recording's number N.
 * @return #RECORDED_TOUR_OK once the removal is on storage, or
 *         #RECORDED_TOUR_ERROR_FAILED (errno says why) if it could not be
 *         removed, or was removed but the directory could not be flushed.
 */
gint32 remove_recorded_tour_file(gint32 number);

/**
 * Unlinks the temporary recording file of @p number and flushes its
 * directory (on a tmpfs the flush does nothing). Logs nothing.
 *
 * @param number the recording's number N.
 * @return #RECORDED_TOUR_OK once the removal is on storage, or
 *         #RECORDED_TOUR_ERROR_FAILED (errno says why) if it could not be
 *         removed, or was removed but the directory could not be flushed.
 */
gint32 remove_recorded_temp_file(gint32 number);

/** Since 1.1: one stored recording, as recordedtour_recordings_list() finds
 * it. */
typedef struct {
  /** The recording number N of the file rectourN. */
  gint32 number;
  /** The file's size in bytes. */
  gint64 size;
} RecordedTourRecording;

/**
 * Since 1.1: lists the stored recordings: the regular files rectourN of the
 * recording directory (a symbolic link to one counts, as the readers follow
 * links) whose N is a recording number as the library writes it (decimal,
 * no sign but a minus, no leading zero, within 32 bits), by number. Takes no
 * lock and reads no catalogue. Logs "Failed to list recordings in '<dir>',
 * <reason>" at LOG_ERR when the directory cannot be read.
 *
 * @param recordings receives a newly allocated array (g_free()), or NULL when
 *                   there is none; not NULL.
 * @param count      receives the number of recordings; not NULL.
 * @return #RECORDED_TOUR_OK; #RECORDED_TOUR_ERROR_FAILED if the directory
 *         cannot be read (logged), with *recordings NULL and *count 0.
 */
gint32 recordedtour_recordings_list(RecordedTourRecording **recordings,
                                    gint32 *count);

G_END_DECLS

#endif
