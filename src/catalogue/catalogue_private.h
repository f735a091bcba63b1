/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* Private header of the catalogue: the cached key file and its reads and
 * writes, the slot reads, the scanners of stored values, and the locking
 * frame that every exported operation runs in. Nothing here is exported. */
#pragma once

#include <glib.h>

#include "base/status.h"
#include "catalogue/schema.h"
#include "recordedtour/catalogue.h"

/* ---- The cached catalogue (key_file.cpp). The callers hold the frame. ---- */

/* The text of value as "%d" prints it, written backwards from end, which
 * receives the terminating NUL; gives the text's first character. Room for
 * sizeof "-2147483648" bytes up to and including end is enough. */
char *tour_format_int(gint32 value, char *end);

/* The decimal text of a value, as "%d" prints it. */
class TourIntText {
public:
  explicit TourIntText(gint32 value) : start_(tour_format_int(value, text_ + sizeof text_ - 1)) {}
  const char *c_str() const { return start_; }

private:
  char text_[sizeof "-2147483648"];
  const char *start_;
};

/* The name of a slot's group, "recordedtour" and the slot's number as "%d"
 * prints it; it always fits. */
class TourGroupName {
public:
  explicit TourGroupName(gint32 slot);
  const char *c_str() const { return text_; }

private:
  char text_[sizeof "recordedtour-2147483648"];
};

/* Replaces the cached catalogue by a fresh load of the file. On failure,
 * RECORDED_TOUR_ERROR_NOT_LOADED (with the error number of the open or read
 * that failed, where one did): it logs why and leaves an empty key file
 * cached. */
tour::Status tour_key_file_load(void);
/* The cached catalogue in *key_file, loaded first if there is none yet; the
 * load's failure if it fails. */
tour::Status tour_key_file_get(GKeyFile **key_file);
/* The raw value of key in the slot's group, newly allocated; NULL when the
 * group or the key is missing. */
char *tour_key_file_get_value(gint32 slot, const char *key);
/* Sets key in the slot's group to value in the cached catalogue only.
 * RECORDED_TOUR_ERROR_INVALID_VALUE, with nothing set and nothing logged, for
 * a value holding a line break. */
tour::Status tour_key_file_put_value(gint32 slot, const char *key, const char *value);
/* Replaces the catalogue file by one holding data[0, length) (a new file
 * renamed onto it, see replace_file.h). RECORDED_TOUR_ERROR_WRITE_FAILED,
 * with the error number of the step that failed, when it could not be
 * written, which is logged. */
tour::Status tour_key_file_write(const char *data, gsize length);
/* Replaces the cached catalogue by the key file that text holds, without
 * touching the file. RECORDED_TOUR_ERROR_FAILED, not logged, if text is no
 * key file. */
tour::Status tour_key_file_parse(const char *text, gsize length);
/* Whether the last tour_key_file_load failed because none of the file's
 * contents survived: it is empty, or holds NUL bytes only, as a power cut
 * during its first write leaves it. */
bool tour_key_file_lost_whole(void);
/* Writes the whole cached catalogue to the file at once with
 * tour_key_file_write, when the frame may write (tour_catalogue_may_write);
 * either's failure, logged. */
tour::Status tour_key_file_save(void);
/* Sets one value and saves: tour_key_file_put_value, then
 * tour_key_file_save; the first failure. */
tour::Status tour_key_file_set_value(gint32 slot, const char *key, const char *value);
/* In a forked child, from its atfork handler: forgets the parent's working
 * copy without calling into GLib; the child's first load frees it. */
void tour_key_file_forget_in_child(void);

/* ---- Slot reads (slot_read.cpp). ---- */

/* Reads the present keys of the slot into *info; absent keys leave their
 * fields alone. Whether every present value scanned (after one that does
 * not, the later fields are still filled). */
bool tour_key_file_read_recorded_tour(gint32 slot, RecordedTourInfo *info);
/* Reads slots 0 to count - 1 into infos[]; a slot of which a value does not
 * scan gets id -1. */
void tour_key_file_read_recorded_tours(RecordedTourInfo *infos, gint32 count);
/* The recording id of the slot when it is in use (every present value
 * scans, and the id is present), else -1. Stops at the first value that does
 * not scan: the slot is out of use whatever follows. *free is set to whether
 * the slot's "id" key exists and is empty. */
gint32 tour_key_file_read_in_use_id(gint32 slot, bool *free);
/* Reads the slot as recordedtour_catalogue_read_slots() describes it: its
 * state, the masks of the keys present, set and readable, and the values
 * that read. */
void tour_key_file_read_slot_state(gint32 slot, RecordedTourSlot *out);

/* ---- Scanners with the meaning of sscanf's "%d" and "%s" (scan.cpp). ---- */

/* Leading white space, an optional sign and decimal digits; what follows the
 * digits is ignored. Gives false, *out untouched, without digits or outside the
 * range of gint32. */
bool tour_scan_int(const char *text, gint32 *out);
/* The first white-space-delimited word, NUL-terminated in out[size]. A longer
 * word is cut to size - 1 bytes, backing off so that no UTF-8 sequence is
 * split. Gives false, out untouched, when there is no word. */
bool tour_scan_word(const char *text, char *out, gsize size);
/* TRUE when the value holds more than white space: a key with such a value
 * is set; an empty one, or one of white space only, is not. */
bool tour_value_is_set(const char *text);

/* ---- The slot table and its searches (slot_table.cpp). ---- */

/* The recording id of each of the ten slots, -1 for a slot not in use, and
 * the first slot whose "id" key exists and is empty (-1: none), both from
 * one read of each slot. */
struct TourSlotTable {
  gint32 id[CATALOGUE_SLOTS];
  gint32 first_free_slot;
};
/* Reads the ten slots: the ids of the slots in use. */
void tour_slot_table_read(TourSlotTable *table);
/* Whether a slot of the table carries id. */
bool tour_slot_table_carries(const TourSlotTable *table, gint32 id);
/* The lowest id 0 to 9 that no slot carries, or -1. */
gint32 tour_slot_table_lowest_free(const TourSlotTable *table);

/* The same table with the recording id that each slot carries, filled or
 * not: the number its "id" value reads as, whatever its other values (-1
 * when it reads as none). From a read of each slot's id alone. */
void tour_slot_table_read_carried(TourSlotTable *table);

/* ---- The locking frame (lock.cpp). ---- */

/* Held for the whole of an exported operation: the process-local mutex,
 * then, between init and finalize, the catalogue lock (when its file could
 * be opened and trusted) and the semaphore (when it could be). status() is
 * a failure, RECORDED_TOUR_ERROR_LOCK_FAILED with the wait's error number,
 * only when a wait failed for another reason than a signal, which is not
 * logged; the operation then must not run. */
class TourCatalogueFrame {
public:
  TourCatalogueFrame();
  ~TourCatalogueFrame();
  TourCatalogueFrame(const TourCatalogueFrame &) = delete;
  TourCatalogueFrame &operator=(const TourCatalogueFrame &) = delete;
  tour::Status status() const { return status_; }

private:
  tour::Status status_;
  bool posts_ = false;
  bool taken_over_ = false; /* the semaphore was taken over from a dead holder */
  int locked_fd_ = -1;      /* the catalogue lock held, or -1 */
};

/* Whether the current frame may write the catalogue: a failure,
 * RECORDED_TOUR_ERROR_WRITE_FAILED, logged, when init was called but neither
 * the catalogue lock nor the semaphore could be had, so that nothing
 * excludes the other processes. Called by every write inside the frame. */
tour::Status tour_catalogue_may_write(void);
/* Whether the current frame holds the catalogue lock or the semaphore, and
 * so excludes the other processes' writes: before init, when it runs
 * without either by the caller's choice, it does not. */
bool tour_catalogue_excludes_others(void);

/* Runs body, which gives a tour::Status, inside the frame after a fresh load
 * of the catalogue: RECORDED_TOUR_ERROR_LOCK_FAILED when the frame cannot be
 * entered (not logged), RECORDED_TOUR_ERROR_NOT_LOADED when the load fails
 * (logged by the load), else the body's status. Each exported operation
 * turns it into its own result at its end. */
template <class Body> tour::Status tour_catalogue_run(Body &&body) {
  TourCatalogueFrame frame;
  if (!frame.status().ok())
    return frame.status();
  tour::Status loaded = tour_key_file_load();
  if (!loaded.ok())
    return loaded;
  return body();
}
