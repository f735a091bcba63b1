/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* A stand-in for the library's users of the catalogue semaphore, for the
 * tests of tourctl unlock:
 *
 *   sem_probe create NAME   makes the semaphore (value 1) and exits
 *   sem_probe take NAME     takes it and exits without giving it back, as a
 *                           process killed while it holds it
 *   sem_probe hold NAME LOCK
 *                           takes the catalogue lock (an flock of the file
 *                           LOCK) and it, as the library does, prints
 *                           "held", then waits to be killed
 *   sem_probe open NAME     opens it without taking it (a process waiting
 *                           for its turn), prints "open", waits to be killed
 *   sem_probe lock NAME LOCK
 *                           takes only the catalogue lock, as a process of
 *                           the library about to wait for the semaphore,
 *                           prints "locked", then waits to be killed
 *   sem_probe value NAME    prints its value */
#define _DEFAULT_SOURCE /* flock */
#include <fcntl.h>
#include <semaphore.h>
#include <stdio.h>
#include <string.h>
#include <sys/file.h>
#include <unistd.h>

/* Takes the catalogue lock; 0, or -1 on failure. */
static int take_lock(const char *path) {
  int fd = open(path, O_RDONLY | O_CREAT, 0600);
  return fd >= 0 && flock(fd, LOCK_EX) == 0 ? 0 : -1;
}

int main(int argc, char **argv) {
  static const char *const words[] = {"create", "take", "hold", "open", "lock", "value"};
  int known = 0;
  for (size_t i = 0; argc >= 3 && i < sizeof words / sizeof words[0]; i++)
    known |= strcmp(argv[1], words[i]) == 0;
  const char *what = known ? argv[1] : "";
  int locks = strcmp(what, "hold") == 0 || strcmp(what, "lock") == 0;
  if (!known || argc != 3 + locks) {
    fprintf(stderr, "usage: sem_probe create|take|open|value NAME, "
                    "sem_probe hold|lock NAME LOCK\n");
    return 2;
  }
  if (strcmp(what, "lock") == 0) {
    if (take_lock(argv[3]) != 0) {
      perror("sem_probe: lock");
      return 1;
    }
    printf("locked\n");
    fflush(stdout);
    for (;;)
      pause();
  }
  int creates = strcmp(what, "value") != 0;
  sem_t *sem = creates ? sem_open(argv[2], O_CREAT, 0700, 1) : sem_open(argv[2], 0);
  if (sem == SEM_FAILED) {
    perror("sem_probe: sem_open");
    return 1;
  }
  if (strcmp(what, "value") == 0) {
    int value = -1;
    if (sem_getvalue(sem, &value) != 0)
      return 1;
    printf("%d\n", value);
    return 0;
  }
  if (strcmp(what, "create") == 0)
    return 0;
  if (strcmp(what, "hold") == 0 && take_lock(argv[3]) != 0)
    return 1;
  if (strcmp(what, "open") != 0 && sem_wait(sem) != 0)
    return 1;
  if (strcmp(what, "take") == 0)
    return 0;
  printf("%s\n", strcmp(what, "hold") == 0 ? "held" : "open");
  fflush(stdout);
  for (;;)
    pause();
}
