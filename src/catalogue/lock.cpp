// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

#define G_LOG_DOMAIN "tour_key_file"

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <semaphore.h>
#include <syslog.h>

#include "base/paths.h"
#include "base/tour_api.h"
#include "catalogue/catalogue_private.h"

/* The semaphore serialises the catalogue across processes. The mutex does
 * the same for the threads of this process whether or not there is a
 * semaphore, and guards the handle itself: init and finalize take it too, so
 * no operation waits on a handle that is being closed. The mutex is always
 * taken first. */
namespace {

/* A pthread mutex, statically initialised, rather than a GMutex: the thread
 * checker sees its hand-over, and cannot see GLib's, which waits on futexes
 * inside the uninstrumented GLib. */
pthread_mutex_t frame_mutex = PTHREAD_MUTEX_INITIALIZER;
sem_t *semaphore;   /* NULL: no handle, operations run without it */

} // namespace

TourCatalogueFrame::TourCatalogueFrame() {
  pthread_mutex_lock(&frame_mutex);
  if (semaphore == nullptr) {
    entered_ = true;
    return;
  }
  /* A signal handler interrupting the wait does not give up the turn. */
  int rc;
  while ((rc = sem_wait(semaphore)) != 0 && errno == EINTR) {
  }
  entered_ = posts_ = rc == 0;
}

TourCatalogueFrame::~TourCatalogueFrame() {
  if (posts_)
    sem_post(semaphore);
  pthread_mutex_unlock(&frame_mutex);
}

TOUR_API void tour_key_file_init(void) {
  pthread_mutex_lock(&frame_mutex);
  sem_t *opened = sem_open(tour_sem_name(), O_CREAT, 0700, 1);
  if (semaphore != nullptr)
    sem_close(semaphore); /* a repeated init replaces its handle */
  semaphore = nullptr;
  if (opened == SEM_FAILED)
    syslog(LOG_WARNING, "Failed to create semaphore");
  else
    semaphore = opened;
  pthread_mutex_unlock(&frame_mutex);
}

TOUR_API void tour_key_file_finalize(void) {
  pthread_mutex_lock(&frame_mutex);
  if (semaphore != nullptr)
    sem_close(semaphore);
  semaphore = nullptr;
  pthread_mutex_unlock(&frame_mutex);
}
