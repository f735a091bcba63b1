/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* The catalogue is never written in place: its new text goes into a new file
 * beside it, "<catalogue>.XXXXXX", which is renamed over the catalogue's name
 * once it is whole and on storage. A reader, or a process killed at any
 * moment, sees the old file or the new one, never a mix and never an empty
 * file.
 *
 * The new file has the permission bits and the owner of the regular file it
 * replaces, whatever the writer's umask; with no regular file at the name
 * (none, a link, a FIFO) it is the writer's, mode 0600. Where the owner
 * cannot be kept (a writer other than root replacing another user's file),
 * the group and others lose their access rather than pass to the writer's
 * group.
 *
 * The system calls go through a table that the test programs, which link
 * the objects, may swap (and put back) to inject the faults that cannot be
 * made for real, or to see each rewrite before it happens. Not exported from
 * the shared library. */
#pragma once

#include <glib.h>
#include <stddef.h>
#include <sys/types.h>

#include "base/status.h"

struct TourCatalogueCalls {
  /* Called first, with the catalogue's path and the whole new text; 0 goes
   * on, an error number fails the write with it. The library's does
   * nothing. */
  int (*begin)(const char *path, const char *data, size_t length);
  int (*open)(const char *path, int flags, mode_t mode);
  int (*fchown)(int fd, uid_t owner, gid_t group);
  int (*fchmod)(int fd, mode_t mode);
  ssize_t (*write)(int fd, const void *buffer, size_t length);
  int (*fsync)(int fd);
  int (*close)(int fd);
  int (*rename)(const char *from, const char *to);
};

/* The table in use; starts with the C library's functions. */
TourCatalogueCalls &tour_catalogue_calls();
/* The C library's functions, for restoring the table. */
const TourCatalogueCalls &tour_catalogue_real_calls();

/* Replaces the file at path by one that holds data[0, length), as described
 * above, and then flushes the directory so that the rename is on storage
 * too. A directory at the name is refused with EISDIR. On failure, the
 * status of the step that failed (tour::Status::system, with its error
 * number), not logged: the file at path is then as it was, and the new file
 * is removed. A failure of the last flush, after the rename
 * (or a directory that cannot be opened to flush it), is logged at
 * LOG_WARNING and is not one: the new text stands, and every later load
 * reads it, so reporting the change as not made would be false.
 *
 * With remove_leftovers, first removes the new files that rewrites killed
 * before their rename left beside path: the entries named as this function
 * names its new files ("<path>.XXXXXX", six letters or digits) that are
 * regular files with one link, of the replaced file's owner or of this
 * process's user; nothing else, and no link is followed. Only for a caller
 * that excludes every other writer: another's new file would be removed
 * under it. The flush of the directory then covers the removals too, also
 * when the write fails. */
tour::Status tour_replace_file(const char *path, const char *data, gsize length,
                      bool remove_leftovers = false);
