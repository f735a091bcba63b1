/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* tourctl recording ...: the recording files of the tours. */
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <recordedtour/catalogue.h>
#include <recordedtour/recording_files.h>

#include "tourctl.h"

/* Lists, exports, imports and deletes the stored recordings through the library's recording file
   calls. The commands share one argument parser and return a tourctl exit code after reporting
   their own errors. Export and import both work through a memory map and a descriptor that the
   library hands out and that the command must unmap and close. Import also owns a temporary file,
   which it removes once the copy to storage has been tried. The handlers are declared first
   because the command table stands above them. */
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
  /* The counts include the command word in argv[0]: 3 for N FILE, 2 for N alone. */
  const int wanted = want_file ? 3 : 2;
  /* Surplus arguments are tested first, which guarantees that argv[wanted] exists for the message. */
  if (argc > wanted)
    return tourctl_usage_error(command, "unexpected argument '%s'", argv[wanted]);
  if (argc < wanted)
    return tourctl_usage_error(command, want_file ? "expects N FILE" : "expects N");
  /* The whole int32 range is accepted here, negative numbers included; the parser prints its own
     error. */
  return tourctl_parse_number("recording number", argv[1], G_MININT32, G_MAXINT32, number);
}

static int run_ls(int argc, char **argv) {
  if (argc != 1)
    return tourctl_usage_error("recording ls", "unexpected argument '%s'", argv[1]);
  RecordedTourRecording *recordings = NULL;
  gint32 count = 0;
  if (recordedtour_recordings_list(&recordings, &count) != 0) {
    char *dir = recordedtour_path(RECORDEDTOUR_PATH_RECORDING_DIR);
    tourctl_fail(TOURCTL_FAILED, "cannot list the recordings in %s", dir);
    g_free(dir);
    return TOURCTL_FAILED;
  }
  for (gint32 i = 0; i < count; i++)
    printf("%d\t%lld\n", (int)recordings[i].number, (long long)recordings[i].size);
  /* The array belongs to the caller after a successful listing; g_free also accepts the NULL that
     an empty one may leave. */
  g_free(recordings);
  return TOURCTL_OK;
}

static int run_export(int argc, char **argv) {
  int number;
  if (parse_args("recording export", argc, argv, 1, &number) != TOURCTL_OK)
    return TOURCTL_USAGE;
  /* Asked before mapping so that a missing recording gets its own message instead of the one about
     an empty or unreadable file. */
  if (!recorded_tour_file_exists(number))
    return tourctl_fail(TOURCTL_FAILED, "no recording %d", number);
  void *map = NULL;
  gint32 fd = -1, size = 0;
  if (get_mmap_of_existing_file(&map, &fd, &size, number) != 0)
    return tourctl_fail(TOURCTL_FAILED,
                        "recording %d cannot be mapped (an empty or unreadable file; "
                        "see the system log)", number);
  /* FILE is opened after the recording has been mapped, because "wb" truncates it: a failed
     mapping leaves an existing FILE untouched. */
  FILE *out = fopen(argv[2], "wb");
  int failed = out == NULL;
  if (!failed) {
    failed = fwrite(map, 1, (size_t)size, out) != (size_t)size;
    /* Buffered data may reach the disk no sooner than fclose, so a full disk can first show here.
       The close runs after a short write too, which keeps the stream from leaking. */
    failed |= fclose(out) != 0;
  }
  /* Saved before munmap and close, which may overwrite errno. */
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
  /* The open stream is examined, not the path, so the size belongs to the file that is read below.
     The library takes the size as a gint32: 2147483647 bytes pass, one more is refused, and so is
     an empty file. */
  if (fstat(fileno(in), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0 ||
      st.st_size > G_MAXINT32) {
    fclose(in);
    return tourctl_fail(TOURCTL_FAILED,
                        "%s must be a regular file of 1 to %d bytes", argv[2], G_MAXINT32);
  }
  void *map = NULL;
  gint32 fd = -1, size = 0;
  /* Cleared so that a zero after a failure means that no reason was left, and the message falls
     back to "failed". */
  errno = 0;
  gint32 result = get_mmap_of_new_file(&map, &fd, &size, number, (gint32)st.st_size);
  if (result != 0) {
    /* The library keeps the reason of its failed call in errno. */
    const int err = errno;
    fclose(in);
    return tourctl_fail(TOURCTL_FAILED, "cannot start recording %d: %s (see the system log)",
                        number, result == -40 ? "out of memory"
                                : err != 0    ? strerror(err)
                                              : "failed");
  }
  /* Exactly the size of the map is read. If the file shrank after fstat, the count is short
     without a stream error, so read_err stays 0 and the message says that it became shorter. */
  const int read_ok = fread(map, 1, (size_t)size, in) == (size_t)size;
  const int read_err = ferror(in) ? errno : 0;
  fclose(in);
  /* A short read skips the copy, so a partly filled map is not stored as a recording. The copy
     works from fd and therefore comes before the close. */
  int copied = read_ok && recorded_tour_file_copy(number, fd) == 0;
  munmap(map, (size_t)size);
  close(fd);
  /* Reached on success and on failure alike, so a failed import does not leave its temporary file
     behind. */
  remove_recorded_temp_file(number);
  /* Tested before copied, which is also 0 after a failed read and would give the wrong reason. */
  if (!read_ok)
    return tourctl_fail(TOURCTL_FAILED, "cannot read %s: %s", argv[2],
                        read_err != 0 ? strerror(read_err) : "it became shorter");
  if (!copied)
    return tourctl_fail(TOURCTL_FAILED, "recording %d was not stored (see the system log)",
                        number);
  return TOURCTL_OK;
}

static int run_rm(int argc, char **argv) {
  int number;
  if (parse_args("recording rm", argc, argv, 0, &number) != TOURCTL_OK)
    return TOURCTL_USAGE;
  /* Cleared so that a later zero means the removal failed without giving a reason. */
  errno = 0;
  if (remove_recorded_tour_file(number) == 0)
    return TOURCTL_OK;
  /* Kept before the existence test and the path lookup below, which may change errno. */
  const int err = errno;
  /* A read-only file system refuses even to remove a file that is not there. */
  if (err == ENOENT || !recorded_tour_file_exists(number))
    return tourctl_fail(TOURCTL_FAILED, "no recording %d to remove", number);
  char *dir = recordedtour_path(RECORDEDTOUR_PATH_RECORDING_DIR);
  tourctl_fail(TOURCTL_FAILED, "cannot remove recording %d in %s: %s", number, dir,
               err != 0 ? strerror(err) : "unknown error");
  g_free(dir);
  return TOURCTL_FAILED;
}
