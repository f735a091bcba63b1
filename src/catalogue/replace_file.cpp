// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

#define G_LOG_DOMAIN "tour_key_file"

#include "catalogue/replace_file.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/tour_api.h"
#include "base/write_all.h"

namespace {

int begin_nothing(const char *, const char *, size_t) { return 0; }

int open_file(const char *path, int flags, mode_t mode) { return ::open(path, flags, mode); }

constexpr TourCatalogueCalls real = {begin_nothing, open_file, ::fchown, ::fchmod,
                                     ::write,       ::fsync,   ::close,  ::rename};
TourCatalogueCalls current = real;

/* Attempts at a fresh name before giving up, as mkstemp does. */
constexpr int NAME_ATTEMPTS = 100;
/* The six characters that make the new file's name, as mkstemp's. */
constexpr char NAME_LETTERS[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr size_t NAME_LENGTH = 6;

/* The name of a new file beside path: path, a dot and six letters, from the
 * kernel's generator without waiting for it to be seeded (early in boot,
 * GLib's; the exclusive create keeps a guessed name harmless). */
char *new_file_name(const char *path) {
  guint64 bits = 0;
  if (getrandom(&bits, sizeof bits, GRND_NONBLOCK) != (ssize_t)sizeof bits)
    bits = ((guint64)g_random_int() << 32) | g_random_int();
  char letters[NAME_LENGTH + 1];
  for (size_t i = 0; i < NAME_LENGTH; i++) {
    letters[i] = NAME_LETTERS[bits % (sizeof NAME_LETTERS - 1)];
    bits /= sizeof NAME_LETTERS - 1;
  }
  letters[NAME_LENGTH] = '\0';
  return g_strconcat(path, ".", letters, nullptr);
}

/* Creates the new file exclusively, never through a link; its descriptor,
 * or -1 with errno set. *name receives its name. */
int create_new_file(const char *path, tour::owned_str *name) {
  for (int attempt = 0; attempt < NAME_ATTEMPTS; attempt++) {
    name->reset(new_file_name(path));
    int fd = current.open(name->get(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          0600);
    if (fd >= 0 || errno != EEXIST)
      return fd;
  }
  name->reset();
  errno = EEXIST;
  return -1;
}

/* Gives the new file the owner and the permission bits it is to have:
 * those of the regular file it replaces (old), or 0600 without one. 0 or the
 * error number. */
int set_owner_and_mode(int fd, const struct stat *old) {
  mode_t mode = 0600;
  if (old != nullptr) {
    mode = old->st_mode & 0777;
    struct stat made;
    if (fstat(fd, &made) != 0)
      return errno;
    if ((made.st_uid != old->st_uid || made.st_gid != old->st_gid) &&
        current.fchown(fd, old->st_uid, old->st_gid) != 0)
      mode &= 0700; /* nobody else gains access through the writer's group */
  }
  /* Always set: the umask has narrowed what the create gave. */
  return current.fchmod(fd, mode) == 0 ? 0 : errno;
}

/* Flushes the directory of path, so that a rename into it is on storage. */
void sync_directory_of(const char *path) {
  tour::owned_str dir(g_path_get_dirname(path));
  tour::unique_fd fd(open(dir.get(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.valid())
    (void)current.fsync(fd.get());
}

} // namespace

TourCatalogueCalls &tour_catalogue_calls() { return current; }

const TourCatalogueCalls &tour_catalogue_real_calls() { return real; }

int tour_replace_file(const char *path, const char *data, gsize length) {
  int err = current.begin(path, data, length);
  if (err != 0)
    return err;
  struct stat old;
  bool replaces_file = false;
  if (lstat(path, &old) == 0) {
    if (S_ISDIR(old.st_mode))
      return EISDIR;
    replaces_file = S_ISREG(old.st_mode);
  }
  tour::owned_str name;
  int fd = create_new_file(path, &name);
  if (fd < 0)
    return errno;
  err = set_owner_and_mode(fd, replaces_file ? &old : nullptr);
  if (err == 0)
    err = tour_write_all(current.write, fd, data, length);
  if (err == 0 && current.fsync(fd) != 0)
    err = errno;
  /* Closed in any case; a close that fails may have lost what was written. */
  if (current.close(fd) != 0 && err == 0)
    err = errno;
  if (err == 0 && current.rename(name.get(), path) != 0)
    err = errno;
  if (err != 0) {
    (void)unlink(name.get());
    return err;
  }
  sync_directory_of(path);
  return 0;
}
