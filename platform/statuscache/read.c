/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* The reading side: sc_get_group(), as the camera's services call it. */
#include <errno.h>
#include <string.h>

#include "statuscache.h"
#include "store.h"

/* Writes the entry's value when the group holds it in the entry's form. */
static gboolean deliver(GKeyFile *file, const sc_entry *e) {
  /* An entry that fails these checks counts as not delivered; it does not make the whole read
     fail. */
  if (e->key == NULL || e->value == NULL || e->type != SC_TYPE_INT32 ||
      e->flags != SC_ENTRY_NO_FLAGS || !sc_store_valid_name(e->key))
    return FALSE;
  char *text = g_key_file_get_value(file, SC_STORE_VALUES, e->key, NULL);
  gint64 v = 0;
  /* The value is stored as decimal text. Text that is not wholly a number, or is outside 32 bits,
     such as 2147483648, is refused rather than cut to fit. */
  gboolean ok = text != NULL &&
                g_ascii_string_to_signed(text, 10, G_MININT32, G_MAXINT32, &v, NULL);
  g_free(text);
  if (ok) {
    int32_t word = (int32_t)v;
    /* Copied bytewise, so the destination needs no particular alignment. */
    memcpy(e->value, &word, sizeof word);
  }
  return ok;
}

SC_EXPORT int sc_get_group(const char *group, sc_entry *const *entries,
                           int version) {
  if (entries == NULL || version != SC_ENTRY_VERSION) {
    errno = EINVAL;
    return -1;
  }
  sc_store_group g;
  int found = sc_store_open_existing(group, &g);
  if (found <= 0)
    return found;

  GKeyFile *file = g.file;
  /* Counted before the schedule is looked at, so a read that is made short or failing counts as
     well. */
  g_key_file_set_int64(file, SC_STORE_READS, "count",
                       sc_store_get_int(file, SC_STORE_READS, "count", 0) + 1);
  gint64 limit = G_MAXINT;
  int result = 0;
  /* With "short" 2 and "deliver" 1, the next two reads deliver at most one entry each and leave 1,
     then 0; the third is unlimited again. A negative "deliver" becomes the result itself and keeps
     the loop below from running. */
  gint64 pending = sc_store_get_int(file, SC_STORE_READS, "short", 0);
  if (pending > 0) {
    g_key_file_set_int64(file, SC_STORE_READS, "short", pending - 1);
    limit = sc_store_get_int(file, SC_STORE_READS, "deliver", 0);
    if (limit < 0)
      result = (int)limit;
  }
  /* The limit applies to entries delivered, not entries looked at: a key that the group lacks uses
     up none of it. */
  for (sc_entry *const *e = entries; result >= 0 && result < limit && *e != NULL; e++)
    result += deliver(file, *e);

  /* The read count and the schedule live in the group's file, so a read has to write it back
     before the lock is released. */
  int saved = sc_store_save(&g);
  int save_errno = errno;
  sc_store_close(&g);
  if (saved != 0) {
    errno = save_errno;
    return -1;
  }
  return result;
}
