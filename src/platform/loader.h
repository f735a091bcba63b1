/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* Loads a platform library on first use and resolves its functions into a
 * table of the library's own, once per process and thread-safely.
 *
 * Each function is taken from the platform library itself, opened by its
 * soname with RTLD_NOW | RTLD_LOCAL: the copy already loaded in the process
 * when there is one (the dynamic linker gives that), else a new one. Only a
 * deliberate interposition comes first: when the global scope (dlsym with
 * RTLD_DEFAULT) gives a definition that lies in the program itself or in an
 * object preloaded at start (platform/interposition.h), that one is used, as
 * it would be with a link-time dependency. Any other definition there, such
 * as another library's function of the same name, is passed over. A library
 * that cannot be opened, or that lacks a function, is logged once at
 * LOG_ERR and never tried again: the table then stays unusable for the rest
 * of the process. */
#pragma once

#include <glib.h>
#include <pthread.h>

#include <atomic>

namespace tour_platform {

/* At most this many functions per library. */
constexpr gsize MAX_FUNCTIONS = 16;

/* Constant-initialised, so that no constructor runs at load; the lock and
 * the state are pthread and C++ atomics, which thread checkers see. */
struct Library {
  const char *(*soname)(void);  /* read at the first use */
  const char *const *functions; /* NULL-terminated names */
  void *table;                  /* a struct of one function pointer per name, in order */
  std::atomic<int> state{0};    /* 0 at load, then FAILED or USABLE */
  pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER; /* held by the first use */
};

/* True when every function of lib is in its table; the first call does the
 * work, concurrent first calls wait for it, later calls only read. */
bool resolve(Library &lib);

} // namespace tour_platform
