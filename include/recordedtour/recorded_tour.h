/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/**
 * @file recordedtour/recorded_tour.h
 * @brief The state of a tour being recorded or played: the RecordedTour
 * object, the publication of its status into the catalogue, and the PTZ
 * position read from the camera's status cache.
 *
 * **Assertions.** A NULL or foreign object where a RecordedTour is required,
 * or a NULL position, ends the process (abort) with GLib's assertion message.
 */
#ifndef RECORDEDTOUR_RECORDED_TOUR_H
#define RECORDEDTOUR_RECORDED_TOUR_H

#include <glib-object.h>

#include <recordedtour/catalogue.h>
#include <recordedtour/errors.h>

G_BEGIN_DECLS

/** The status of a tour; each value publishes a word into the catalogue. */
typedef enum {
  RECORDED_TOUR_STOPPED = 0,   /**< "stopped" */
  RECORDED_TOUR_PLAYING = 1,   /**< "playing" (first of three playing states) */
  RECORDED_TOUR_PLAYING_2 = 2, /**< "playing" */
  RECORDED_TOUR_PLAYING_3 = 3, /**< "playing" */
  RECORDED_TOUR_RECORDING = 4  /**< "recording" */
} RecordedTourStatus;

/** The GType of RecordedTour, recorded_tour_get_type(). */
#define TYPE_RECORDED_TOUR (recorded_tour_get_type())
/** Casts @p obj to RecordedTour *, with GLib's type check (a warning for a
 * foreign object in a build with cast checks). */
#define RECORDED_TOUR(obj)                                                     \
  (G_TYPE_CHECK_INSTANCE_CAST((obj), TYPE_RECORDED_TOUR, RecordedTour))
/** Casts @p klass to RecordedTourClass *, with GLib's type check. */
#define RECORDED_TOUR_CLASS(klass)                                             \
  (G_TYPE_CHECK_CLASS_CAST((klass), TYPE_RECORDED_TOUR, RecordedTourClass))
/** TRUE for a non-NULL instance of RecordedTour or of a type derived from it. */
#define IS_RECORDED_TOUR(obj) (G_TYPE_CHECK_INSTANCE_TYPE((obj), TYPE_RECORDED_TOUR))
/** TRUE for the class of RecordedTour or of a type derived from it. */
#define IS_RECORDED_TOUR_CLASS(klass)                                          \
  (G_TYPE_CHECK_CLASS_TYPE((klass), TYPE_RECORDED_TOUR))
/** The class of the instance @p obj. */
#define RECORDED_TOUR_GET_CLASS(obj)                                           \
  (G_TYPE_INSTANCE_GET_CLASS((obj), TYPE_RECORDED_TOUR, RecordedTourClass))

/**
 * A tour being recorded or played. The tour daemon reads and writes the
 * fields directly; the library reads slot and status only. daemon_1, name,
 * daemon_5, daemon_6 and daemon_7 belong to the daemon: the library only
 * gives them their defaults, after creation and after recorded_tour_clear().
 * No field owns memory. An instance is not locked: a caller that shares one
 * between threads guards it itself.
 */
typedef struct _RecordedTour {
  GObject parent_instance;               /**< the GObject header */
  gint32 daemon_1;                       /**< the daemon's; default -1 */
  gint32 slot;                           /**< the catalogue slot (0 to 9); default -1 */
  char name[RECORDED_TOUR_NAME_SIZE];    /**< NUL-terminated text; default "" */
  RecordedTourStatus status;             /**< default #RECORDED_TOUR_STOPPED */
  guint32 daemon_5;                      /**< the daemon's; default 0 */
  guint32 daemon_6;                      /**< the daemon's; default 0 */
  gint32 daemon_7;                       /**< the daemon's; default -1 */
} RecordedTour;

/** Bytes of the instance after the GObject header; part of the ABI. */
#define RECORDED_TOUR_FIELDS_SIZE 56

/** The class of RecordedTour; it adds nothing to GObjectClass. */
typedef struct _RecordedTourClass {
  GObjectClass parent_class; /**< the GObject class */
} RecordedTourClass;

/**
 * The RecordedTour type, registered on the first call, from any thread
 * (thread-safe). Instances are made with g_object_new (TYPE_RECORDED_TOUR,
 * NULL) and released with g_object_unref().
 *
 * @return the GType.
 */
GType recorded_tour_get_type(void);

/**
 * Publishes the tour's status: writes the word of self->status ("stopped",
 * "playing", "recording") into the `status` key of catalogue slot
 * self->slot, with tour_key_file_recorded_tour_set_param(), so under the
 * catalogue's lock; it may block as any catalogue operation does.
 *
 * Logs at LOG_ERR "Unknown recorded tour status <n> in slot <slot>, not
 * stored" for a status outside RecordedTourStatus, and "Failed to set
 * keyfile" when the catalogue did not take it (after the catalogue's own
 * message).
 *
 * @param self the tour, the caller's; a RecordedTour, not NULL.
 * @return #RECORDED_TOUR_OK, or #RECORDED_TOUR_ERROR_FAILED (nothing stored).
 */
gint32 recorded_tour_update_status_in_keyfile(RecordedTour *self);

/**
 * Returns every field to its default; name becomes "". The catalogue is not
 * touched.
 *
 * @param self the tour, the caller's; a RecordedTour, not NULL.
 */
void recorded_tour_clear(RecordedTour *self);

/** A PTZ position as the status cache gives it, and as a recording may store
 * it. */
typedef struct {
  gint32 pan;        /**< "PAN_MECH_STEPS" */
  gint32 tilt;       /**< "TILT_MECH_STEPS" */
  gint32 zoom;       /**< "ZOOM_QELVA" */
  gint32 elapsed_ms; /**< milliseconds since the start stamp; 0 without one,
                          never 0 with one */
} RecordedTourPosition;

/** sizeof (RecordedTourPosition) on every target; part of the ABI. */
#define RECORDED_TOUR_POSITION_SIZE 16

/** The longest single delay of poll_status_cache() that is slept in one
 * piece; longer ones are slept in several. */
#define RECORDED_TOUR_MAX_DELAY_MS 4294967u

struct timespec;

/**
 * Reads the position of PTZ head @p index (status cache group
 * "PTZ_POSITION_IS<index>", all three keys) into @p ret_ptp.
 *
 * A read that does not deliver all three values is retried @p fast_tries
 * times 100 microseconds apart, then once after each of the @p n_delays
 * waits of @p delays_ms. It runs on the caller's thread, takes no lock of
 * the library's, and blocks for the waits (the status cache takes locks of
 * its own).
 *
 * Logs "Failed polling status cache <n> time in a row, giving up" at
 * LOG_WARNING when every read failed, n being @p fast_tries + @p n_delays.
 *
 * @param ret_ptp    receives the position; the caller's, not NULL.
 * @param start      a stamp of get_time(), from which elapsed_ms counts; the
 *                   caller's; NULL: elapsed_ms is 0.
 * @param fast_tries retries 100 microseconds apart; 0 or less for none.
 * @param delays_ms  @p n_delays waits in milliseconds, the caller's; NULL
 *                   for none.
 * @param n_delays   the number of waits; 0 or less for none.
 * @param index      the PTZ head, usually 0.
 * @return #RECORDED_TOUR_OK, or #RECORDED_TOUR_ERROR_FAILED when every read
 *         failed (@p ret_ptp is then unchanged).
 */
gint32 poll_status_cache(RecordedTourPosition *ret_ptp,
                         const struct timespec *start, gint32 fast_tries,
                         const guint32 *delays_ms, gint32 n_delays,
                         guint32 index);

G_END_DECLS

#endif
