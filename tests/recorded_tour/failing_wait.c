/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

#define _GNU_SOURCE

#include "failing_wait.h"

#include <dlfcn.h>
#include <errno.h>
#include <semaphore.h>

/* Interposes sem_wait() on the C library's: a nonzero failing_err becomes errno and -1 without
   touching the semaphore, and zero forwards to the next definition. */
static int failing_err;

void failing_wait_set(int err) { __atomic_store_n(&failing_err, err, __ATOMIC_RELEASE); }

int sem_wait(sem_t *sem) {
  int err = __atomic_load_n(&failing_err, __ATOMIC_ACQUIRE);
  if (err != 0) {
    errno = err;
    return -1;
  }
  static int (*real)(sem_t *);
  int (*fn)(sem_t *) = __atomic_load_n(&real, __ATOMIC_ACQUIRE);
  if (fn == NULL) {
    *(void **)&fn = dlsym(RTLD_NEXT, "sem_wait");
    /* Racing threads store the same pointer, so no lock is needed. */
    __atomic_store_n(&real, fn, __ATOMIC_RELEASE);
  }
  return fn(sem);
}
