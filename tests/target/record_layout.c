/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

#include "record_layout.h"

#include <sys/types.h>
#include <time.h>

#include <recordedtour/recordedtour.h>

/* C99 has no alignof: the offset of a member after a lone char is its
 * alignment. */
#define ALIGN_OF(type) offsetof(struct { char c; type t; }, t)
#define FIELD(rec, f) {#rec, #f, offsetof(rec, f), sizeof(((rec *)0)->f)}
#define RECORD(rec) {#rec, sizeof(rec), ALIGN_OF(rec)}

static const struct tour_c_field fields[] = {
    FIELD(RecordedTourInfo, name),
    FIELD(RecordedTourInfo, id),
    FIELD(RecordedTourInfo, camera),
    FIELD(RecordedTourInfo, status),
    FIELD(RecordedTourInfo, loopdelay),
    FIELD(RecordedTourParam, code),
    FIELD(RecordedTourParam, int_value),
    FIELD(RecordedTourParam, str_value),
    FIELD(RecordedTourParam, slot),
    FIELD(RecordedTourPosition, pan),
    FIELD(RecordedTourPosition, tilt),
    FIELD(RecordedTourPosition, zoom),
    FIELD(RecordedTourPosition, elapsed_ms),
    FIELD(RecordedTour, parent_instance),
    FIELD(RecordedTour, daemon_1),
    FIELD(RecordedTour, slot),
    FIELD(RecordedTour, name),
    FIELD(RecordedTour, status),
    FIELD(RecordedTour, daemon_5),
    FIELD(RecordedTour, daemon_6),
    FIELD(RecordedTour, daemon_7),
    {NULL, NULL, 0, 0},
};

static const struct tour_c_record records[] = {
    RECORD(RecordedTourInfo),
    RECORD(RecordedTourParam),
    RECORD(RecordedTourPosition),
    RECORD(RecordedTour),
    RECORD(RecordedTourClass),
    RECORD(RecordedTourStatus),
    RECORD(RecordedTourParamCode),
    {NULL, 0, 0},
};

const struct tour_c_field *tour_c_fields(void) { return fields; }
const struct tour_c_record *tour_c_records(void) { return records; }

struct tour_c_types tour_c_measure_types(void) {
  struct timespec ts;
  struct tour_c_types t;
  t.pointer = sizeof(void *);
  t.long_ = sizeof(long);
  t.gulong = sizeof(gulong);
  t.time_t_ = sizeof(time_t);
  t.tv_sec = sizeof ts.tv_sec;
  t.tv_nsec = sizeof ts.tv_nsec;
  t.timespec = sizeof ts;
  t.timespec_align = ALIGN_OF(struct timespec);
  t.off_t_ = sizeof(off_t);
  return t;
}
