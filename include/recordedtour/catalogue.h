/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* The tour catalogue: ten tour slots in a key file, every operation atomic
 * across processes under one named semaphore, and one whole-file rewrite for
 * every change. */
#ifndef RECORDEDTOUR_CATALOGUE_H
#define RECORDEDTOUR_CATALOGUE_H

#include <glib.h>

G_BEGIN_DECLS

#define CATALOGUE_SLOTS 10
#define DEFAULT_LOOP_DELAY 60
#define RECORDED_TOUR_NAME_SIZE 32
#define RECORDED_TOUR_STATUS_SIZE 12
#define RECORDED_TOUR_PARAM_STR_SIZE 256

/* One slot as read from the catalogue. id is -1 for a slot that holds no
 * readable tour. */
typedef struct {
  char name[RECORDED_TOUR_NAME_SIZE];
  gint32 id;
  gint32 camera;
  char status[RECORDED_TOUR_STATUS_SIZE];
  gint32 loopdelay;
} RecordedTourInfo;

#define RECORDED_TOUR_INFO_SIZE 56

typedef enum {
  RECORDED_TOUR_PARAM_NAME = 0,
  RECORDED_TOUR_PARAM_STATUS = 1,
  RECORDED_TOUR_PARAM_ID = 3,
  RECORDED_TOUR_PARAM_CAMERA = 4,
  RECORDED_TOUR_PARAM_LOOPDELAY = 5
} RecordedTourParamCode;

/* One value of one slot: int_value for the integer codes, str_value for the
 * string codes (name, status). */
typedef struct {
  gint32 code;
  gint32 int_value;
  char str_value[RECORDED_TOUR_PARAM_STR_SIZE];
  gint32 slot;
} RecordedTourParam;

#define RECORDED_TOUR_PARAM_SIZE 268

/* Opens the catalogue semaphore and the lock in front of it, which lets an
 * operation take over a semaphore whose holder died; call once before the
 * other operations. Without it (or if it fails) the operations serialise
 * only the threads of this process. */
void tour_key_file_init(void);
/* Closes the semaphore handle and the lock; later operations run without
 * them. */
void tour_key_file_finalize(void);

/* TRUE if the catalogue file exists and parses as a key file. */
gboolean tour_key_file_valid(void);
/* Replaces the catalogue as a whole by a fresh one of group_count groups
 * "<group_prefix><n>", each holding the NULL-terminated keys with empty
 * values, mode 0600. FALSE if it could not be written; the old file then
 * stays. */
gboolean tour_key_file_generate_new_key_file(const char *group_prefix,
                                             gint32 group_count,
                                             const char *const *keys);

/* Reads one slot into *info. 0, or -1 if a present key does not parse or the
 * catalogue cannot be loaded. Absent keys leave their fields untouched. */
gint32 tour_key_file_recorded_tour_fetch_recorded_tour(gint32 slot,
                                                       RecordedTourInfo *info);
/* Reads slots 0 to count - 1 into infos[]; unreadable slots get id -1.
 * 0, or -1 if the catalogue cannot be loaded. */
gint32 tour_key_file_recorded_tour_fetch_all_recorded_tours(
    RecordedTourInfo *infos, gint32 count);

/* Takes the first free slot and gives it a recording id and the default loop
 * delay, in one rewrite. *slot_io: in, the requested id (used when id_mode is
 * -1, otherwise the lowest free id is taken); out, the slot taken or -1. 0 or
 * -1. After -1, *slot_io is -1 when no slot was found or the catalogue could
 * not be loaded or written, and names the free slot found (unchanged) when
 * the requested id is carried or no id is free. */
gint32 tour_key_file_recorded_tour_create_recorded_tour(gint32 *slot_io,
                                                        gint32 id_mode);
/* Empties every value of the slot, in one rewrite. 0, or -1 if its group is
 * missing or empty or the write failed (the tour then stays whole). */
gint32 tour_key_file_recorded_tour_delete_recorded_tour(gint32 slot);
/* The lowest recording id 0 to 9 that no slot in use carries, or -1. */
gint32 tour_key_file_recorded_tour_get_free_recorded_tour(void);
/* 0 if no slot in use carries id, -1 if one does. */
gint32 tour_key_file_recorded_tour_check_free_recorded_tour(gint32 id);
/* The number of slots in use. When above 0, *slots receives a newly allocated
 * array of their slot numbers, which the caller frees with g_free. */
gint32 tour_key_file_recorded_tour_get_recorded_tours(gint32 **slots);
/* 0 if exactly one slot in use carries id (its slot in *slot_out), else -1. */
gint32 tour_key_file_recorded_tour_find_recorded_tour_id_by_tour(
    gint32 id, gint32 *slot_out);
/* Reads the value of param->code in param->slot into int_value or str_value.
 * 0, or -1. */
gint32 tour_key_file_recorded_tour_get_param(RecordedTourParam *param);
/* Writes the value of param->code into param->slot and rewrites the file.
 * 0, or -1: no such code, a value with a line break or not terminated within
 * str_value, or the file could not be written. */
gint32 tour_key_file_recorded_tour_set_param(const RecordedTourParam *param);

G_END_DECLS

#endif
