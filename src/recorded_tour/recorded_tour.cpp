// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

#define G_LOG_DOMAIN "recorded_tour"

#include "recordedtour/recorded_tour.h"

#include <string.h>
#include <syslog.h>

#include "base/tour_api.h"
#include "catalogue/schema.h"
#include "catalogue/set_param.h"
#include "recordedtour/catalogue.h"

namespace {

gpointer parent_class;

void recorded_tour_finalize(GObject *object) {
  GObjectClass *parent = G_OBJECT_CLASS(parent_class);
  if (parent->finalize != nullptr)
    parent->finalize(object);
}

void recorded_tour_class_init(gpointer klass, gpointer) {
  parent_class = g_type_class_peek_parent(klass);
  G_OBJECT_CLASS(klass)->finalize = recorded_tour_finalize;
}

/* The defaults, shared by a new instance and recorded_tour_clear. name is
 * left to the caller: a new instance is zero-filled already. */
void set_defaults(RecordedTour *self) {
  self->daemon_1 = -1;
  self->slot = -1;
  self->daemon_7 = -1;
  self->status = RECORDED_TOUR_STOPPED;
  self->daemon_5 = 0;
  self->daemon_6 = 0;
}

void recorded_tour_init(GTypeInstance *instance, gpointer) {
  set_defaults(reinterpret_cast<RecordedTour *>(instance));
}

/* The status as the caller stored it: C callers may store any int there, which
 * C++ must not load as the enum. */
gint32 raw_status(const RecordedTour *self) {
  static_assert(sizeof(gint32) == sizeof self->status, "status is 32 bits");
  gint32 status;
  memcpy(&status, &self->status, sizeof status);
  return status;
}

/* The catalogue's word for a status, or NULL for a value outside the enum. */
const char *status_word(gint32 status) {
  switch (status) {
  case RECORDED_TOUR_STOPPED:
    return tour_schema_status_word(TourStatusWord::stopped);
  case RECORDED_TOUR_PLAYING:
  case RECORDED_TOUR_PLAYING_2:
  case RECORDED_TOUR_PLAYING_3:
    return tour_schema_status_word(TourStatusWord::playing);
  case RECORDED_TOUR_RECORDING:
    return tour_schema_status_word(TourStatusWord::recording);
  }
  return nullptr;
}

} // namespace

TOUR_API GType recorded_tour_get_type(void) {
  static gsize type_id = 0;
  if (g_once_init_enter(&type_id)) {
    GType type = g_type_register_static_simple(
        G_TYPE_OBJECT, g_intern_static_string("RecordedTour"),
        sizeof(RecordedTourClass), recorded_tour_class_init,
        sizeof(RecordedTour), recorded_tour_init, static_cast<GTypeFlags>(0));
    g_once_init_leave(&type_id, type);
  }
  return type_id;
}

TOUR_API gint32 recorded_tour_update_status_in_keyfile(RecordedTour *self) {
  tour_assert(IS_RECORDED_TOUR (self));
  const char *word = status_word(raw_status(self));
  if (word == nullptr) {
    syslog(LOG_ERR, "Unknown recorded tour status %d in slot %d, not stored",
           raw_status(self), self->slot);
    return RECORDED_TOUR_ERROR_FAILED;
  }
  RecordedTourParam param = {};
  param.code = RECORDED_TOUR_PARAM_STATUS;
  param.slot = self->slot;
  g_strlcpy(param.str_value, word, sizeof param.str_value);
  tour::Status stored = tour_catalogue_set_param(&param);
  /* A load or a write that failed the catalogue has logged already; only
   * what it does not log is said here. */
  if (!stored.ok() && !tour_catalogue_logged(stored))
    syslog(LOG_ERR, "Failed to set keyfile");
  return stored.as_failed();
}

TOUR_API void recorded_tour_clear(RecordedTour *self) {
  tour_assert(IS_RECORDED_TOUR (self));
  self->name[0] = '\0';
  set_defaults(self);
}
