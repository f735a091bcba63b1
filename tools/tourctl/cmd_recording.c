/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* tourctl recording ...: the recording files of the tours. */
#include <dirent.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <recordedtour/recording_files.h>

#include "tourctl.h"
#include "tourctl_paths.h"

static int run_ls(int argc, char **argv);
static int run_export(int argc, char **argv);
static int run_import(int argc, char **argv);
static int run_rm(int argc, char **argv);

const struct tourctl_command tourctl_recording_commands[] = {
    {"recording ls", "", "list the stored recordings with their sizes in bytes", run_ls},
    {"recording export", "N FILE", "write stored recording N to FILE", run_export},
    {"recording import", "N FILE", "store FILE as recording N, as the tour daemon records", run_import},
    {"recording rm", "N", "delete stored recording N", run_rm},
    {NULL, NULL, NULL, NULL},
};

/* The arguments of a recording command: N and, for want_file, FILE. */
static int parse_args(const char *command, int argc, char **argv, int want_file,
                      int *number) {
  const int wanted = want_file ? 3 : 2;
  if (argc > wanted)
    return tourctl_usage_error(command, "unexpected argument '%s'", argv[wanted]);
  if (argc < wanted)
    return tourctl_usage_error(command, want_file ? "expects N FILE" : "expects N");
  return tourctl_parse_number("recording number", argv[1], G_MININT32, G_MAXINT32, number);
}

/* The library has no listing call: the directory is read here, and only
 * names the library itself would make ("rectour" and a plain decimal int32)
 * are shown. */
struct entry {
  int number;
  long long size;
};

static int by_number(const void *a, const void *b) {
  int x = ((const struct entry *)a)->number, y = ((const struct entry *)b)->number;
  return (x > y) - (x < y);
}

static int recording_number(const char *name, int *number) {
  char canonical[32];
  if (strncmp(name, "rectour", 7) != 0 || tourctl_parse_int(name + 7, number) != 0)
    return -1;
  snprintf(canonical, sizeof canonical, "rectour%d", *number);
  return strcmp(canonical, name) == 0 ? 0 : -1;
}

static int run_ls(int argc, char **argv) {
  if (argc != 1)
    return tourctl_usage_error("recording ls", "unexpected argument '%s'", argv[1]);
  const char *path = tourctl_etc_dir();
  DIR *dir = opendir(path);
  if (dir == NULL)
    return tourctl_fail(TOURCTL_FAILED, "cannot read %s: %s", path, strerror(errno));
  struct entry *entries = NULL;
  size_t count = 0, capacity = 0;
  struct dirent *d;
  while ((d = readdir(dir)) != NULL) {
    int number;
    struct stat st;
    if (recording_number(d->d_name, &number) != 0 ||
        fstatat(dirfd(dir), d->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode))
      continue;
    if (count == capacity) {
      capacity = capacity ? 2 * capacity : 16;
      struct entry *grown = realloc(entries, capacity * sizeof *entries);
      if (grown == NULL) {
        free(entries);
        closedir(dir);
        return tourctl_fail(TOURCTL_FAILED, "out of memory");
      }
      entries = grown;
    }
    entries[count].number = number;
    entries[count].size = (long long)st.st_size;
    count++;
  }
  closedir(dir);
  if (count > 0)
    qsort(entries, count, sizeof *entries, by_number);
  for (size_t i = 0; i < count; i++)
    printf("%d\t%lld\n", entries[i].number, entries[i].size);
  free(entries);
  return TOURCTL_OK;
}

static int run_export(int argc, char **argv) {
  int number;
  if (parse_args("recording export", argc, argv, 1, &number) != TOURCTL_OK)
    return TOURCTL_USAGE;
  if (!recorded_tour_file_exists(number))
    return tourctl_fail(TOURCTL_FAILED, "no recording %d", number);
  void *map = NULL;
  gint32 fd = -1, size = 0;
  if (get_mmap_of_existing_file(&map, &fd, &size, number) != 0)
    return tourctl_fail(TOURCTL_FAILED,
                        "recording %d cannot be mapped (an empty or unreadable file; "
                        "see the system log)", number);
  FILE *out = fopen(argv[2], "wb");
  int failed = out == NULL;
  if (!failed) {
    failed = fwrite(map, 1, (size_t)size, out) != (size_t)size;
    failed |= fclose(out) != 0;
  }
  int err = errno;
  munmap(map, (size_t)size);
  close(fd);
  if (failed)
    return tourctl_fail(TOURCTL_FAILED, "cannot write %s: %s", argv[2], strerror(err));
  return TOURCTL_OK;
}

/* The whole road of a new recording: a map of the file's size, the data
 * written through it, the copy to storage, and the temporary file removed. */
static int run_import(int argc, char **argv) {
  int number;
  if (parse_args("recording import", argc, argv, 1, &number) != TOURCTL_OK)
    return TOURCTL_USAGE;
  FILE *in = fopen(argv[2], "rb");
  if (in == NULL)
    return tourctl_fail(TOURCTL_FAILED, "cannot read %s: %s", argv[2], strerror(errno));
  struct stat st;
  if (fstat(fileno(in), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0 ||
      st.st_size > G_MAXINT32) {
    fclose(in);
    return tourctl_fail(TOURCTL_FAILED,
                        "%s must be a regular file of 1 to %d bytes", argv[2], G_MAXINT32);
  }
  void *map = NULL;
  gint32 fd = -1, size = 0;
  gint32 result = get_mmap_of_new_file(&map, &fd, &size, number, (gint32)st.st_size);
  if (result != 0) {
    fclose(in);
    return tourctl_fail(TOURCTL_FAILED, "cannot start recording %d: %s (see the system log)",
                        number, result == -40 ? "out of memory" : "failed");
  }
  int read_ok = fread(map, 1, (size_t)size, in) == (size_t)size;
  fclose(in);
  int copied = read_ok && recorded_tour_file_copy(number, fd) == 0;
  munmap(map, (size_t)size);
  close(fd);
  remove_recorded_temp_file(number);
  if (!read_ok)
    return tourctl_fail(TOURCTL_FAILED, "cannot read %s", argv[2]);
  if (!copied)
    return tourctl_fail(TOURCTL_FAILED, "recording %d was not stored (see the system log)",
                        number);
  return TOURCTL_OK;
}

static int run_rm(int argc, char **argv) {
  int number;
  if (parse_args("recording rm", argc, argv, 0, &number) != TOURCTL_OK)
    return TOURCTL_USAGE;
  errno = 0;
  if (remove_recorded_tour_file(number) == 0)
    return TOURCTL_OK;
  const int err = errno;
  /* A read-only file system refuses even to remove a file that is not there. */
  if (err == ENOENT || !recorded_tour_file_exists(number))
    return tourctl_fail(TOURCTL_FAILED, "no recording %d to remove", number);
  char *file = g_strdup_printf("%s/rectour%d", tourctl_etc_dir(), number);
  tourctl_fail(TOURCTL_FAILED, "cannot remove recording %d (%s): %s", number, file,
               err != 0 ? strerror(err) : "unknown error");
  g_free(file);
  return TOURCTL_FAILED;
}
