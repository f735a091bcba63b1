/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* How the library's functions report to each other whether an operation
 * succeeded.
 *
 * A function that can fail returns a tour::Status: success, or the cause of
 * its failure as one of the named results of recordedtour/errors.h, with the
 * error number of the system call that failed where one did. A function
 * that answers a question (is the value set, is the file there, which slot
 * is free) returns bool or the answer instead; a value that can be missing
 * is not a failure.
 *
 * The function that meets a failure logs it, once, with what it knows of
 * it; the callers above hand the status on without logging it again, and
 * may give it a cause of their own (a write of the catalogue that fails on
 * ENOSPC is RECORDED_TOUR_ERROR_WRITE_FAILED to the catalogue's callers).
 * Each exported function turns the status into its documented result in one
 * place, at its edge: the named result itself for the functions of version
 * 1.1, 0 or -1 for those of version 1.0 that give nothing finer, and TRUE or
 * FALSE for the gboolean ones. */
#pragma once

#include <errno.h>
#include <glib.h>

#include "recordedtour/errors.h"

namespace tour {

class [[nodiscard]] Status {
public:
  /* Success. */
  constexpr Status() noexcept = default;

  /* A failure for the reason cause, a negative value of errors.h; err is the
   * error number of the system call behind it, or 0. */
  static constexpr Status failure(gint32 cause, int err = 0) noexcept {
    return Status(cause, err);
  }
  /* A system call that failed with the error number err: out of memory for
   * ENOMEM, a plain failure for any other. */
  static constexpr Status system(int err) noexcept {
    return Status(err == ENOMEM ? RECORDED_TOUR_ERROR_OUT_OF_MEMORY
                                : RECORDED_TOUR_ERROR_FAILED,
                  err);
  }

  /* The outcome of a system call that reports its failure through errno:
   * success when it succeeded, else Status::system(errno). */
  static Status of_call(bool succeeded) noexcept {
    return succeeded ? Status() : system(errno);
  }

  constexpr bool ok() const noexcept { return cause_ == RECORDED_TOUR_OK; }
  /* RECORDED_TOUR_OK, or the cause of the failure. */
  constexpr gint32 result() const noexcept { return cause_; }
  /* The system call's error number, or 0 when no system call failed. */
  constexpr int error_number() const noexcept { return err_; }
  /* The result of the functions that give only 0 or -1. */
  constexpr gint32 as_failed() const noexcept {
    return ok() ? RECORDED_TOUR_OK : RECORDED_TOUR_ERROR_FAILED;
  }
  /* The result of the functions that give TRUE or FALSE. */
  constexpr gboolean as_boolean() const noexcept { return ok() ? TRUE : FALSE; }

private:
  constexpr Status(gint32 cause, int err) noexcept : cause_(cause), err_(err) {}

  gint32 cause_ = RECORDED_TOUR_OK;
  int err_ = 0;
};

} // namespace tour
