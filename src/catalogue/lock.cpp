// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

#define G_LOG_DOMAIN "tour_key_file"

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <semaphore.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <syslog.h>
#include <time.h>
#include <unistd.h>

#include "base/paths.h"
#include "base/tour_api.h"
#include "catalogue/catalogue_private.h"

/* Three locks, always taken in this order and released in the reverse one:
 *
 * - The process mutex serialises the threads of this process, with or
 *   without a semaphore, and guards the handles below: init and finalize
 *   take it too, so no operation uses a handle that is being closed. It must
 *   come first, because the catalogue lock belongs to an open file
 *   description, which all threads share.
 * - The catalogue lock: an exclusive flock(2) on the semaphore's own file, a
 *   lock of the open file description. The kernel releases it when its
 *   holder dies.
 * - The named semaphore, which every version of the library takes.
 *
 * A process that holds the catalogue lock and still finds the semaphore
 * taken after the takeover bound knows that the semaphore's holder died
 * inside an operation (a live holder of this library would hold the
 * catalogue lock), and takes the semaphore over. */
namespace {

/* A pthread mutex, statically initialised, rather than a GMutex: the thread
 * checker sees its hand-over, and cannot see GLib's, which waits on futexes
 * inside the uninstrumented GLib. */
pthread_mutex_t frame_mutex = PTHREAD_MUTEX_INITIALIZER;
sem_t *semaphore; /* NULL: no handle, operations run without it */

/* The descriptor of the semaphore's file, and the file it was opened on. */
int lock_fd = -1;
bool lock_known; /* init opened the file: lock_dev and lock_ino are set */
dev_t lock_dev;
ino_t lock_ino;
bool lock_warned; /* the open failure was logged since the last init */

pthread_once_t atfork_once = PTHREAD_ONCE_INIT;

/* A forked child shares the parent's open file description, and with it
 * the parent's hold on the catalogue lock. It closes its descriptor without
 * unlocking (an unlock would release the parent's hold), so that the lock
 * ends with the parent; its first operation opens the file again. */
void close_in_child() {
  if (lock_fd >= 0)
    close(lock_fd);
  lock_fd = -1;
}

void register_atfork() { pthread_atfork(nullptr, nullptr, close_in_child); }

bool is_lock_file(const struct stat &st) {
  return st.st_dev == lock_dev && st.st_ino == lock_ino;
}

void warn_once(const char *path, const char *reason) {
  if (lock_warned)
    return;
  lock_warned = true;
  syslog(LOG_WARNING, "Failed to open catalogue lock '%s', %s", path, reason);
}

/* Opens the semaphore's file for locking; -1 after logging why not. */
int open_lock_file(struct stat *st) {
  tour::owned_str path(tour_sem_file_path());
  tour::unique_fd fd(open(path.get(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
  if (!fd.valid()) {
    warn_once(path.get(), g_strerror(errno));
    return -1;
  }
  if (fstat(fd.get(), st) != 0 || !S_ISREG(st->st_mode)) {
    warn_once(path.get(), "not a regular file");
    return -1;
  }
  return fd.release();
}

/* The descriptor is ours only while it is still open on the file that init
 * opened: a caller that closes every descriptor may since have opened
 * something else under its number, which is then not ours to close. */
bool still_ours(int fd) {
  struct stat st;
  return fd >= 0 && fstat(fd, &st) == 0 && is_lock_file(st);
}

/* The descriptor to lock, opened again if it was closed under the library
 * (or in a forked child); -1: wait without a bound. */
int usable_lock_fd() {
  if (!tour_catalogue_lock_enabled() || !lock_known)
    return -1;
  if (still_ours(lock_fd))
    return lock_fd;
  lock_fd = -1;
  struct stat st;
  int fd = open_lock_file(&st);
  if (fd >= 0 && !is_lock_file(st)) {
    /* The semaphore was made anew under its name; this process still has
     * the old one, whose file this is not. */
    close(fd);
    fd = -1;
  }
  lock_fd = fd;
  return fd;
}

/* flock(2): a lock of the open file description, whole file. */
bool set_lock(int fd, int operation) {
  int rc;
  while ((rc = flock(fd, operation)) != 0 && errno == EINTR) {
  }
  return rc == 0;
}

timespec deadline_after(gint64 ms) {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  t.tv_sec += (time_t)(ms / 1000);
  t.tv_nsec += (long)(ms % 1000) * 1000000L;
  if (t.tv_nsec >= 1000000000L) {
    t.tv_sec++;
    t.tv_nsec -= 1000000000L;
  }
  return t;
}

} // namespace

TourCatalogueFrame::TourCatalogueFrame() {
  pthread_mutex_lock(&frame_mutex);
  if (semaphore == nullptr) {
    entered_ = true;
    return;
  }
  int fd = usable_lock_fd();
  if (fd >= 0 && set_lock(fd, LOCK_EX))
    locked_fd_ = fd;

  int rc;
  if (locked_fd_ < 0) {
    /* No catalogue lock: wait as long as it takes. A signal handler
     * interrupting the wait does not give up the turn. */
    while ((rc = sem_wait(semaphore)) != 0 && errno == EINTR) {
    }
    entered_ = posts_ = rc == 0;
    return;
  }
  /* One deadline for the whole wait, however often signals interrupt it;
   * the monotonic clock does not jump when the time of day is set. */
  gint64 bound = tour_takeover_bound_ms();
  timespec deadline = deadline_after(bound);
  while ((rc = sem_clockwait(semaphore, CLOCK_MONOTONIC, &deadline)) != 0 &&
         errno == EINTR) {
  }
  if (rc != 0 && errno == ETIMEDOUT) {
    syslog(LOG_WARNING,
           "Semaphore '%s' still taken after %" G_GINT64_FORMAT
           " ms under the catalogue lock; its holder died inside an "
           "operation, taking it over",
           tour_sem_name(), bound);
    taken_over_ = true;
    rc = 0;
  }
  entered_ = posts_ = rc == 0;
  if (!entered_) {
    set_lock(locked_fd_, LOCK_UN);
    locked_fd_ = -1;
  }
}

TourCatalogueFrame::~TourCatalogueFrame() {
  if (posts_) {
    /* After a takeover the semaphore is at 0 unless a holder that does not
     * take the catalogue lock has posted it meanwhile; never above 1. */
    int value = 0;
    if (!taken_over_ || (sem_getvalue(semaphore, &value) == 0 && value <= 0))
      sem_post(semaphore);
  }
  if (locked_fd_ >= 0)
    set_lock(locked_fd_, LOCK_UN);
  pthread_mutex_unlock(&frame_mutex);
}

namespace {

/* Closes what init opened; the caller holds the mutex. */
void close_handles() {
  if (semaphore != nullptr)
    sem_close(semaphore);
  semaphore = nullptr;
  if (still_ours(lock_fd))
    close(lock_fd);
  lock_fd = -1;
  lock_known = false;
}

} // namespace

TOUR_API void tour_key_file_init(void) {
  pthread_once(&atfork_once, register_atfork);
  pthread_mutex_lock(&frame_mutex);
  sem_t *opened = sem_open(tour_sem_name(), O_CREAT, 0700, 1);
  close_handles(); /* a repeated init replaces its handles */
  lock_warned = false;
  if (opened == SEM_FAILED) {
    syslog(LOG_WARNING, "Failed to create semaphore");
  } else {
    semaphore = opened;
    struct stat st;
    if (tour_catalogue_lock_enabled() && (lock_fd = open_lock_file(&st)) >= 0) {
      lock_dev = st.st_dev;
      lock_ino = st.st_ino;
      lock_known = true;
    }
  }
  pthread_mutex_unlock(&frame_mutex);
}

TOUR_API void tour_key_file_finalize(void) {
  pthread_mutex_lock(&frame_mutex);
  close_handles();
  pthread_mutex_unlock(&frame_mutex);
}
