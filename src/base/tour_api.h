/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* Private header shared by every module of the library: the export marker,
 * the checks of the caller's arguments, and the C++ owners of C handles. */
#pragma once

#include <glib.h>
#include <stdlib.h>

/* The library relies on GLib's assertions for its callers' programming
 * errors; a build without them would carry on with bad arguments. */
#ifdef G_DISABLE_ASSERT
#error "librecordedtour must not be built with G_DISABLE_ASSERT"
#endif

/* Applied at the definition of each exported function or datum. The linker
 * version script decides what finally leaves the .so. */
#define TOUR_API extern "C" __attribute__((visibility("default")))

/* A programming error of the caller: ends the process through GLib's
 * assertion message, naming the module's log domain, the function and the
 * failed expression. Unlike g_assert it does not depend on G_DISABLE_ASSERT,
 * and unlike g_return_val_if_fail it never returns. */
#define tour_assert(expr)                                                      \
  G_STMT_START {                                                               \
    if (G_LIKELY(expr)) {                                                      \
    } else {                                                                   \
      g_assertion_message_expr(G_LOG_DOMAIN, __FILE__, __LINE__, __func__,     \
                               #expr);                                         \
      abort();                                                                 \
    }                                                                          \
  }                                                                            \
  G_STMT_END

#ifdef __cplusplus
#include <memory>

#include <unistd.h>

namespace tour {

/* One owner type for every C handle: tour::owned<GKeyFile, g_key_file_free>. */
template <class T, auto Free> struct deleter {
  void operator()(T *p) const noexcept { Free(p); }
};
template <class T, auto Free>
using owned = std::unique_ptr<T, deleter<T, Free>>;
/* The two owners nearly every module needs. */
using owned_str = owned<char, g_free>;
using owned_error = owned<GError, g_error_free>;

/* A move-only descriptor owner; release() hands the descriptor over. */
class unique_fd {
public:
  unique_fd() noexcept = default;
  explicit unique_fd(int fd) noexcept : fd_(fd) {}
  unique_fd(unique_fd &&o) noexcept : fd_(o.release()) {}
  unique_fd &operator=(unique_fd &&o) noexcept {
    reset(o.release());
    return *this;
  }
  unique_fd(const unique_fd &) = delete;
  unique_fd &operator=(const unique_fd &) = delete;
  ~unique_fd() { reset(); }

  int get() const noexcept { return fd_; }
  bool valid() const noexcept { return fd_ >= 0; }
  int release() noexcept {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void reset(int fd = -1) noexcept {
    if (fd_ >= 0)
      ::close(fd_);
    fd_ = fd;
  }

private:
  int fd_ = -1;
};

} // namespace tour
#endif
