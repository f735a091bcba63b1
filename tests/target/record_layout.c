/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

#include "record_layout.h"

#include <sys/types.h>
#include <time.h>

#include <recordedtour/recordedtour.h>

/* C99 has no alignof: the offset of a member after a lone char is its
 * alignment. */
#define ALIGN_OF(type) offsetof(struct { char c; type t; }, t)
/* Each expansion ends in its own comma, so the X-macro list can stand directly before the closing
   entry. The null pointer is never dereferenced, since sizeof does not evaluate its operand. */
#define FIELD(rec, f) {#rec, #f, offsetof(rec, f), sizeof(((rec *)0)->f)},
#define RECORD(rec) {#rec, sizeof(rec), ALIGN_OF(rec)},

static const struct tour_c_field fields[] = {TOUR_PUBLIC_FIELDS(FIELD){NULL, NULL, 0, 0}};
static const struct tour_c_record records[] = {TOUR_PUBLIC_RECORDS(RECORD){NULL, 0, 0}};

/* Points to static storage: valid for the whole run, and not for the caller to free. */
const struct tour_c_field *tour_c_fields(void) { return fields; }
const struct tour_c_record *tour_c_records(void) { return records; }

struct tour_c_types tour_c_measure_types(void) {
  /* Never initialised, as only the sizes of it and its members are taken. */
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
