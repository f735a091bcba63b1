/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* The state of a tour being recorded or played: the RecordedTour object, the
 * publication of its status into the catalogue, and the PTZ position read
 * from the camera's status cache. */
#ifndef RECORDEDTOUR_RECORDED_TOUR_H
#define RECORDEDTOUR_RECORDED_TOUR_H

#include <glib-object.h>

#include <recordedtour/catalogue.h>

G_BEGIN_DECLS

/* The status of a tour; each value publishes a word into the catalogue. */
typedef enum {
  RECORDED_TOUR_STOPPED = 0,   /* "stopped" */
  RECORDED_TOUR_PLAYING = 1,   /* "playing" (first of three playing states) */
  RECORDED_TOUR_PLAYING_2 = 2, /* "playing" */
  RECORDED_TOUR_PLAYING_3 = 3, /* "playing" */
  RECORDED_TOUR_RECORDING = 4  /* "recording" */
} RecordedTourStatus;

#define TYPE_RECORDED_TOUR (recorded_tour_get_type())
#define RECORDED_TOUR(obj)                                                     \
  (G_TYPE_CHECK_INSTANCE_CAST((obj), TYPE_RECORDED_TOUR, RecordedTour))
#define RECORDED_TOUR_CLASS(klass)                                             \
  (G_TYPE_CHECK_CLASS_CAST((klass), TYPE_RECORDED_TOUR, RecordedTourClass))
/* TRUE for a non-NULL instance of RecordedTour or of a type derived from it. */
#define IS_RECORDED_TOUR(obj) (G_TYPE_CHECK_INSTANCE_TYPE((obj), TYPE_RECORDED_TOUR))
#define IS_RECORDED_TOUR_CLASS(klass)                                          \
  (G_TYPE_CHECK_CLASS_TYPE((klass), TYPE_RECORDED_TOUR))
#define RECORDED_TOUR_GET_CLASS(obj)                                           \
  (G_TYPE_INSTANCE_GET_CLASS((obj), TYPE_RECORDED_TOUR, RecordedTourClass))

/* The instance. The tour daemon reads and writes the fields directly; the
 * library reads slot and status only. daemon_1, name, daemon_5, daemon_6 and
 * daemon_7 belong to the daemon: the library only gives them their defaults
 * (after creation and after recorded_tour_clear) shown on the right. */
typedef struct _RecordedTour {
  GObject parent_instance;
  gint32 daemon_1;                       /* -1 */
  gint32 slot;                           /* -1; the catalogue slot (0 to 9) */
  char name[RECORDED_TOUR_NAME_SIZE];    /* "" (NUL-terminated text) */
  RecordedTourStatus status;             /* RECORDED_TOUR_STOPPED */
  guint32 daemon_5;                      /* 0 */
  guint32 daemon_6;                      /* 0 */
  gint32 daemon_7;                       /* -1 */
} RecordedTour;

/* Bytes of the instance after the GObject header. */
#define RECORDED_TOUR_FIELDS_SIZE 56

typedef struct _RecordedTourClass {
  GObjectClass parent_class;
} RecordedTourClass;

/* The RecordedTour type, registered on the first call (from any thread).
 * Instances are made with g_object_new (TYPE_RECORDED_TOUR, NULL) and released
 * with g_object_unref; no field owns memory. */
GType recorded_tour_get_type(void);

/* Writes the word of self->status ("stopped", "playing", "recording") into
 * the "status" key of catalogue slot self->slot. 0, or -1 if the catalogue
 * did not take it or status is not a RecordedTourStatus (nothing is stored). */
gint32 recorded_tour_update_status_in_keyfile(RecordedTour *self);

/* Returns every field to its default; name becomes "". The catalogue is not
 * touched. */
void recorded_tour_clear(RecordedTour *self);

/* A PTZ position as the status cache gives it. */
typedef struct {
  gint32 pan;        /* "PAN_MECH_STEPS" */
  gint32 tilt;       /* "TILT_MECH_STEPS" */
  gint32 zoom;       /* "ZOOM_QELVA" */
  gint32 elapsed_ms; /* since the start stamp; 0 without one, never 0 with one */
} RecordedTourPosition;

#define RECORDED_TOUR_POSITION_SIZE 16

/* The longest single delay of poll_status_cache that is slept in one piece. */
#define RECORDED_TOUR_MAX_DELAY_MS 4294967u

struct timespec;

/* Reads the position of PTZ head `index` (status cache group
 * "PTZ_POSITION_IS<index>") into *ret_ptp. A failed read is retried
 * fast_tries times 100 microseconds apart, then once after each of the
 * n_delays waits of delays_ms (milliseconds; NULL for none). elapsed_ms counts
 * from *start, a stamp of get_time() (NULL: elapsed_ms is 0). Blocks for the
 * waits. 0, or -1 when every read failed (*ret_ptp is then unchanged). */
gint32 poll_status_cache(RecordedTourPosition *ret_ptp,
                         const struct timespec *start, gint32 fast_tries,
                         const guint32 *delays_ms, gint32 n_delays,
                         guint32 index);

G_END_DECLS

#endif
