// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

#define G_LOG_DOMAIN "tour_key_file"

#include <string.h>

#include "base/tour_api.h"
#include "catalogue/catalogue_private.h"

/* The check of the whole catalogue: what makes a slot neither free nor a
 * tour, ids that two tours share, status words that no program writes, and
 * groups that are no slot. From one load; the findings come by slot, then by
 * kind, then by key or second slot, and the groups that are no slot last. */
namespace {

using tour::owned_str;

// Gathers the findings and owns them, texts included, until release() hands them to the caller. If
// the check ends before that, the destructor frees them all.
class Findings {
public:
  ~Findings() {
    if (array_ != nullptr)
      recordedtour_catalogue_findings_free(
          reinterpret_cast<RecordedTourFinding *>(g_array_free(array_, FALSE)),
          (gint32)length_);
  }
  // Takes ownership of text, which must come from GLib's allocator because it is freed with
  // g_free. A -1 marks a code or slot that does not apply.
  void add(gint32 kind, gint32 slot, gint32 code = -1, gint32 other_slot = -1,
           char *text = nullptr) {
    // The array is made at the first finding, so a check that finds nothing hands out NULL with a
    // count of 0.
    if (array_ == nullptr)
      array_ = g_array_new(FALSE, FALSE, sizeof(RecordedTourFinding));
    RecordedTourFinding finding = {kind, slot, code, other_slot, text};
    g_array_append_val(array_, finding);
    length_++;
  }
  /* Hands the array over: NULL when there is none. */
  RecordedTourFinding *release(gint32 *count) {
    *count = (gint32)length_;
    RecordedTourFinding *findings =
        array_ != nullptr ? reinterpret_cast<RecordedTourFinding *>(g_array_free(array_, FALSE))
                          : nullptr;
    // Without this reset the destructor would free the array that the caller now owns.
    array_ = nullptr;
    length_ = 0;
    return findings;
  }

private:
  GArray *array_ = nullptr;
  guint length_ = 0;
};

/* The first word of a value, whole. */
char *first_word(const char *value) {
  // No word is longer than its value, so the scan never cuts it: "  abc d" gets 8 bytes, and "abc"
  // needs 4.
  gsize size = strlen(value) + 1;
  char *word = static_cast<char *>(g_malloc(size));
  // The scan leaves the buffer untouched when there is no word, so the terminator must be written
  // here.
  if (!tour_scan_word(value, word, size))
    word[0] = '\0';
  return word;
}

void check_slot(GKeyFile *key_file, gint32 slot, const RecordedTourSlot &state,
                Findings &found) {
  TourGroupName group(slot);
  // A missing group is one finding; going on would also report every key in it as missing.
  if (!g_key_file_has_group(key_file, group.c_str())) {
    found.add(RECORDEDTOUR_FINDING_GROUP_MISSING, slot);
    return;
  }
  for (const RecordedTourKey &key : tour_schema_keys)
    if ((state.present & tour_schema_bit(key)) == 0)
      found.add(RECORDEDTOUR_FINDING_KEY_MISSING, slot, key.code);
  if (state.state == RECORDEDTOUR_SLOT_HALF_FILLED)
    found.add(RECORDEDTOUR_FINDING_HALF_FILLED, slot);
  for (const RecordedTourKey &key : tour_schema_keys) {
    const guint32 bit = tour_schema_bit(key);
    // An empty or blank value is not set, so only a value with content that does not read is
    // reported, with its raw text.
    if ((state.set & bit) != 0 && (state.readable & bit) == 0)
      found.add(RECORDEDTOUR_FINDING_VALUE_UNREADABLE, slot, key.code, -1,
                g_key_file_get_value(key_file, group.c_str(), key.name, nullptr));
  }
}

void check_shared_ids(const RecordedTourSlot *slots, gint32 slot, Findings &found) {
  if (slots[slot].state != RECORDEDTOUR_SLOT_IN_USE)
    return;
  // Looking only at later slots reports each pair once: if slots 1, 4 and 7 share an id, the
  // findings are 1-4, 1-7 and 4-7.
  for (gint32 other = slot + 1; other < CATALOGUE_SLOTS; other++)
    if (slots[other].state == RECORDEDTOUR_SLOT_IN_USE &&
        slots[other].info.id == slots[slot].info.id)
      found.add(RECORDEDTOUR_FINDING_SHARED_ID, slot, -1, other);
}

void check_status(GKeyFile *key_file, const RecordedTourSlot &state, gint32 slot,
                  Findings &found) {
  if (state.state != RECORDEDTOUR_SLOT_IN_USE)
    return;
  const RecordedTourKey &key = *tour_schema_key_by_code(RECORDED_TOUR_PARAM_STATUS);
  owned_str value(g_key_file_get_value(key_file, TourGroupName(slot).c_str(), key.name,
                                       nullptr));
  // check_slot has already reported the absent key.
  if (value == nullptr)
    return;
  owned_str word(first_word(value.get()));
  if (!tour_schema_is_status_word(word.get()))
    found.add(RECORDEDTOUR_FINDING_UNKNOWN_STATUS, slot, key.code, -1, word.release());
}

bool is_slot_group(const char *name) {
  // Whole names are compared, so "recordedtour01" is no slot although "recordedtour1" is.
  for (gint32 slot = 0; slot < CATALOGUE_SLOTS; slot++)
    if (strcmp(name, TourGroupName(slot).c_str()) == 0)
      return true;
  return false;
}

void check_groups(GKeyFile *key_file, Findings &found) {
  tour::owned<char *, g_strfreev> groups(g_key_file_get_groups(key_file, nullptr));
  // The name is copied because the list is freed on return, while the finding lives on.
  for (char **group = groups.get(); *group != nullptr; group++)
    if (!is_slot_group(*group))
      found.add(RECORDEDTOUR_FINDING_EXTRA_GROUP, -1, -1, -1, g_strdup(*group));
}

} // namespace

TOUR_API gint32 recordedtour_catalogue_check(RecordedTourSlot *slots,
                                             RecordedTourFinding **findings,
                                             gint32 *count) {
  tour_assert(findings != NULL);
  tour_assert(count != NULL);
  *findings = NULL;
  *count = 0;
  // When the lock or the load fails, the body does not run: the caller keeps NULL and 0, and slots
  // is untouched. Findings do not make the result a failure; only the count tells of them.
  return tour_catalogue_run([&] {
    GKeyFile *key_file = nullptr;
    tour::Status got = tour_key_file_get(&key_file);
    if (!got.ok())
      return got;
    RecordedTourSlot states[CATALOGUE_SLOTS];
    // Every slot is read before any check, since check_shared_ids looks ahead to later slots.
    for (gint32 slot = 0; slot < CATALOGUE_SLOTS; slot++)
      tour_key_file_read_slot_state(slot, &states[slot]);
    Findings found;
    for (gint32 slot = 0; slot < CATALOGUE_SLOTS; slot++) {
      check_slot(key_file, slot, states[slot], found);
      check_shared_ids(states, slot, found);
      check_status(key_file, states[slot], slot, found);
    }
    check_groups(key_file, found);
    *findings = found.release(count);
    // A caller that passes slots must give room for CATALOGUE_SLOTS entries.
    if (slots != NULL)
      memcpy(slots, states, sizeof states);
    return tour::Status();
  }).result();
}

TOUR_API void recordedtour_catalogue_findings_free(RecordedTourFinding *findings,
                                                   gint32 count) {
  if (findings == NULL)
    return;
  // The array carries no length of its own, so count must be the one handed out with it. A finding
  // without text holds NULL, which g_free ignores.
  for (gint32 i = 0; i < count; i++)
    g_free(findings[i].text);
  g_free(findings);
}
