// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

#include "base/write_all.h"

#include <errno.h>

tour::Status tour_write_all(TourWriteFn write_fn, int fd, const char *data, size_t length) {
  while (length > 0) {
    ssize_t n = write_fn(fd, data, length);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      return tour::Status::system(errno);
    }
    if (n == 0)
      return tour::Status::system(EIO); /* no progress and no error number: give up, do not spin */
    data += n;
    length -= static_cast<size_t>(n);
  }
  return {};
}
