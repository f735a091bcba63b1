// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

/* Fuzz target of the catalogue: arbitrary file contents, then every read
 * operation and search on them, then a script of writing operations.
 *
 * Input: one byte n, n bytes of script, then the catalogue file's contents
 * (all the rest). The script is a sequence of operations:
 *   0 set_param: code (int8), slot (int8), then for a string code a length
 *     byte L and L bytes of text (L of 0xF0 or more: 256 bytes without a
 *     terminating NUL), for an integer code an int32;
 *   1 create: requested id (int8), mode byte (odd: -1, use the requested id);
 *   2 delete: slot (int8);
 *   3 create_tour: requested id (int8), a length byte L and L bytes of name,
 *     a status byte (0 to 2 a status word, others a word that is none), the
 *     camera and the loop delay (int32 each).
 *
 * The reads are judged against GLib's own load of the same file and an
 * independent reading of the values, the slot states and the check against
 * an independent model of them; the file must not change under them. A
 * file that is empty or holds a NUL byte, which GLib loads but which only a
 * lost write leaves, must not load.
 * Every write must leave a file that GLib loads, holding exactly the values
 * before the operation with the operation's own change, and no temporary
 * file beside it; a refused write must leave the file as it was.
 *
 * The catalogue lives in a directory of the target's own, set through the
 * library's test seam, with a semaphore whose name is unlinked as soon as it
 * is open; the directory is removed at exit. */
#include <fcntl.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <semaphore.h>
#include <stdint.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/paths.h"
#include "harness/fuzz_support.h"
#include "recordedtour/catalogue.h"

namespace {

/* ---- The sandbox ---- */

std::string root, etc_dir, catalogue;

void remove_sandbox() {
  if (root.empty())
    return;
  GDir *dir = g_dir_open(etc_dir.c_str(), 0, nullptr);
  if (dir != nullptr) {
    for (const char *name; (name = g_dir_read_name(dir)) != nullptr;)
      g_unlink((etc_dir + "/" + name).c_str());
    g_dir_close(dir);
  }
  g_rmdir(etc_dir.c_str());
  g_rmdir((root + "/etc").c_str());
  g_rmdir((root + "/tmp").c_str());
  g_rmdir(root.c_str());
}

void make_sandbox() {
  char *dir = g_dir_make_tmp("tourfuzz-XXXXXX", nullptr);
  FUZZ_CHECK(dir != nullptr);
  root = dir;
  g_free(dir);
  etc_dir = root + "/etc/recordedtour";
  catalogue = etc_dir + "/recordedtour.conf";
  FUZZ_CHECK(g_mkdir_with_parents(etc_dir.c_str(), 0700) == 0);
  FUZZ_CHECK(g_mkdir_with_parents((root + "/tmp").c_str(), 0700) == 0);
  const std::string sem = "tourfuzz." + std::to_string(getpid());
  tour_paths_override(etc_dir.c_str(), (root + "/tmp").c_str(), sem.c_str());
  tour_key_file_init();
  /* The handle stays usable; nothing is left behind in /dev/shm. */
  sem_unlink(sem.c_str());
  atexit(remove_sandbox);
}

std::string file_contents() {
  char *text = nullptr;
  gsize length = 0;
  if (!g_file_get_contents(catalogue.c_str(), &text, &length, nullptr))
    return "<missing>";
  std::string out(text, length);
  g_free(text);
  return out;
}

/* The files of the catalogue's directory, the catalogue lock's file left
 * out. */
int files_in_etc() {
  int n = 0;
  GDir *dir = g_dir_open(etc_dir.c_str(), 0, nullptr);
  FUZZ_CHECK(dir != nullptr);
  while (const char *name = g_dir_read_name(dir))
    n += strcmp(name, TOUR_LOCK_FILE_NAME) != 0;
  g_dir_close(dir);
  return n;
}

/* ---- GLib's view of the file ---- */

using Snapshot = std::map<std::pair<std::string, std::string>, std::string>;

std::string group_of(gint32 slot) { return "recordedtour" + std::to_string(slot); }

/* Every raw value of the file, or false if GLib does not load it. */
bool snapshot(Snapshot *out) {
  GKeyFile *kf = g_key_file_new();
  if (!g_key_file_load_from_file(kf, catalogue.c_str(), G_KEY_FILE_KEEP_COMMENTS, nullptr)) {
    g_key_file_free(kf);
    return false;
  }
  out->clear();
  gchar **groups = g_key_file_get_groups(kf, nullptr);
  for (gchar **g = groups; *g != nullptr; g++) {
    gchar **keys = g_key_file_get_keys(kf, *g, nullptr, nullptr);
    for (gchar **k = keys; keys != nullptr && *k != nullptr; k++) {
      gchar *v = g_key_file_get_value(kf, *g, *k, nullptr);
      (*out)[{*g, *k}] = v ? v : "";
      g_free(v);
    }
    g_strfreev(keys);
  }
  g_strfreev(groups);
  g_key_file_free(kf);
  return true;
}

/* ---- An independent reading of stored values ---- */

bool is_space(char c) { return c != '\0' && strchr(" \t\n\v\f\r", c) != nullptr; }

/* sscanf's "%d" on a value, refused outside the range of int32. */
bool scan_int(const std::string &text, gint32 *out) {
  size_t i = 0;
  while (i < text.size() && is_space(text[i]))
    i++;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+'))
    negative = text[i++] == '-';
  if (i >= text.size() || !g_ascii_isdigit(text[i]))
    return false;
  gint64 value = 0;
  for (; i < text.size() && g_ascii_isdigit(text[i]); i++) {
    value = value * 10 + (text[i] - '0');
    if (value > (gint64)G_MAXINT32 + 1)
      return false;
  }
  if (negative)
    value = -value;
  if (value > G_MAXINT32 || value < G_MININT32)
    return false;
  *out = (gint32)value;
  return true;
}

/* sscanf's "%s": the first word, or false if there is none. */
bool scan_word(const std::string &text, std::string *word) {
  size_t i = 0;
  while (i < text.size() && is_space(text[i]))
    i++;
  size_t j = i;
  while (j < text.size() && !is_space(text[j]))
    j++;
  if (j == i)
    return false;
  *word = text.substr(i, j - i);
  return true;
}

bool continuation(char c) { return ((unsigned char)c & 0xC0) == 0x80; }

/* A field of size bytes holds word, cut if it does not fit: terminated
 * within the field, a prefix of the word, and cut only at the field's end
 * or at most three bytes before it so as not to split a UTF-8 sequence. */
void check_word(const char *field, size_t size, const std::string &word) {
  const char *nul = static_cast<const char *>(memchr(field, '\0', size));
  FUZZ_CHECK(nul != nullptr);
  const size_t len = (size_t)(nul - field);
  FUZZ_CHECK(word.compare(0, len, field, len) == 0);
  if (word.size() <= size - 1) {
    FUZZ_CHECK(len == word.size());
    return;
  }
  FUZZ_CHECK(len + 3 >= size - 1 && len <= size - 1);
  for (size_t j = len + 1; j <= size - 1; j++)
    FUZZ_CHECK(continuation(word[j]));
  if (len + 3 > size - 1)
    FUZZ_CHECK(!continuation(word[len]));
}

const char *const KEYS[] = {"id", "name", "status", "camera", "loopdelay"};

/* What a read of the slot must give, from the values GLib loaded. */
struct ExpectedSlot {
  gint32 result = 0;
  bool in_table = false; /* read without failure, with an id other than -1 */
  bool has[5] = {};      /* key present and scanned */
  gint32 id = 0, camera = 0, loopdelay = 0;
  std::string name, status;
};

const std::string *value_of(const Snapshot &s, gint32 slot, const char *key) {
  auto it = s.find({group_of(slot), key});
  return it == s.end() ? nullptr : &it->second;
}

ExpectedSlot expect_slot(const Snapshot &s, gint32 slot) {
  ExpectedSlot e;
  gint32 *ints[] = {&e.id, nullptr, nullptr, &e.camera, &e.loopdelay};
  std::string *words[] = {nullptr, &e.name, &e.status, nullptr, nullptr};
  for (int k = 0; k < 5; k++) {
    const std::string *v = value_of(s, slot, KEYS[k]);
    if (v == nullptr)
      continue;
    e.has[k] = ints[k] ? scan_int(*v, ints[k]) : scan_word(*v, words[k]);
    if (!e.has[k])
      e.result = -1;
  }
  /* The table starts every id at -1, so a slot without an id stays out. */
  e.in_table = e.result == 0 && e.has[0] && e.id != -1;
  return e;
}

RecordedTourInfo sentinel_info() {
  RecordedTourInfo info;
  memset(&info, 0x5A, sizeof info);
  return info;
}

void check_info(const RecordedTourInfo &got, const ExpectedSlot &e) {
  const RecordedTourInfo before = sentinel_info();
  FUZZ_CHECK(got.id == (e.has[0] ? e.id : before.id));
  FUZZ_CHECK(got.camera == (e.has[3] ? e.camera : before.camera));
  FUZZ_CHECK(got.loopdelay == (e.has[4] ? e.loopdelay : before.loopdelay));
  if (e.has[1])
    check_word(got.name, sizeof got.name, e.name);
  else
    FUZZ_CHECK(memcmp(got.name, before.name, sizeof got.name) == 0);
  if (e.has[2])
    check_word(got.status, sizeof got.status, e.status);
  else
    FUZZ_CHECK(memcmp(got.status, before.status, sizeof got.status) == 0);
}

/* ---- The reads and searches ---- */

const gint32 ODD_SLOTS[] = {-1, 10, 12, G_MININT32, G_MAXINT32};

void check_reads(const Snapshot &s, gint32 extra_slot) {
  std::vector<gint32> slots;
  for (gint32 slot = 0; slot < CATALOGUE_SLOTS; slot++)
    slots.push_back(slot);
  slots.insert(slots.end(), std::begin(ODD_SLOTS), std::end(ODD_SLOTS));
  slots.push_back(extra_slot);

  for (gint32 slot : slots) {
    const ExpectedSlot e = expect_slot(s, slot);
    RecordedTourInfo info = sentinel_info();
    FUZZ_CHECK(tour_key_file_recorded_tour_fetch_recorded_tour(slot, &info) == e.result);
    check_info(info, e);

    for (gint32 code = -1; code <= 6; code++) {
      RecordedTourParam param;
      memset(&param, 0x5A, sizeof param);
      param.code = code;
      param.slot = slot;
      const gint32 r = tour_key_file_recorded_tour_get_param(&param);
      const int k = code == 0 ? 1 : code == 1 ? 2 : code >= 3 && code <= 5 ? (code == 3 ? 0 : code - 1) : -1;
      if (k < 0) {
        FUZZ_CHECK(r == -1);
        FUZZ_CHECK(param.int_value == 0x5A5A5A5A && (unsigned char)param.str_value[0] == 0x5A);
        continue;
      }
      FUZZ_CHECK(r == (e.has[k] ? 0 : -1));
      if (!e.has[k])
        continue;
      if (code <= 1)
        check_word(param.str_value, sizeof param.str_value, code == 0 ? e.name : e.status);
      else
        FUZZ_CHECK(param.int_value == (k == 0 ? e.id : k == 3 ? e.camera : e.loopdelay));
    }
  }

  /* Fetch all over more than the ten slots, into an exactly sized array. */
  const gint32 count = CATALOGUE_SLOTS + 2;
  std::vector<RecordedTourInfo> all(count, sentinel_info());
  FUZZ_CHECK(tour_key_file_recorded_tour_fetch_all_recorded_tours(all.data(), count) == 0);
  for (gint32 slot = 0; slot < count; slot++) {
    const ExpectedSlot e = expect_slot(s, slot);
    if (e.result != 0) {
      FUZZ_CHECK(all[slot].id == -1);
    } else {
      check_info(all[slot], e);
    }
  }
  RecordedTourInfo untouched = sentinel_info();
  FUZZ_CHECK(tour_key_file_recorded_tour_fetch_all_recorded_tours(&untouched, 0) == 0);
  FUZZ_CHECK(tour_key_file_recorded_tour_fetch_all_recorded_tours(&untouched, -1) == 0);
  const RecordedTourInfo fresh = sentinel_info();
  FUZZ_CHECK(memcmp(&untouched, &fresh, sizeof fresh) == 0);

  /* The searches, against the slot table worked out here. */
  std::vector<gint32> table(CATALOGUE_SLOTS, -1);
  for (gint32 slot = 0; slot < CATALOGUE_SLOTS; slot++) {
    const ExpectedSlot e = expect_slot(s, slot);
    if (e.in_table)
      table[slot] = e.id;
  }
  auto carriers = [&](gint32 id) {
    std::vector<gint32> out;
    for (gint32 slot = 0; slot < CATALOGUE_SLOTS; slot++)
      if (table[slot] == id)
        out.push_back(slot);
    return out;
  };

  gint32 lowest = -1;
  for (gint32 c = 0; c < CATALOGUE_SLOTS && lowest < 0; c++)
    if (carriers(c).empty())
      lowest = c;
  FUZZ_CHECK(tour_key_file_recorded_tour_get_free_recorded_tour() == lowest);

  std::vector<gint32> ids = {-1, G_MININT32, G_MAXINT32, extra_slot};
  for (gint32 id = 0; id <= CATALOGUE_SLOTS; id++)
    ids.push_back(id);
  ids.insert(ids.end(), table.begin(), table.end());
  for (gint32 id : ids) {
    const std::vector<gint32> c = carriers(id);
    FUZZ_CHECK(tour_key_file_recorded_tour_check_free_recorded_tour(id) == (c.empty() ? 0 : -1));
    gint32 slot_out = -77;
    const gint32 r = tour_key_file_recorded_tour_find_recorded_tour_id_by_tour(id, &slot_out);
    FUZZ_CHECK(r == (c.size() == 1 ? 0 : -1));
    FUZZ_CHECK(slot_out == (c.empty() ? -77 : c[0]));
  }

  std::vector<gint32> in_use;
  for (gint32 slot = 0; slot < CATALOGUE_SLOTS; slot++)
    if (table[slot] != -1)
      in_use.push_back(slot);
  gint32 sentinel = 0;
  gint32 *listed = &sentinel;
  const gint32 n = tour_key_file_recorded_tour_get_recorded_tours(&listed);
  FUZZ_CHECK(n == (gint32)in_use.size());
  if (n == 0) {
    FUZZ_CHECK(listed == &sentinel);
  } else {
    FUZZ_CHECK(memcmp(listed, in_use.data(), sizeof(gint32) * (size_t)n) == 0);
    g_free(listed);
  }
}

/* ---- The slot states and the check ---- */

const gint32 KEY_CODES[] = {RECORDED_TOUR_PARAM_ID, RECORDED_TOUR_PARAM_NAME,
                            RECORDED_TOUR_PARAM_STATUS, RECORDED_TOUR_PARAM_CAMERA,
                            RECORDED_TOUR_PARAM_LOOPDELAY};
/* The order of the key table: name, status, id, camera, loopdelay. */
const int TABLE_ORDER[] = {1, 2, 0, 3, 4};

bool is_set(const std::string &value) {
  for (char c : value)
    if (!is_space(c) && c != '\0')
      return true;
  return false;
}

struct ExpectedState {
  gint32 state;
  guint32 present = 0, set = 0, readable = 0;
};

ExpectedState expect_state(const Snapshot &s, gint32 slot) {
  ExpectedState e{};
  const ExpectedSlot read = expect_slot(s, slot);
  const guint32 id_bit = RECORDEDTOUR_KEY_BIT(RECORDED_TOUR_PARAM_ID);
  for (int k = 0; k < 5; k++) {
    const std::string *v = value_of(s, slot, KEYS[k]);
    if (v == nullptr)
      continue;
    const guint32 bit = RECORDEDTOUR_KEY_BIT(KEY_CODES[k]);
    e.present |= bit;
    if (!is_set(*v))
      continue;
    e.set |= bit;
    if (read.has[k])
      e.readable |= bit;
  }
  if (e.present == 0)
    e.state = RECORDEDTOUR_SLOT_MISSING;
  else if (read.in_table)
    e.state = RECORDEDTOUR_SLOT_IN_USE;
  else if (e.set == 0)
    e.state = (e.present & id_bit) ? RECORDEDTOUR_SLOT_FREE : RECORDEDTOUR_SLOT_MISSING;
  else
    e.state = RECORDEDTOUR_SLOT_HALF_FILLED;
  return e;
}

bool any_value_of(const Snapshot &s, gint32 slot) {
  for (const auto &entry : s)
    if (entry.first.first == group_of(slot))
      return true;
  return false;
}

std::string describe(gint32 kind, gint32 slot, gint32 code, gint32 other, const char *text) {
  return std::to_string(kind) + "/" + std::to_string(slot) + "/" + std::to_string(code) + "/" +
         std::to_string(other) + "/" + (text ? text : "(null)");
}

void check_states(const Snapshot &s) {
  RecordedTourSlot slots[CATALOGUE_SLOTS];
  FUZZ_CHECK(recordedtour_catalogue_read_slots(slots, CATALOGUE_SLOTS) == RECORDED_TOUR_OK);
  for (gint32 slot = 0; slot < CATALOGUE_SLOTS; slot++) {
    const ExpectedState e = expect_state(s, slot);
    const ExpectedSlot read = expect_slot(s, slot);
    const RecordedTourSlot &got = slots[slot];
    FUZZ_CHECK(got.state == e.state && got.present == e.present && got.set == e.set &&
               got.readable == e.readable);
    FUZZ_CHECK(got.info.id == (read.has[0] ? read.id : -1));
    FUZZ_CHECK(got.info.camera == (read.has[3] ? read.camera : 0));
    FUZZ_CHECK(got.info.loopdelay == (read.has[4] ? read.loopdelay : 0));
    if (read.has[1])
      check_word(got.info.name, sizeof got.info.name, read.name);
    else
      FUZZ_CHECK(got.info.name[0] == '\0');
  }

  RecordedTourSlot checked[CATALOGUE_SLOTS];
  RecordedTourFinding *findings = nullptr;
  gint32 count = -1;
  FUZZ_CHECK(recordedtour_catalogue_check(checked, &findings, &count) == RECORDED_TOUR_OK);
  FUZZ_CHECK(memcmp(checked, slots, sizeof slots) == 0);
  FUZZ_CHECK((findings == nullptr) == (count == 0));
  /* The findings of each slot, in order, then the groups that are none. */
  std::vector<std::vector<std::string>> per_slot(CATALOGUE_SLOTS);
  gint32 i = 0;
  for (; i < count && findings[i].kind != RECORDEDTOUR_FINDING_EXTRA_GROUP; i++) {
    const RecordedTourFinding &f = findings[i];
    FUZZ_CHECK(f.slot >= 0 && f.slot < CATALOGUE_SLOTS);
    FUZZ_CHECK(i == 0 || findings[i - 1].slot <= f.slot);
    per_slot[f.slot].push_back(describe(f.kind, f.slot, f.code, f.other_slot, f.text));
  }
  for (; i < count; i++) {
    FUZZ_CHECK(findings[i].kind == RECORDEDTOUR_FINDING_EXTRA_GROUP && findings[i].slot == -1);
    FUZZ_CHECK(findings[i].text != nullptr);
    for (gint32 slot = 0; slot < CATALOGUE_SLOTS; slot++)
      FUZZ_CHECK(group_of(slot) != findings[i].text);
  }
  for (gint32 slot = 0; slot < CATALOGUE_SLOTS; slot++) {
    const ExpectedState e = expect_state(s, slot);
    std::vector<std::string> want;
    if (!any_value_of(s, slot)) {
      /* No key GLib gives back: no group, or a group without keys. */
      std::vector<std::string> five;
      for (int k : TABLE_ORDER)
        five.push_back(describe(RECORDEDTOUR_FINDING_KEY_MISSING, slot, KEY_CODES[k], -1, nullptr));
      const bool no_group = per_slot[slot] == std::vector<std::string>{describe(
                                                   RECORDEDTOUR_FINDING_GROUP_MISSING, slot,
                                                   -1, -1, nullptr)};
      FUZZ_CHECK(no_group || per_slot[slot] == five);
      continue;
    }
    for (int k : TABLE_ORDER)
      if (!(e.present & RECORDEDTOUR_KEY_BIT(KEY_CODES[k])))
        want.push_back(describe(RECORDEDTOUR_FINDING_KEY_MISSING, slot, KEY_CODES[k], -1, nullptr));
    if (e.state == RECORDEDTOUR_SLOT_HALF_FILLED)
      want.push_back(describe(RECORDEDTOUR_FINDING_HALF_FILLED, slot, -1, -1, nullptr));
    for (int k : TABLE_ORDER) {
      const guint32 bit = RECORDEDTOUR_KEY_BIT(KEY_CODES[k]);
      if ((e.set & bit) && !(e.readable & bit))
        want.push_back(describe(RECORDEDTOUR_FINDING_VALUE_UNREADABLE, slot, KEY_CODES[k], -1,
                                value_of(s, slot, KEYS[k])->c_str()));
    }
    if (e.state == RECORDEDTOUR_SLOT_IN_USE) {
      const gint32 id = expect_slot(s, slot).id;
      for (gint32 other = slot + 1; other < CATALOGUE_SLOTS; other++)
        if (expect_state(s, other).state == RECORDEDTOUR_SLOT_IN_USE && expect_slot(s, other).id == id)
          want.push_back(describe(RECORDEDTOUR_FINDING_SHARED_ID, slot, -1, other, nullptr));
      std::string word;
      const std::string *status = value_of(s, slot, "status");
      if (status != nullptr && scan_word(*status, &word) && word != "stopped" &&
          word != "playing" && word != "recording")
        want.push_back(describe(RECORDEDTOUR_FINDING_UNKNOWN_STATUS, slot,
                                RECORDED_TOUR_PARAM_STATUS, -1, word.c_str()));
    }
    FUZZ_CHECK(per_slot[slot] == want);
  }
  recordedtour_catalogue_findings_free(findings, count);
}

/* Every read gives its load-failure result and touches nothing. */
void check_reads_unloadable() {
  RecordedTourInfo info = sentinel_info();
  const RecordedTourInfo fresh = sentinel_info();
  FUZZ_CHECK(tour_key_file_recorded_tour_fetch_recorded_tour(0, &info) == -1);
  FUZZ_CHECK(tour_key_file_recorded_tour_fetch_all_recorded_tours(&info, 1) == -1);
  FUZZ_CHECK(memcmp(&info, &fresh, sizeof info) == 0);
  RecordedTourParam param = {RECORDED_TOUR_PARAM_ID, 0x5A, {}, 0};
  FUZZ_CHECK(tour_key_file_recorded_tour_get_param(&param) == -1);
  FUZZ_CHECK(param.int_value == 0x5A);
  FUZZ_CHECK(tour_key_file_recorded_tour_get_free_recorded_tour() == -1);
  FUZZ_CHECK(tour_key_file_recorded_tour_check_free_recorded_tour(0) == -1);
  gint32 slot = -77;
  FUZZ_CHECK(tour_key_file_recorded_tour_find_recorded_tour_id_by_tour(0, &slot) == -1);
  FUZZ_CHECK(slot == -77);
  gint32 *listed = nullptr;
  FUZZ_CHECK(tour_key_file_recorded_tour_get_recorded_tours(&listed) == 0);
  FUZZ_CHECK(listed == nullptr);
  RecordedTourSlot slots[1];
  memset(slots, 0x5A, sizeof slots);
  FUZZ_CHECK(recordedtour_catalogue_read_slots(slots, 1) == RECORDED_TOUR_ERROR_NOT_LOADED);
  FUZZ_CHECK(((unsigned char *)slots)[0] == 0x5A);
  RecordedTourFinding *findings = nullptr;
  gint32 count = -1;
  FUZZ_CHECK(recordedtour_catalogue_check(nullptr, &findings, &count) ==
             RECORDED_TOUR_ERROR_NOT_LOADED);
  FUZZ_CHECK(findings == nullptr && count == 0);
}

/* ---- The writes ---- */

const char *key_of_code(gint32 code) {
  switch (code) {
  case 0: return "name";
  case 1: return "status";
  case 3: return "id";
  case 4: return "camera";
  case 5: return "loopdelay";
  default: return nullptr;
  }
}

/* A value as GLib reads it back from a "key=value" line: it drops some
 * leading white space, which the reads of the first word skip anyway. */
std::string as_read_back(const std::string &value) {
  GKeyFile *kf = g_key_file_new();
  const std::string line = "[g]\nk=" + value + "\n";
  FUZZ_CHECK(g_key_file_load_from_data(kf, line.data(), line.size(), G_KEY_FILE_NONE, nullptr));
  gchar *raw = g_key_file_get_value(kf, "g", "k", nullptr);
  FUZZ_CHECK(raw != nullptr);
  std::string out(raw);
  g_free(raw);
  g_key_file_free(kf);
  return out;
}

/* The same keys with the same values, except that each rewrite of the file
 * may have taken a carriage return off the end of a value it had loaded:
 * GLib writes the value back as it is, and its reader then takes that
 * carriage return for part of the line end (from a line that ended in two
 * of them; one before a NUL byte did too, but such a file no longer loads),
 * and may have taken off more than one. */
bool same_values(const Snapshot &after, const Snapshot &expected) {
  if (after.size() != expected.size())
    return false;
  for (const auto &[where, value] : expected) {
    auto it = after.find(where);
    if (it == after.end() || value.compare(0, it->second.size(), it->second) != 0 ||
        value.find_first_not_of('\r', it->second.size()) != std::string::npos)
      return false;
  }
  return true;
}

/* After a write the file loads and holds before + change; after a refusal
 * it is byte for byte what it was. */
void check_written(gint32 result, const std::string &file_before,
                   const Snapshot *after_expected) {
  FUZZ_CHECK(files_in_etc() == 1);
  if (after_expected == nullptr) {
    FUZZ_CHECK(result == -1);
    FUZZ_CHECK(file_contents() == file_before);
    return;
  }
  FUZZ_CHECK(result == 0);
  Snapshot after;
  FUZZ_CHECK(snapshot(&after));
  if (!same_values(after, *after_expected)) {
    for (const auto &[where, value] : after)
      if (!after_expected->count(where) || after_expected->at(where) != value)
        fprintf(stderr, "file holds [%s] %s: %s\n", where.first.c_str(), where.second.c_str(),
                g_strescape(value.c_str(), nullptr));
    for (const auto &[where, value] : *after_expected)
      if (!after.count(where) || after.at(where) != value)
        fprintf(stderr, "expected [%s] %s: %s\n", where.first.c_str(), where.second.c_str(),
                g_strescape(value.c_str(), nullptr));
    char *escaped = g_strescape(file_contents().c_str(), nullptr);
    fprintf(stderr, "file: %s\n", escaped);
    g_free(escaped);
  }
  FUZZ_CHECK(same_values(after, *after_expected));
}

void run_script(tour_fuzz::Input &script, Snapshot &s) {
  while (script.left() > 0) {
    const std::string file_before = file_contents();
    Snapshot expected = s;
    bool changes = false;
    gint32 result = 0;
    switch (script.take<uint8_t>() % 4) {
    case 0: {
      RecordedTourParam param;
      memset(&param, 0, sizeof param);
      param.code = script.take<int8_t>();
      param.slot = script.take<int8_t>();
      const char *key = key_of_code(param.code);
      std::string value;
      bool refused = key == nullptr;
      if (param.code == 0 || param.code == 1) {
        const uint8_t length = script.take<uint8_t>();
        if (length >= 0xF0) {
          memset(param.str_value, 'w', sizeof param.str_value);
          const std::string text = script.bytes(sizeof param.str_value);
          memcpy(param.str_value, text.data(), text.size());
          refused |= memchr(param.str_value, '\0', sizeof param.str_value) == nullptr;
        } else {
          const std::string text = script.bytes(length);
          memcpy(param.str_value, text.data(), text.size());
        }
        value.assign(param.str_value, strnlen(param.str_value, sizeof param.str_value));
        /* A line break would let the value spill into further lines. */
        refused |= value.find_first_of("\r\n") != std::string::npos;
      } else {
        param.int_value = script.take<gint32>();
        value = std::to_string(param.int_value);
      }
      result = tour_key_file_recorded_tour_set_param(&param);
      if (!refused) {
        expected[{group_of(param.slot), key}] = as_read_back(value);
        changes = true;
      }
      check_written(result, file_before, changes ? &expected : nullptr);
      if (changes) {
        /* Read back through the library. */
        RecordedTourParam back;
        memset(&back, 0, sizeof back);
        back.code = param.code;
        back.slot = param.slot;
        const gint32 r = tour_key_file_recorded_tour_get_param(&back);
        if (param.code <= 1) {
          std::string word;
          const bool has_word = scan_word(value, &word);
          FUZZ_CHECK(r == (has_word ? 0 : -1));
          if (has_word)
            check_word(back.str_value, sizeof back.str_value, word);
        } else {
          FUZZ_CHECK(r == 0 && back.int_value == param.int_value);
        }
      }
      break;
    }
    case 1: {
      const gint32 requested = script.take<int8_t>();
      const gint32 mode = script.take<uint8_t>() % 2 ? -1 : 0;
      gint32 free_slot = -1;
      for (gint32 slot = 0; slot < CATALOGUE_SLOTS && free_slot < 0; slot++) {
        const std::string *id = value_of(s, slot, "id");
        if (id != nullptr && id->empty())
          free_slot = slot;
      }
      std::vector<gint32> table(CATALOGUE_SLOTS, -1);
      for (gint32 slot = 0; slot < CATALOGUE_SLOTS; slot++) {
        const ExpectedSlot e = expect_slot(s, slot);
        if (e.in_table)
          table[slot] = e.id;
      }
      auto carried = [&](gint32 id) {
        return std::find(table.begin(), table.end(), id) != table.end();
      };
      gint32 id = requested;
      bool creates = free_slot >= 0;
      if (creates && mode == -1) {
        creates = !carried(requested);
      } else if (creates) {
        id = -1;
        for (gint32 c = 0; c < CATALOGUE_SLOTS && id < 0; c++)
          if (!carried(c))
            id = c;
        creates = id >= 0;
      }
      gint32 slot_io = requested;
      result = tour_key_file_recorded_tour_create_recorded_tour(&slot_io, mode);
      FUZZ_CHECK(slot_io == free_slot);
      if (creates) {
        expected[{group_of(free_slot), "id"}] = std::to_string(id);
        expected[{group_of(free_slot), "loopdelay"}] = "60";
      }
      check_written(result, file_before, creates ? &expected : nullptr);
      changes = creates;
      break;
    }
    case 2: {
      const gint32 slot = script.take<int8_t>();
      for (auto &entry : expected)
        if (entry.first.first == group_of(slot)) {
          entry.second.clear();
          changes = true;
        }
      result = tour_key_file_recorded_tour_delete_recorded_tour(slot);
      check_written(result, file_before, changes ? &expected : nullptr);
      break;
    }
    case 3: {
      const gint32 requested = script.take<int8_t>();
      const std::string name = script.bytes(script.take<uint8_t>()).c_str();
      static const char *const words[] = {"stopped", "playing", "recording", "flying"};
      const char *status = words[std::min<int>(script.take<uint8_t>(), 3)];
      const gint32 camera = script.take<gint32>(), loopdelay = script.take<gint32>();
      gint32 want = RECORDED_TOUR_OK;
      gint32 free_slot = -1, id = requested;
      if (requested < -1 || name.empty() || name.size() > 255 || !is_set(name) ||
          name.find_first_of("\r\n") != std::string::npos || status == words[3]) {
        want = RECORDED_TOUR_ERROR_INVALID_VALUE;
      } else {
        std::vector<gint32> carried;
        for (gint32 slot = 0; slot < CATALOGUE_SLOTS; slot++) {
          const std::string *v = value_of(s, slot, "id");
          gint32 n;
          if (v != nullptr && v->empty() && free_slot < 0)
            free_slot = slot;
          if (v != nullptr && scan_int(*v, &n))
            carried.push_back(n);
        }
        auto is_carried = [&](gint32 n) {
          return std::find(carried.begin(), carried.end(), n) != carried.end();
        };
        if (free_slot < 0) {
          want = RECORDED_TOUR_ERROR_NO_FREE_SLOT;
        } else if (requested == -1) {
          id = -1;
          for (gint32 c = 0; c < CATALOGUE_SLOTS && id < 0; c++)
            if (!is_carried(c))
              id = c;
          if (id < 0)
            want = RECORDED_TOUR_ERROR_NO_FREE_ID;
        } else if (is_carried(requested)) {
          want = RECORDED_TOUR_ERROR_ID_TAKEN;
        }
      }
      gint32 slot_out = -77, id_out = -77;
      result = recordedtour_catalogue_create_tour(requested, name.c_str(), status, camera,
                                                  loopdelay, &slot_out, &id_out);
      FUZZ_CHECK(result == want);
      changes = want == RECORDED_TOUR_OK;
      FUZZ_CHECK(slot_out == (changes ? free_slot : -77) && id_out == (changes ? id : -77));
      if (changes) {
        const std::string group = group_of(free_slot);
        expected[{group, "name"}] = as_read_back(name);
        expected[{group, "status"}] = status;
        expected[{group, "id"}] = std::to_string(id);
        expected[{group, "camera"}] = std::to_string(camera);
        expected[{group, "loopdelay"}] = std::to_string(loopdelay);
      }
      check_written(changes ? 0 : -1, file_before, changes ? &expected : nullptr);
      break;
    }
    }
    if (changes)
      s = expected;
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static bool ready = [] {
    make_sandbox();
    return true;
  }();
  (void)ready;

  tour_fuzz::Input in{data, data + size};
  const uint8_t script_length = in.take<uint8_t>();
  tour_fuzz::Input script{in.p, in.p + (script_length < in.left() ? script_length : in.left())};
  in.p = script.end;
  const gint32 extra_slot = tour_fuzz::Input{script}.take<int8_t>();
  const std::string contents = in.bytes(in.left());

  FUZZ_CHECK(g_file_set_contents(catalogue.c_str(), contents.data(), (gssize)contents.size(),
                                 nullptr));
  tour_fuzz::reset_log();

  Snapshot s;
  const bool written_whole = !contents.empty() && contents.find('\0') == std::string::npos;
  const bool loads = written_whole && snapshot(&s);
  FUZZ_CHECK(tour_key_file_valid() == (loads ? TRUE : FALSE));
  if (!loads) {
    FUZZ_CHECK(tour_fuzz::logged_lines() == 1);
    FUZZ_CHECK(tour_fuzz::last_logged().rfind("Failed to open key file", 0) == 0);
    check_reads_unloadable();
    RecordedTourParam param = {RECORDED_TOUR_PARAM_LOOPDELAY, 5, {}, 0};
    FUZZ_CHECK(tour_key_file_recorded_tour_set_param(&param) == -1);
    gint32 slot_io = 0;
    FUZZ_CHECK(tour_key_file_recorded_tour_create_recorded_tour(&slot_io, 0) == -1);
    FUZZ_CHECK(tour_key_file_recorded_tour_delete_recorded_tour(0) == -1);
    FUZZ_CHECK(file_contents() == contents);
    return 0;
  }

  check_reads(s, extra_slot);
  check_states(s);
  FUZZ_CHECK(file_contents() == contents);
  FUZZ_CHECK(tour_fuzz::logged_lines() == 0);

  run_script(script, s);
  FUZZ_CHECK(tour_fuzz::logged_lines() == 0);
  return 0;
}
