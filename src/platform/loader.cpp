// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

#include "platform/loader.h"

#include "base/log_text.h"
#include "base/status.h"

#include "platform/interposition.h"

#include <dlfcn.h>
#include <string.h>
#include <syslog.h>

namespace tour_platform {
namespace {

constexpr int FAILED = 1, USABLE = 2;

/* The one log line of a library that does not load; the dynamic linker's
 * message says why (it sets no errno). */
tour::Status load_failure(const char *soname) {
  const char *why = dlerror();
  syslog(LOG_ERR, "Failed to load platform library %s: %s",
         tour::LoggedText(soname).c_str(),
         tour::LoggedText(why != nullptr ? why : "unknown error").c_str());
  return tour::Status::failure(RECORDED_TOUR_ERROR_FAILED);
}

/* The platform library itself. dlopen by the soname gives the copy that
 * the process has loaded already (a program that links it, or an earlier
 * first use): the dynamic linker matches loaded objects by their names and
 * soname, and by their file, before it loads anything. So no RTLD_NOLOAD
 * probe comes first: one that fails still searches the library's
 * directories and opens the file, some 10 µs more per first use (twice the
 * search where the library is missing). Opened locally, so that its names
 * join no other object's lookups. */
void *open_platform(const char *soname) { return dlopen(soname, RTLD_NOW | RTLD_LOCAL); }

tour::Status load(Library &lib) {
  const char *soname = lib.soname();
  void *handle = nullptr;
  void *found[MAX_FUNCTIONS];
  gsize i = 0;
  for (; lib.functions[i] != nullptr; i++) {
    const char *name = lib.functions[i];
    /* A definition of the program's own, or of a preloaded object, is a
     * deliberate interposition and wins, as with a link-time dependency;
     * any other that the global scope holds (another library's function of
     * the same name, such as libevent's event_free) is not the platform's. */
    void *global = dlsym(RTLD_DEFAULT, name);
    if (global != nullptr && origin_of(global) != Origin::other) {
      found[i] = global;
      continue;
    }
    if (handle == nullptr) {
      handle = open_platform(soname);
      if (handle == nullptr)
        return load_failure(soname);
    }
    dlerror(); /* a NULL from dlsym is told apart by dlerror alone */
    void *own = dlsym(handle, name);
    if (own == nullptr) {
      const tour::Status failed = load_failure(soname);
      dlclose(handle);
      return failed;
    }
    found[i] = own;
  }
  memcpy(lib.table, found, i * sizeof found[0]);
  /* An opened library stays for the life of the process: its functions are
   * in the table, and event handlers may run from its threads. */
  return {};
}

} // namespace

bool resolve(Library &lib) {
  int state = lib.state.load(std::memory_order_acquire);
  if (state == 0) {
    pthread_mutex_lock(&lib.mutex);
    state = lib.state.load(std::memory_order_relaxed);
    if (state == 0) {
      state = load(lib).ok() ? USABLE : FAILED;
      lib.state.store(state, std::memory_order_release);
    }
    pthread_mutex_unlock(&lib.mutex);
  }
  return state == USABLE;
}

} // namespace tour_platform
