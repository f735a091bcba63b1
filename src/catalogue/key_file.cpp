// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

#define G_LOG_DOMAIN "tour_key_file"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include "base/log_text.h"
#include "base/paths.h"
#include "base/tour_api.h"
#include "catalogue/catalogue_private.h"
#include "catalogue/replace_file.h"

/* The working copy of the catalogue. Every exported operation replaces it by
 * a fresh load before reading, so it never outlives the operation in any way
 * that matters; only the frame's holder touches it. */
namespace {

GKeyFile *cached;
/* A forked child's copy of its parent's working copy, set aside in the
 * child's atfork handler and freed by its first load. */
GKeyFile *inherited;
/* The last load failed because none of the file's contents survived (it is
 * empty, or NUL bytes only). */
bool lost_whole;

using tour::owned_str;

} // namespace

/* Formatted by hand: every operation names several groups, and snprintf
 * costs more than the group's lookup. */
char *tour_format_int(gint32 value, char *end) {
  *end = '\0';
  guint32 magnitude = value < 0 ? 0u - (guint32)value : (guint32)value;
  do {
    *--end = (char)('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0)
    *--end = '-';
  return end;
}

TourGroupName::TourGroupName(gint32 slot) {
  static const char prefix[] = CATALOGUE_GROUP_PREFIX;
  char digits[sizeof "-2147483648"];
  const char *number = tour_format_int(slot, digits + sizeof digits - 1);
  memcpy(text_, prefix, sizeof prefix - 1);
  memcpy(text_ + sizeof prefix - 1, number,
         (gsize)(digits + sizeof digits - number));
}

namespace {

/* What read_catalogue() read: into a buffer on the stack when it fits (the
 * catalogue is well under 1 KiB), else into a growing one on the heap, which
 * never grows beyond one byte more than the largest catalogue. */
struct CatalogueText {
  static constexpr gsize LIMIT = (gsize)CATALOGUE_MAX_BYTES + 1;
  char local[8192];
  char *heap = nullptr;
  gsize length = 0;
  gsize capacity = sizeof local;
  ~CatalogueText() { g_free(heap); }
  char *data() { return heap != nullptr ? heap : local; }
  const char *data() const { return heap != nullptr ? heap : local; }
  /* FALSE when it holds LIMIT bytes already. */
  bool grow() {
    if (capacity >= LIMIT)
      return false;
    gsize bigger = MIN(capacity * 2, LIMIT);
    char *more = static_cast<char *>(g_malloc(bigger));
    memcpy(more, data(), length);
    g_free(heap);
    heap = more;
    capacity = bigger;
    return true;
  }
};

/* The reason for a file larger than a catalogue may be. */
char *too_large(const char *path, gint64 size) {
  return g_strdup_printf("%s: %" G_GINT64_FORMAT " bytes, more than %d", path, size,
                         CATALOGUE_MAX_BYTES);
}

/* A load that failed for the reason why (newly allocated), which the load
 * logs; err: the error number of the open or read behind it, or 0. */
tour::Status not_loaded(char **why, char *reason, int err = 0) {
  *why = reason;
  return tour::Status::failure(RECORDED_TOUR_ERROR_NOT_LOADED, err);
}

/* Reads the whole catalogue file. It is opened without blocking (a FIFO at
 * its name would otherwise wait for a writer) and read only when it is a
 * regular file (a symbolic link to one is followed) of no more than
 * CATALOGUE_MAX_BYTES, so that no file at the name can make a load take
 * long or hold much memory. On failure, RECORDED_TOUR_ERROR_NOT_LOADED with
 * the reason in *why (newly allocated). */
tour::Status read_catalogue(const char *path, CatalogueText *text, char **why) {
  tour::unique_fd fd(open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  struct stat st;
  if (!fd.valid() || fstat(fd.get(), &st) != 0) {
    int err = errno;
    return not_loaded(why, g_strdup(g_strerror(err)), err);
  }
  if (!S_ISREG(st.st_mode))
    return not_loaded(why, g_strdup_printf("%s: not a regular file", path));
  if (st.st_size > CATALOGUE_MAX_BYTES)
    return not_loaded(why, too_large(path, st.st_size));
  for (;;) {
    if (text->length == text->capacity && !text->grow()) {
      /* It grew while it was read: name the size it has now. */
      gint64 size = fstat(fd.get(), &st) == 0 ? MAX(st.st_size, (gint64)text->length)
                                               : (gint64)text->length;
      return not_loaded(why, too_large(path, size));
    }
    ssize_t n = read(fd.get(), text->data() + text->length, text->capacity - text->length);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0) {
      int err = errno;
      return not_loaded(why, g_strdup(g_strerror(err)), err);
    }
    if (n == 0)
      return {};
    text->length += (gsize)n;
  }
}

/* Whether the text can be a catalogue that was written whole. No writer of
 * the catalogue puts a NUL byte into it, and only a generate of no groups
 * makes it empty; what a power cut during a write leaves before the data is
 * on storage is a file of no length, or blocks that never reached the disk
 * and read as zeros. GLib would load either, as a catalogue without slots or
 * without the lines that each NUL cuts short, which a caller would take for
 * one without tours. RECORDED_TOUR_ERROR_NOT_LOADED, with the reason in *why
 * (newly allocated), for such a lost catalogue. */
tour::Status was_written_whole(const char *path, const CatalogueText &text, char **why) {
  const char *data = text.data();
  const char *first = static_cast<const char *>(memchr(data, '\0', text.length));
  if (text.length != 0 && first == nullptr)
    return {};
  lost_whole = true;
  if (text.length == 0)
    return not_loaded(why, g_strdup_printf("%s: empty, its contents were lost", path));
  gsize nuls = 0;
  for (const char *p = first; p < data + text.length; p++)
    nuls += *p == '\0';
  lost_whole = nuls == text.length;
  if (nuls == text.length)
    return not_loaded(why, g_strdup_printf("%s: %" G_GSIZE_FORMAT
                                           " NUL bytes, its contents were lost",
                                           path, nuls));
  return not_loaded(why, g_strdup_printf("%s: %" G_GSIZE_FORMAT " NUL bytes of %" G_GSIZE_FORMAT
                                         ", the first at offset %" G_GSIZE_FORMAT
                                         ", part of its contents were lost",
                                         path, nuls, text.length, (gsize)(first - data)));
}

} // namespace

void tour_key_file_forget_in_child(void) {
  if (cached != nullptr)
    inherited = cached;
  cached = nullptr;
}

bool tour_key_file_lost_whole(void) { return lost_whole; }

tour::Status tour_key_file_load(void) {
  lost_whole = false;
  if (inherited != nullptr) {
    g_key_file_free(inherited);
    inherited = nullptr;
  }
  if (cached != nullptr)
    g_key_file_free(cached);
  cached = g_key_file_new();
  owned_str path(tour_catalogue_path());
  CatalogueText text;
  char *why = nullptr;
  tour::Status read = read_catalogue(path.get(), &text, &why);
  if (read.ok())
    read = was_written_whole(path.get(), text, &why);
  if (!read.ok()) {
    owned_str reason(why);
    syslog(LOG_ERR, "Failed to open key file: %s", tour::LoggedText(reason.get()).c_str());
    return read;
  }
  GError *error = nullptr;
  if (g_key_file_load_from_data(cached, text.data(), text.length,
                                G_KEY_FILE_KEEP_COMMENTS, &error))
    return {};
  if (error != nullptr) {
    /* GLib's message quotes the line it could not parse, as it stands. */
    syslog(LOG_ERR, "Failed to open key file: %s", tour::LoggedText(error->message).c_str());
    g_error_free(error);
  } else {
    syslog(LOG_ERR, "Failed to open key file");
  }
  return tour::Status::failure(RECORDED_TOUR_ERROR_NOT_LOADED);
}

tour::Status tour_key_file_parse(const char *text, gsize length) {
  if (cached != nullptr)
    g_key_file_free(cached);
  cached = g_key_file_new();
  if (g_key_file_load_from_data(cached, text, length, G_KEY_FILE_KEEP_COMMENTS, nullptr))
    return {};
  return tour::Status::failure(RECORDED_TOUR_ERROR_FAILED);
}

tour::Status tour_key_file_get(GKeyFile **key_file) {
  if (cached == nullptr) {
    tour::Status loaded = tour_key_file_load();
    if (!loaded.ok())
      return loaded;
  }
  *key_file = cached;
  return {};
}

char *tour_key_file_get_value(gint32 slot, const char *key) {
  GKeyFile *key_file = nullptr;
  if (!tour_key_file_get(&key_file).ok())
    return nullptr;
  return g_key_file_get_value(key_file, TourGroupName(slot).c_str(), key, nullptr);
}

tour::Status tour_key_file_put_value(gint32 slot, const char *key, const char *value) {
  /* A line break would end the line early and let the rest of the value be
   * read as further keys or groups. */
  if (strpbrk(value, "\n\r") != nullptr)
    return tour::Status::failure(RECORDED_TOUR_ERROR_INVALID_VALUE);
  GKeyFile *key_file = nullptr;
  tour::Status got = tour_key_file_get(&key_file);
  if (got.ok())
    g_key_file_set_value(key_file, TourGroupName(slot).c_str(), key, value);
  return got;
}

tour::Status tour_key_file_write(const char *data, gsize length) {
  owned_str path(tour_catalogue_path());
  /* Only a writer that excludes the others may take the new files beside
   * the catalogue for leftovers of killed rewrites. */
  tour::Status replaced =
      tour_replace_file(path.get(), data, length, tour_catalogue_excludes_others());
  if (replaced.ok())
    return replaced;
  syslog(LOG_ERR, "Failed writing to file '%s', %s", tour::LoggedText(path.get()).c_str(),
         g_strerror(replaced.error_number()));
  return tour::Status::failure(RECORDED_TOUR_ERROR_WRITE_FAILED, replaced.error_number());
}

tour::Status tour_key_file_save(void) {
  tour::Status may = tour_catalogue_may_write();
  if (!may.ok())
    return may;
  GKeyFile *key_file = nullptr;
  tour::Status got = tour_key_file_get(&key_file);
  if (!got.ok())
    return got;
  gsize length = 0;
  owned_str data(g_key_file_to_data(key_file, &length, nullptr));
  return tour_key_file_write(data.get(), length);
}

tour::Status tour_key_file_set_value(gint32 slot, const char *key, const char *value) {
  tour::Status put = tour_key_file_put_value(slot, key, value);
  return put.ok() ? tour_key_file_save() : put;
}

TOUR_API gboolean tour_key_file_valid(void) {
  return tour_catalogue_run([] { return tour::Status(); }).as_boolean();
}
