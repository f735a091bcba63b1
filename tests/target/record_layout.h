/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* The layout of the public records and of the RecordedTour instance as the
 * target's C compiler lays them out (record_layout.c), and the widths of the
 * C library types that cross the interface, for comparison with the
 * documented layout of the target's data model and with the layout the
 * library's C++ sees. */
#pragma once

#include <stddef.h>

/* Every public field, X(record, field), and every public record, X(record):
 * measured alike from C and from C++. */
#define TOUR_PUBLIC_FIELDS(X)                                                  \
  X(RecordedTourInfo, name)                                                    \
  X(RecordedTourInfo, id)                                                      \
  X(RecordedTourInfo, camera)                                                  \
  X(RecordedTourInfo, status)                                                  \
  X(RecordedTourInfo, loopdelay)                                               \
  X(RecordedTourParam, code)                                                   \
  X(RecordedTourParam, int_value)                                              \
  X(RecordedTourParam, str_value)                                              \
  X(RecordedTourParam, slot)                                                   \
  X(RecordedTourPosition, pan)                                                 \
  X(RecordedTourPosition, tilt)                                                \
  X(RecordedTourPosition, zoom)                                                \
  X(RecordedTourPosition, elapsed_ms)                                          \
  X(RecordedTour, parent_instance)                                             \
  X(RecordedTour, daemon_1)                                                    \
  X(RecordedTour, slot)                                                        \
  X(RecordedTour, name)                                                        \
  X(RecordedTour, status)                                                      \
  X(RecordedTour, daemon_5)                                                    \
  X(RecordedTour, daemon_6)                                                    \
  X(RecordedTour, daemon_7)
#define TOUR_PUBLIC_RECORDS(X)                                                 \
  X(RecordedTourInfo)                                                          \
  X(RecordedTourParam)                                                         \
  X(RecordedTourPosition)                                                      \
  X(RecordedTour)                                                              \
  X(RecordedTourClass)                                                         \
  X(RecordedTourStatus)                                                        \
  X(RecordedTourParamCode)

#ifdef __cplusplus
extern "C" {
#endif

struct tour_c_field {
  const char *record;
  const char *field;
  size_t offset;
  size_t size;
};

struct tour_c_record {
  const char *record;
  size_t size;
  size_t align;
};

/* The tables, each ended by an entry whose record is NULL. */
const struct tour_c_field *tour_c_fields(void);
const struct tour_c_record *tour_c_records(void);

struct tour_c_types {
  size_t pointer, long_, gulong, time_t_, tv_sec, tv_nsec, timespec, timespec_align;
  size_t off_t_;
};
struct tour_c_types tour_c_measure_types(void);

#ifdef __cplusplus
}
#endif
