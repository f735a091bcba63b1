// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

#define G_LOG_DOMAIN "tour_key_file"

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <semaphore.h>
#include <stdio.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <syslog.h>
#include <time.h>
#include <unistd.h>

#include "base/log_text.h"
#include "base/paths.h"
#include "base/tour_api.h"
#include "catalogue/catalogue_private.h"

/* Three locks, always taken in this order and released in the reverse one:
 *
 * - The process mutex serialises the threads of this process, with or
 *   without the locks below, and guards their handles: init and finalize
 *   take it too, so no operation uses a handle that is being closed. It must
 *   come first, because the catalogue lock belongs to an open file
 *   description, which all threads share.
 * - The catalogue lock: an exclusive flock(2) on the lock file beside the
 *   catalogue, a lock of the open file description. The kernel releases it
 *   when its holder dies. The file lies in the catalogue's directory, where
 *   only root can make it, and is used only when it is a regular file of
 *   this process's user (or root) that no one else may open: whoever can
 *   open it can hold it.
 * - The named semaphore, which every version of the library takes. Its file
 *   lies in a directory that every user may write, so it is used only when
 *   that file belongs to this process's user (or root) and no one else may
 *   write it: anyone else's could be held for ever.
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
/* Between init and finalize: the operations are to exclude other processes,
 * and do not write without a lock that does. */
bool initialised;
sem_t *semaphore; /* a trusted semaphore, or NULL: operations run without it */

/* The descriptor of the lock file, and the file it was opened on. */
int lock_fd = -1;
dev_t lock_dev;
ino_t lock_ino;
bool lock_warned; /* the lock file's failure was logged since the last init */
/* The current frame may write: it holds the catalogue lock or the
 * semaphore, or runs before init or after finalize, where the caller chose
 * to go without them. */
bool frame_may_write;
/* The current frame holds the catalogue lock or the semaphore. */
bool frame_excludes;

pthread_once_t atfork_once = PTHREAD_ONCE_INIT;

bool still_ours(int fd);

/* A fork waits for the operation of any other thread: the child gets the
 * mutex free and the working copy whole. The child shares the parent's open
 * file description of the lock file, on which a flock would be the parent's
 * own lock, so it closes its copy without unlocking it; its first operation
 * opens the file anew. It forgets the parent's working copy without calling
 * into GLib, whose locks another thread of the parent may have held at the
 * fork. */
void prepare_fork() { pthread_mutex_lock(&frame_mutex); }
void parent_after_fork() { pthread_mutex_unlock(&frame_mutex); }
void child_after_fork() {
  if (still_ours(lock_fd))
    close(lock_fd);
  lock_fd = -1;
  tour_key_file_forget_in_child();
  pthread_mutex_unlock(&frame_mutex);
}

void register_atfork() {
  pthread_atfork(prepare_fork, parent_after_fork, child_after_fork);
}

/* Why a file opened for locking is not to be trusted, into why; FALSE when
 * it is. forbidden: the permission bits that no one else may have. */
bool distrust(const struct stat &st, mode_t forbidden, const char *what,
              char *why, size_t size) {
  if (!S_ISREG(st.st_mode))
    g_strlcpy(why, "not a regular file", size);
  else if (st.st_uid != geteuid() && st.st_uid != 0)
    snprintf(why, size, "owned by user %u", (unsigned)st.st_uid);
  else if ((st.st_mode & forbidden) != 0)
    snprintf(why, size, "%s group or others (mode %04o)", what,
             (unsigned)(st.st_mode & 07777));
  else
    return false;
  return true;
}

/* The system's reason for a failed open, but a link said as such: the files
 * are opened without following one. */
const char *open_failure(int error) {
  return error == ELOOP ? "a symbolic link" : g_strerror(error);
}

void warn_lock(const char *path, const char *reason) {
  if (lock_warned)
    return;
  lock_warned = true;
  syslog(LOG_WARNING, "Failed to open catalogue lock '%s', %s",
         tour::LoggedText(path).c_str(), reason);
}

/* Opens the lock file, made with mode 0600 if it is missing, and keeps it in
 * lock_fd; RECORDED_TOUR_ERROR_LOCK_FAILED (with the open's error number,
 * where it failed) after logging why not (once per init). Read-only is
 * enough for flock, and works on a read-only file system too. A FIFO or a
 * device at its name is opened without blocking and refused. */
tour::Status open_lock_file() {
  tour::owned_str path(tour_lock_file_path());
  tour::unique_fd fd(open(path.get(),
                          O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY,
                          0600));
  struct stat st;
  if (!fd.valid() || fstat(fd.get(), &st) != 0) {
    int err = errno;
    warn_lock(path.get(), open_failure(err));
    return tour::Status::failure(RECORDED_TOUR_ERROR_LOCK_FAILED, err);
  }
  char why[64];
  if (distrust(st, 077, "open to", why, sizeof why)) {
    warn_lock(path.get(), why);
    return tour::Status::failure(RECORDED_TOUR_ERROR_LOCK_FAILED);
  }
  lock_dev = st.st_dev;
  lock_ino = st.st_ino;
  lock_fd = fd.release();
  return {};
}

/* The descriptor is ours only while it is still open on the file that we
 * opened: a caller that closes every descriptor may since have opened
 * something else under its number, which is then not ours to close. */
bool still_ours(int fd) {
  struct stat st;
  return fd >= 0 && fstat(fd, &st) == 0 && st.st_dev == lock_dev &&
         st.st_ino == lock_ino;
}

/* The descriptor to lock, opened again if it was closed under the library
 * (or in a forked child), or if it could not be opened before; -1 without
 * one. */
int usable_lock_fd() {
  if (!tour_catalogue_lock_enabled())
    return -1;
  if (still_ours(lock_fd))
    return lock_fd;
  lock_fd = -1;
  return open_lock_file().ok() ? lock_fd : -1;
}

/* flock(2): a lock of the open file description, whole file; retried
 * after a signal. */
tour::Status set_lock(int fd, int operation) {
  int rc;
  while ((rc = flock(fd, operation)) != 0 && errno == EINTR) {
  }
  return tour::Status::of_call(rc == 0);
}

/* The frame's failure when a wait for the semaphore failed with err. */
tour::Status wait_failed(int err) {
  return tour::Status::failure(RECORDED_TOUR_ERROR_LOCK_FAILED, err);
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
  pthread_once(&atfork_once, register_atfork);
  pthread_mutex_lock(&frame_mutex);
  frame_may_write = !initialised;
  if (!initialised)
    return;
  int fd = usable_lock_fd();
  if (fd >= 0 && set_lock(fd, LOCK_EX).ok())
    locked_fd_ = fd;
  if (semaphore == nullptr) {
    frame_may_write = frame_excludes = locked_fd_ >= 0;
    return;
  }

  int rc;
  if (locked_fd_ < 0) {
    /* No catalogue lock: wait as long as it takes. A signal handler
     * interrupting the wait does not give up the turn. */
    while ((rc = sem_wait(semaphore)) != 0 && errno == EINTR) {
    }
    if (rc != 0)
      status_ = wait_failed(errno);
    posts_ = frame_may_write = frame_excludes = rc == 0;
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
           tour::LoggedText(tour_sem_name()).c_str(), bound);
    taken_over_ = true;
    rc = 0;
  }
  if (rc != 0) {
    status_ = wait_failed(errno);
    (void)set_lock(locked_fd_, LOCK_UN);
    locked_fd_ = -1;
  }
  posts_ = frame_may_write = frame_excludes = rc == 0;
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
    (void)set_lock(locked_fd_, LOCK_UN);
  frame_may_write = frame_excludes = false;
  pthread_mutex_unlock(&frame_mutex);
}

tour::Status tour_catalogue_may_write(void) {
  if (frame_may_write)
    return {};
  tour::owned_str path(tour_catalogue_path());
  syslog(LOG_ERR, "Failed writing to file '%s', no cross-process lock held",
         tour::LoggedText(path.get()).c_str());
  return tour::Status::failure(RECORDED_TOUR_ERROR_WRITE_FAILED);
}

bool tour_catalogue_excludes_others(void) { return frame_excludes; }

namespace {

/* Closes what init opened; the caller holds the mutex. */
void close_handles() {
  if (semaphore != nullptr)
    sem_close(semaphore);
  semaphore = nullptr;
  if (still_ours(lock_fd))
    close(lock_fd);
  lock_fd = -1;
  initialised = false;
}

void distrust_semaphore(const char *path, const char *reason) {
  syslog(LOG_WARNING, "Not using semaphore '%s', %s", tour::LoggedText(path).c_str(),
         reason);
}

/* The semaphore, when its file can be trusted; NULL after logging why not.
 *
 * Its file is opened first, without following a link or blocking, and
 * checked on that descriptor; only then does sem_open open it by its name,
 * and the name must still lead to the file that was checked. A file that
 * belongs to this process's user or to root cannot be removed or renamed
 * by anyone else in a sticky directory such as /dev/shm (checked too), so
 * the name still leads to it while sem_open runs. A missing file is made by
 * sem_open with O_EXCL, so that it is surely ours; if another process made
 * it first, it is checked as any other. */
sem_t *open_trusted_semaphore() {
  const char *name = tour_sem_name();
  tour::owned_str path(tour_sem_file_path());
  tour::owned_str dir(g_path_get_dirname(path.get()));
  struct stat in;
  if (stat(dir.get(), &in) == 0 && (in.st_mode & 022) != 0 &&
      (in.st_mode & S_ISVTX) == 0) {
    distrust_semaphore(path.get(), "in a directory where others may replace it");
    return nullptr;
  }
  for (int attempt = 0; attempt < 3; attempt++) {
    tour::unique_fd fd(
        open(path.get(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!fd.valid() && errno == ENOENT) {
      sem_t *made = sem_open(name, O_CREAT | O_EXCL, 0700, 1);
      if (made != SEM_FAILED)
        return made;
      if (errno == EEXIST)
        continue;
      syslog(LOG_WARNING, "Failed to create semaphore");
      return nullptr;
    }
    struct stat checked;
    if (!fd.valid() || fstat(fd.get(), &checked) != 0) {
      if (errno == ELOOP || errno == ENXIO) /* a link; a socket */
        distrust_semaphore(path.get(), errno == ELOOP ? "a symbolic link"
                                                      : "not a regular file");
      else /* e.g. another user's semaphore of mode 0700, as sem_open would
            * find too */
        syslog(LOG_WARNING, "Failed to create semaphore");
      return nullptr;
    }
    char why[64];
    if (distrust(checked, 022, "writable by", why, sizeof why)) {
      distrust_semaphore(path.get(), why);
      return nullptr;
    }
    if (checked.st_size < (off_t)sizeof(sem_t)) {
      /* sem_open would map it, and the first wait would fault. */
      snprintf(why, sizeof why, "too small for a semaphore (%lld bytes)",
               (long long)checked.st_size);
      distrust_semaphore(path.get(), why);
      return nullptr;
    }
    sem_t *opened = sem_open(name, 0);
    if (opened == SEM_FAILED) {
      syslog(LOG_WARNING, "Failed to create semaphore");
      return nullptr;
    }
    struct stat now;
    if (stat(path.get(), &now) == 0 && now.st_dev == checked.st_dev &&
        now.st_ino == checked.st_ino)
      return opened;
    sem_close(opened); /* replaced meanwhile: check the new one */
  }
  distrust_semaphore(path.get(), "replaced while it was being opened");
  return nullptr;
}

} // namespace

TOUR_API void tour_key_file_init(void) {
  pthread_once(&atfork_once, register_atfork);
  pthread_mutex_lock(&frame_mutex);
  close_handles(); /* a repeated init replaces its handles */
  lock_warned = false;
  initialised = true;
  /* A lock file that does not open is logged, and the operations go without
   * it. */
  if (tour_catalogue_lock_enabled())
    (void)open_lock_file();
  semaphore = open_trusted_semaphore();
  pthread_mutex_unlock(&frame_mutex);
}

TOUR_API void tour_key_file_finalize(void) {
  pthread_mutex_lock(&frame_mutex);
  close_handles();
  pthread_mutex_unlock(&frame_mutex);
}
