/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* A recording file is never written in place: its new content goes into a
 * staging file in the same directory, which is then renamed over the
 * recording file's name. Whoever has the old file open or mapped keeps the
 * old bytes, and the name always stands for one whole file.
 *
 * A writer holds an exclusive flock on its staging file until the rename or
 * the removal. A staging file that nobody has locked was left by a writer
 * that died; the next writer of the number removes it. */
#pragma once

#include <glib.h>

#include "base/status.h"
#include "base/tour_api.h"

namespace tour::file_io {

class StagedRecording {
public:
  StagedRecording() = default;
  ~StagedRecording() { discard(); }
  StagedRecording(const StagedRecording &) = delete;
  StagedRecording &operator=(const StagedRecording &) = delete;

  /* Removes the staging files of number that dead writers left, then
   * creates one under a name nobody can predict, exclusively and without
   * following a link, with the permission bits of the regular file it is to
   * replace (0600 for a new recording), and locks it. A directory at the
   * recording file's name is refused with EISDIR; anything else there will
   * be replaced. A failure is tour::Status::system of its error number;
   * nothing is logged, the caller says what failed. */
  tour::Status create(gint32 number);

  /* The open staging file, until it is closed; closing it keeps the lock. */
  tour::unique_fd &file() { return file_; }

  /* Renames the staging file over the recording file's name. A failure is
   * tour::Status::system of the rename's error number, unlogged; the staging
   * file is then still the caller's to discard. With replace false, the
   * rename is refused with EEXIST if anything stands at the name by then
   * (where the filesystem cannot refuse that in the rename itself, the name
   * is replaced). */
  tour::Status commit(bool replace = true);

  /* Commits as commit(replace) does and flushes the recording directory, so
   * that the name is on storage. A failed rename is logged "Failed to rename
   * etc file: <errno>", a failed flush "Failed to sync etc file: <errno>",
   * and the status handed on. With replace false, a recording that stood at
   * the name by then is kept: the staging file is discarded and the
   * directory flushed all the same. */
  tour::Status store(bool replace = true);

  /* Closes and unlinks the staging file unless it was committed; errno is
   * left as it was. */
  void discard();

private:
  tour::unique_fd file_;
  tour::unique_fd claim_; /* the same open file, holding the lock */
  tour::owned_str staging_;
  gint32 number_ = 0;
};

/* Flushes a directory, so that the renames and removals of names in it are
 * on storage. A failure is tour::Status::system of the failed open's or
 * flush's error number, unlogged. */
tour::Status sync_directory(const char *dir);
/* The same for the directory of the recording files. */
tour::Status sync_recording_directory();

} // namespace tour::file_io
