// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

#define G_LOG_DOMAIN "tour_key_file"

#include "catalogue/replace_file.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include "base/log_text.h"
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

/* Creates the new file exclusively, never through a link; its descriptor in
 * *fd, its name in *name. */
tour::Status create_new_file(const char *path, tour::owned_str *name, int *fd) {
  for (int attempt = 0; attempt < NAME_ATTEMPTS; attempt++) {
    name->reset(new_file_name(path));
    *fd = current.open(name->get(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                       0600);
    if (*fd >= 0 || errno != EEXIST)
      return tour::Status::of_call(*fd >= 0);
  }
  name->reset();
  return tour::Status::system(EEXIST);
}

/* Gives the new file the owner and the permission bits it is to have:
 * those of the regular file it replaces (old), or 0600 without one. */
tour::Status set_owner_and_mode(int fd, const struct stat *old) {
  mode_t mode = 0600;
  if (old != nullptr) {
    mode = old->st_mode & 0777;
    struct stat made;
    if (fstat(fd, &made) != 0)
      return tour::Status::system(errno);
    if ((made.st_uid != old->st_uid || made.st_gid != old->st_gid) &&
        current.fchown(fd, old->st_uid, old->st_gid) != 0)
      mode &= 0700; /* nobody else gains access through the writer's group */
  }
  /* Always set: the umask has narrowed what the create gave. */
  return tour::Status::of_call(current.fchmod(fd, mode) == 0);
}

/* Whether name is one that create_new_file() gives a new file beside the
 * file named base: base, a dot and six of NAME_LETTERS. GLib's
 * g_file_set_contents(), which older versions of the library wrote with,
 * makes the same names. */
bool is_new_file_name(const char *name, const char *base, size_t base_length) {
  if (strncmp(name, base, base_length) != 0 || name[base_length] != '.')
    return false;
  const char *letters = name + base_length + 1;
  return strlen(letters) == NAME_LENGTH && strspn(letters, NAME_LETTERS) == NAME_LENGTH;
}

/* Removes the new files that rewrites killed before their rename left in
 * the directory dir_fd beside the file named base: each entry of such a
 * name that is a regular file with no other link, owned by owner (the
 * replaced file's) or by this process's user, who made it. A link, a
 * directory, a FIFO, another user's file or another name stays; no link is
 * followed. TRUE if it removed one. */
bool remove_leftovers(int dir_fd, const char *base, uid_t owner) {
  /* The listing reads through a descriptor of its own: closedir() closes
   * it. */
  int list_fd = fcntl(dir_fd, F_DUPFD_CLOEXEC, 0);
  if (list_fd < 0)
    return false;
  DIR *dir = fdopendir(list_fd);
  if (dir == nullptr) {
    close(list_fd);
    return false;
  }
  const size_t base_length = strlen(base);
  const uid_t self = geteuid();
  bool removed = false;
  while (const dirent *entry = readdir(dir)) {
    if (!is_new_file_name(entry->d_name, base, base_length))
      continue;
    struct stat st;
    if (fstatat(dir_fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(st.st_mode) || st.st_nlink != 1 ||
        (st.st_uid != owner && st.st_uid != self))
      continue;
    if (unlinkat(dir_fd, entry->d_name, 0) == 0)
      removed = true;
  }
  closedir(dir);
  return removed;
}

/* Opens the directory for the listing, the removals and the flush, into
 * *fd (-1 when it cannot be opened). Without touching its access time where
 * this process may (its owner, or root): under relatime each listing after
 * a rename would otherwise change the directory's inode again, a write to
 * the journal that costs a tenth of a rewrite on ext4. */
tour::Status open_directory(const char *dir, tour::unique_fd *fd) {
  int opened = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOATIME);
  if (opened < 0 && errno == EPERM)
    opened = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  tour::Status status = tour::Status::of_call(opened >= 0);
  fd->reset(opened);
  return status;
}

/* Writes data[0, length) into a new file beside path, on storage, and
 * renames it onto path; old: the regular file it replaces, or NULL. On
 * failure, the status of the step that failed, with the new file removed. */
tour::Status write_and_rename(const char *path, const char *data, gsize length,
                              const struct stat *old) {
  tour::owned_str name;
  int fd = -1;
  tour::Status status = create_new_file(path, &name, &fd);
  if (!status.ok())
    return status;
  status = set_owner_and_mode(fd, old);
  if (status.ok())
    status = tour_write_all(current.write, fd, data, length);
  if (status.ok())
    status = tour::Status::of_call(current.fsync(fd) == 0);
  /* Closed in any case; a close that fails may have lost what was written. */
  tour::Status closed = tour::Status::of_call(current.close(fd) == 0);
  if (status.ok())
    status = closed;
  if (status.ok())
    status = tour::Status::of_call(current.rename(name.get(), path) == 0);
  if (!status.ok())
    (void)unlink(name.get());
  return status;
}

} // namespace

TourCatalogueCalls &tour_catalogue_calls() { return current; }

const TourCatalogueCalls &tour_catalogue_real_calls() { return real; }

tour::Status tour_replace_file(const char *path, const char *data, gsize length,
                               bool remove_leftovers_first) {
  /* The hook gives an error number, as the system calls of the table do. */
  int refused = current.begin(path, data, length);
  if (refused != 0)
    return tour::Status::system(refused);
  struct stat old;
  bool replaces_file = false;
  if (lstat(path, &old) == 0) {
    if (S_ISDIR(old.st_mode))
      return tour::Status::system(EISDIR);
    replaces_file = S_ISREG(old.st_mode);
  }
  tour::owned_str dir(g_path_get_dirname(path));
  /* Opened first: the removals and the flush work through it. A directory
   * that cannot be opened (a missing one: the new file's create says so) is
   * neither cleaned nor flushed. */
  tour::unique_fd dir_fd;
  tour::Status synced = open_directory(dir.get(), &dir_fd);
  bool removed = false;
  if (remove_leftovers_first && dir_fd.valid()) {
    tour::owned_str base(g_path_get_basename(path));
    removed = remove_leftovers(dir_fd.get(), base.get(),
                               replaces_file ? old.st_uid : geteuid());
  }
  tour::Status written = write_and_rename(path, data, length, replaces_file ? &old : nullptr);
  if ((written.ok() || removed) && dir_fd.valid())
    synced = tour::Status::of_call(current.fsync(dir_fd.get()) == 0);
  /* After the rename every reader sees the new catalogue: a failure to
   * flush its name cannot take that back, so the change is reported as
   * made, and the risk is logged. */
  if (written.ok() && !synced.ok())
    syslog(LOG_WARNING,
           "Failed to sync directory '%s', %s: the new catalogue is in place but may "
           "not survive a power cut",
           tour::LoggedText(dir.get()).c_str(), g_strerror(synced.error_number()));
  return written;
}
