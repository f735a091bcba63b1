/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* tourctl unlock: the way out when a process was killed while it held the
 * catalogue semaphore, which then stays taken and makes every later
 * catalogue operation wait for ever.
 *
 * A post is safe only when no live process holds the semaphore, and a
 * process can only post a semaphore that it has mapped. So unlock posts only
 * when the semaphore is taken and /proc shows no other process with its file
 * in its memory maps: then nobody alive can post it too, and the value
 * cannot go above 1. It cannot tell a holder from a process waiting for the
 * semaphore, so it refuses while any process has it open, and says which.
 *
 * A process of this library holds the catalogue lock (the lock file beside
 * the catalogue) for as long as it holds the semaphore, and takes a
 * semaphore whose holder died over by itself. So unlock refuses while that
 * lock is held, and holds it itself from before the scans until after the
 * post: no process of this library can take the semaphore meanwhile, in
 * whatever PID namespace it runs.
 *
 * Like the library, unlock leaves alone a semaphore whose file anyone but
 * its user or root could have made or could write: posting it would help
 * no one, and mapping a file of the wrong size would fault. */
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <semaphore.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <glib.h>

#include <recordedtour/catalogue.h>

#include "tourctl.h"
#include "tourctl_paths.h"

/* Why the semaphore's file is not to be trusted, or NULL when it is (the
 * library's rule): a regular file of this user or root, writable by no one
 * else, large enough for a semaphore. The text lives in why[size]. */
static const char *distrust(const struct stat *st, char *why, size_t size) {
  if (!S_ISREG(st->st_mode))
    snprintf(why, size, "not a regular file");
  else if (st->st_uid != geteuid() && st->st_uid != 0)
    snprintf(why, size, "owned by user %u", (unsigned)st->st_uid);
  else if ((st->st_mode & 022) != 0)
    snprintf(why, size, "writable by group or others (mode %04o)",
             (unsigned)(st->st_mode & 07777));
  else if (st->st_size < (off_t)sizeof(sem_t))
    snprintf(why, size, "too small for a semaphore (%lld bytes)",
             (long long)st->st_size);
  else
    return NULL;
  return why;
}

/* Takes the catalogue lock without waiting: its descriptor, -1 when there
 * is no lock file to take (missing, or not to be opened by this user, as
 * the library would not either), or -2 when a running process holds it. */
static int take_catalogue_lock(const char *path) {
  int fd = open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  struct stat st;
  if (fd < 0)
    return -1;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return -1;
  }
  int rc;
  while ((rc = flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
  }
  if (rc != 0) {
    close(fd);
    return errno == EWOULDBLOCK ? -2 : -1;
  }
  return fd;
}

/* Whether the maps of a process list the file (dev, ino). -1 when the maps
 * cannot be read; 0 also for a process that has gone meanwhile. */
static int maps_file(const char *pid, dev_t dev, ino_t ino) {
  char *path = g_strconcat("/proc/", pid, "/maps", NULL);
  FILE *maps = fopen(path, "r");
  g_free(path);
  if (maps == NULL)
    return errno == ENOENT || errno == ESRCH ? 0 : -1;
  int found = 0;
  char *line = NULL;
  size_t size = 0;
  while (!found && getline(&line, &size, maps) > 0) {
    unsigned major_id, minor_id;
    unsigned long long inode;
    if (sscanf(line, "%*s %*s %*s %x:%x %llu", &major_id, &minor_id, &inode) == 3 &&
        inode == (unsigned long long)ino && makedev(major_id, minor_id) == dev)
      found = 1;
  }
  free(line);
  fclose(maps);
  return found;
}

/* Appends "PID (COMMAND)" to a comma-separated list. */
static void add_process(GString *list, const char *pid) {
  char *path = g_strconcat("/proc/", pid, "/comm", NULL);
  char *comm = NULL;
  if (g_file_get_contents(path, &comm, NULL, NULL))
    g_strchomp(comm);
  g_string_append_printf(list, "%s%s (%s)", list->len ? ", " : "", pid,
                         comm ? comm : "?");
  g_free(comm);
  g_free(path);
}

/* Every process but this one that has the file mapped goes to mappers, and
 * every one whose maps cannot be read to unreadable. -1 if /proc cannot be
 * listed. */
static int scan_processes(dev_t dev, ino_t ino, GString *mappers,
                          GString *unreadable) {
  DIR *proc = opendir("/proc");
  if (proc == NULL)
    return -1;
  char self[32];
  snprintf(self, sizeof self, "%ld", (long)getpid());
  struct dirent *entry;
  while ((entry = readdir(proc)) != NULL) {
    const char *pid = entry->d_name;
    if (pid[0] == '\0' || strspn(pid, "0123456789") != strlen(pid) ||
        strcmp(pid, self) == 0)
      continue;
    int r = maps_file(pid, dev, ino);
    if (r > 0)
      add_process(mappers, pid);
    else if (r < 0)
      add_process(unreadable, pid);
  }
  closedir(proc);
  return 0;
}

/* 1 if the semaphore is free (then it is taken and given back at once, as
 * any operation would), 0 if it is taken, -1 if it cannot be tested. */
static int is_free(sem_t *sem) {
  if (sem_trywait(sem) == 0) {
    sem_post(sem);
    return 1;
  }
  return errno == EAGAIN || errno == EINTR ? 0 : -1;
}

static int cmd_unlock(int argc, char **argv) {
  (void)argv;
  if (argc != 1)
    return tourctl_fail(TOURCTL_USAGE,
                        "unlock: takes no arguments (try tourctl unlock --help)");
  const char *name = tourctl_sem_name();
  /* The file that holds it, as the library tells it. */
  char *file = recordedtour_path(RECORDEDTOUR_PATH_SEMAPHORE_FILE);
  /* The file is checked on a descriptor of its own before sem_open opens it
   * by name, and the name must still lead to it afterwards. */
  int checked_fd = open(file, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  struct stat checked;
  char why[64];
  if (checked_fd < 0 && errno == ENOENT) {
    printf("semaphore %s does not exist: nothing to unlock\n", name);
    g_free(file);
    return TOURCTL_OK;
  }
  const char *distrusted = NULL;
  if (checked_fd < 0 && errno == ELOOP)
    distrusted = "a symbolic link";
  else if (checked_fd < 0 || fstat(checked_fd, &checked) != 0) {
    int error = errno;
    if (checked_fd >= 0)
      close(checked_fd);
    g_free(file);
    return tourctl_fail(TOURCTL_FAILED, "cannot open semaphore %s: %s", name,
                        strerror(error));
  } else
    distrusted = distrust(&checked, why, sizeof why);
  if (checked_fd >= 0)
    close(checked_fd);
  if (distrusted != NULL) {
    tourctl_fail(TOURCTL_FAILED,
                 "semaphore %s is not to be trusted (%s is %s): the library "
                 "does not use it and unlock leaves it alone; remove it once "
                 "no program of an older library uses it",
                 name, file, distrusted);
    g_free(file);
    return TOURCTL_FAILED;
  }
  sem_t *sem = sem_open(name, 0);
  if (sem == SEM_FAILED) {
    int error = errno;
    g_free(file);
    if (error == ENOENT) {
      printf("semaphore %s does not exist: nothing to unlock\n", name);
      return TOURCTL_OK;
    }
    return tourctl_fail(TOURCTL_FAILED, "cannot open semaphore %s: %s", name,
                        strerror(error));
  }
  int rc = TOURCTL_FAILED;
  int lock_fd = -1;
  char *lock_path = recordedtour_path(RECORDEDTOUR_PATH_LOCK_FILE);
  GString *mappers = g_string_new(NULL), *unreadable = g_string_new(NULL);
  struct stat st;
  if (stat(file, &st) != 0) {
    tourctl_fail(TOURCTL_FAILED, "cannot find semaphore %s as %s: %s", name,
                 file, strerror(errno));
    goto out;
  }
  if (st.st_dev != checked.st_dev || st.st_ino != checked.st_ino) {
    tourctl_fail(TOURCTL_FAILED,
                 "semaphore %s was replaced while it was being opened; not "
                 "posting (try again)",
                 name);
    goto out;
  }
  int free_now = is_free(sem);
  if (free_now != 0) {
    if (free_now > 0)
      printf("semaphore %s is free: nothing to unlock\n", name);
    else
      tourctl_fail(TOURCTL_FAILED, "cannot test semaphore %s: %s", name,
                   strerror(errno));
    rc = free_now > 0 ? TOURCTL_OK : TOURCTL_FAILED;
    goto out;
  }
  lock_fd = take_catalogue_lock(lock_path);
  /* The scan is not one atomic step with the post: a holder could finish
   * and close the semaphore during it while another process takes it. Two
   * scans, each followed by a test of whether it was given back meanwhile,
   * make missing such a pair need it to happen twice in a row. */
  for (int pass = 0; pass < 2; pass++) {
    if (scan_processes(st.st_dev, st.st_ino, mappers, unreadable) != 0) {
      tourctl_fail(TOURCTL_FAILED, "cannot list the processes in /proc: %s",
                   strerror(errno));
      goto out;
    }
    if (mappers->len > 0) {
      tourctl_fail(TOURCTL_FAILED,
                   "semaphore %s is taken and open in process %s; "
                   "not posting (stop them, or let the holder finish)",
                   name, mappers->str);
      goto out;
    }
    if (unreadable->len > 0) {
      tourctl_fail(TOURCTL_FAILED,
                   "semaphore %s is taken, and the memory maps of %s cannot be "
                   "read to tell whether they have it open; not posting (run "
                   "as root)",
                   name, unreadable->str);
      goto out;
    }
    if (lock_fd == -2) { /* by a process without the semaphore open, or unseen */
      tourctl_fail(TOURCTL_FAILED,
                   "the catalogue lock %s is held by a running process, which "
                   "takes the semaphore over itself if its holder died; not "
                   "posting",
                   lock_path);
      goto out;
    }
    if (is_free(sem) > 0) {
      printf("semaphore %s became free meanwhile: nothing to unlock\n", name);
      rc = TOURCTL_OK;
      goto out;
    }
  }
  if (sem_post(sem) != 0) {
    tourctl_fail(TOURCTL_FAILED, "cannot post semaphore %s: %s", name,
                 strerror(errno));
    goto out;
  }
  printf("semaphore %s was taken and no running process had it open: posted, "
         "it is free again\n",
         name);
  rc = TOURCTL_OK;
out:
  if (lock_fd >= 0)
    close(lock_fd); /* and with it the catalogue lock */
  g_free(lock_path);
  g_string_free(mappers, TRUE);
  g_string_free(unreadable, TRUE);
  g_free(file);
  sem_close(sem);
  return rc;
}

const struct tourctl_command tourctl_catalogue_lock_commands[] = {
    {"unlock", "",
     "post the catalogue semaphore that a killed process left taken (only "
     "when no running process has it open)",
     cmd_unlock},
    {NULL, NULL, NULL, NULL},
};
