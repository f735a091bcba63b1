/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

#define _DEFAULT_SOURCE

#include "store.h"

#include <errno.h>
#include <fcntl.h>
#include <glib/gstdio.h>
#include <pthread.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

/* pthreads rather than GMutex, so that the thread checker sees the lock. */
static pthread_mutex_t dir_lock = PTHREAD_MUTEX_INITIALIZER;
/* Guarded by dir_lock. An owned copy, or NULL while the default applies. */
static char *dir_override;

void sc_store_set_dir(const char *dir) {
  pthread_mutex_lock(&dir_lock);
  g_free(dir_override);
  dir_override = g_strdup(dir);
  pthread_mutex_unlock(&dir_lock);
}

/* Returns a copy that the caller frees. It is taken under the lock because sc_store_set_dir may
   free the shared string as soon as the lock is released. */
static char *store_dir(void) {
  char *dir = NULL;
  pthread_mutex_lock(&dir_lock);
  if (dir_override != NULL)
    dir = g_strdup(dir_override);
  pthread_mutex_unlock(&dir_lock);
  if (dir == NULL) {
    const char *env = getenv("STATUSCACHE_SIM_DIR");
    dir = env != NULL && env[0] != '\0'
              ? g_strdup(env)
              : g_build_filename(g_get_user_runtime_dir(), "statuscache-sim", NULL);
  }
  return dir;
}

/* The name becomes a file name in the store directory. Without '/' and without a leading '.', it
   can name neither another directory nor "." or "..". */
gboolean sc_store_valid_name(const char *name) {
  if (name == NULL || name[0] == '\0' || name[0] == '.')
    return FALSE;
  size_t n = 0;
  for (const char *c = name; *c != '\0'; c++, n++)
    if (!g_ascii_isalnum(*c) && strchr("_-.:", *c) == NULL)
      return FALSE;
  return n <= 255;
}

/* Waits for as long as another holder keeps the lock; a signal only restarts the wait. */
static int lock_fd(int fd) {
  while (flock(fd, LOCK_EX) != 0)
    if (errno != EINTR)
      return -1;
  return 0;
}

static int load(sc_store_group *g) {
  struct stat st;
  if (fstat(g->fd, &st) != 0)
    return -1;
  /* The extra byte keeps the allocation non-empty for a file of size 0, for which g_malloc would
     return NULL. */
  char *data = g_malloc((gsize)st.st_size + 1);
  gsize have = 0;
  while (have < (gsize)st.st_size) {
    ssize_t r = pread(g->fd, data + have, (gsize)st.st_size - have, (off_t)have);
    if (r < 0 && errno == EINTR)
      continue;
    if (r <= 0)
      break;
    have += (gsize)r;
  }
  g->size = have;
  g->file = g_key_file_new();
  gboolean ok = g_key_file_load_from_data(g->file, data, have, G_KEY_FILE_NONE, NULL);
  g_free(data);
  /* An empty file, such as one that O_CREAT has just made, is a group without values and not an
     error. */
  if (!ok && have > 0) {
    errno = EIO;
    return -1;
  }
  return 0;
}

int sc_store_open(const char *group, gboolean create, sc_store_group *g) {
  /* Set before the first failure can return, so that sc_store_close works on the group whatever
     the outcome. */
  g->fd = -1;
  g->file = NULL;
  g->path = NULL;
  if (!sc_store_valid_name(group)) {
    errno = EINVAL;
    return -1;
  }
  char *dir = store_dir();
  char *path = g_build_filename(dir, group, NULL);
  g->path = path;
  g->size = 0;
  int result = -1;
  if (create && g_mkdir_with_parents(dir, 0700) != 0)
    goto out;
  /* A group removed while we waited for its lock is opened again, so that no
   * one reads or writes a file that has left the store. */
  for (;;) {
    g->fd = open(path, O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0), 0600);
    if (g->fd < 0 || lock_fd(g->fd) != 0)
      goto out;
    /* While we waited, the previous holder may have unlinked the file. Our descriptor then locks a
       file without a name, and path names nothing or a newer file with another inode. Only when
       device and inode agree is the lock on the group that others will open. */
    struct stat held, named;
    if (fstat(g->fd, &held) != 0)
      goto out;
    if (stat(path, &named) == 0 && named.st_dev == held.st_dev &&
        named.st_ino == held.st_ino)
      break;
    /* Drops the lock on the stale file. The next round opens the path afresh: it creates the
       group, or fails with ENOENT when create is FALSE. */
    close(g->fd);
    g->fd = -1;
  }
  result = load(g);
out:
  if (result != 0) {
    /* sc_store_open_existing tells an absent group from an error by this errno, so the cleanup
       must not change it. */
    int saved = errno;
    sc_store_close(g);
    errno = saved;
  }
  g_free(dir);
  return result;
}

int sc_store_open_existing(const char *group, sc_store_group *g) {
  if (sc_store_open(group, FALSE, g) == 0)
    return 1;
  return errno == ENOENT ? 0 : -1;
}

int sc_store_save(sc_store_group *g) {
  gsize length = 0;
  char *data = g_key_file_to_data(g->file, &length, NULL);
  int result = 0;
  /* Overwritten in place and cut only when it shrank: truncating first
   * costs a metadata update on every read. Readers hold the lock, so none
   * sees the file half written. */
  for (gsize done = 0; result == 0 && done < length;) {
    ssize_t w = pwrite(g->fd, data + done, length - done, (off_t)done);
    if (w < 0 && errno == EINTR)
      continue;
    /* A write of 0 bytes counts as a failure, since retrying it could loop forever. */
    if (w <= 0)
      result = -1;
    else
      done += (gsize)w;
  }
  /* If 60 bytes were loaded and 45 are written, the last 15 old bytes would stay behind and be
     parsed as part of the group at the next load. */
  if (result == 0 && length < g->size)
    result = ftruncate(g->fd, (off_t)length);
  if (result == 0)
    g->size = length;
  g_free(data);
  return result;
}

int sc_store_unlink(sc_store_group *g) { return g_unlink(g->path); }

/* The fields are reset at the end, so closing twice does no harm: the second call finds no file,
   descriptor or path to release. */
void sc_store_close(sc_store_group *g) {
  if (g->file != NULL)
    g_key_file_free(g->file);
  if (g->fd >= 0)
    close(g->fd); /* releases the lock */
  g_free(g->path);
  g->fd = -1;
  g->file = NULL;
  g->path = NULL;
}

/* The text must be a number from end to end and fit 64 bits; "12x" gives the fallback, not 12. */
gint64 sc_store_get_int(GKeyFile *file, const char *section, const char *key,
                        gint64 fallback) {
  char *text = g_key_file_get_value(file, section, key, NULL);
  gint64 value = fallback;
  if (text == NULL ||
      !g_ascii_string_to_signed(text, 10, G_MININT64, G_MAXINT64, &value, NULL))
    value = fallback;
  g_free(text);
  return value;
}
