// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

#include "base/paths.h"

#include "base/tour_api.h"

#ifndef TOUR_DEV_ETC_DIR
// The built-in value for each TOUR_DEV_ name that the build does not define; an override set at
// run time takes precedence over either.
#define TOUR_DEV_ETC_DIR TOUR_ETC_DIR
#endif
#ifndef TOUR_DEV_TMP_DIR
#define TOUR_DEV_TMP_DIR TOUR_TMP_DIR
#endif
#ifndef TOUR_DEV_SEM_NAME
#define TOUR_DEV_SEM_NAME TOUR_SEM_NAME
#endif

namespace {

// Owned copies made by replace; NULL means that the built-in value applies.
char *etc_dir_override;
char *tmp_dir_override;
char *sem_name_override;
char *sem_dir_override;
gint64 takeover_bound_override;
// Stored as the negative, so that its zero initial value leaves the lock enabled.
bool lock_disabled;

// NULL keeps the current value, so an override can be exchanged but not withdrawn. The old string
// is freed before value is copied: value must not be the slot's own string, and pointers the
// getters returned earlier become invalid.
void replace(char **slot, const char *value) {
  if (value == nullptr)
    return;
  g_free(*slot);
  *slot = g_strdup(value);
}

} // namespace

extern "C" {

const char *tour_etc_dir(void) {
  return etc_dir_override ? etc_dir_override : TOUR_DEV_ETC_DIR;
}

const char *tour_tmp_dir(void) {
  return tmp_dir_override ? tmp_dir_override : TOUR_DEV_TMP_DIR;
}

const char *tour_sem_name(void) {
  return sem_name_override ? sem_name_override : TOUR_DEV_SEM_NAME;
}

// Built anew on each call from the directory in force at that moment; the caller frees it with
// g_free.
char *tour_catalogue_path(void) {
  return g_strconcat(tour_etc_dir(), "/recordedtour.conf", nullptr);
}

char *tour_lock_file_path(void) {
  return g_strconcat(tour_etc_dir(), "/" TOUR_LOCK_FILE_NAME, nullptr);
}

char *tour_sem_file_path(void) {
  /* The C library names the file after the semaphore without its leading
   * slash. */
  const char *name = tour_sem_name();
  // The name "/tour" gives the file "sem.tour".
  while (*name == '/')
    name++;
  return g_strconcat(sem_dir_override ? sem_dir_override : TOUR_SEM_DIR,
                     "/sem.", name, nullptr);
}

gint64 tour_takeover_bound_ms(void) {
  return takeover_bound_override > 0 ? takeover_bound_override
                                     : TOUR_TAKEOVER_BOUND_MS;
}

bool tour_catalogue_lock_enabled(void) { return !lock_disabled; }

// Unlike sem_dir, the bound and the switch are replaced on every call: (NULL, 0, TRUE) keeps the
// semaphore directory, returns to the built-in bound and enables the lock.
void tour_lock_override(const char *sem_dir, gint64 takeover_bound_ms,
                        gboolean enabled) {
  replace(&sem_dir_override, sem_dir);
  takeover_bound_override = takeover_bound_ms;
  lock_disabled = !enabled;
}

// The three are independent: a NULL argument leaves that one as it was.
void tour_paths_override(const char *etc_dir, const char *tmp_dir,
                         const char *sem_name) {
  replace(&etc_dir_override, etc_dir);
  replace(&tmp_dir_override, tmp_dir);
  replace(&sem_name_override, sem_name);
}

} // extern "C"
