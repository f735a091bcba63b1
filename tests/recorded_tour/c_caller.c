/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

#include "layout.h"

void tour_layout_from_c(struct tour_layout *l) {
  l->header = sizeof(GObject);
  l->daemon_1 = offsetof(RecordedTour, daemon_1);
  l->slot = offsetof(RecordedTour, slot);
  l->name = offsetof(RecordedTour, name);
  l->name_size = sizeof(((RecordedTour *)0)->name);
  l->status = offsetof(RecordedTour, status);
  l->status_size = sizeof(RecordedTourStatus);
  l->daemon_5 = offsetof(RecordedTour, daemon_5);
  l->daemon_6 = offsetof(RecordedTour, daemon_6);
  l->daemon_7 = offsetof(RecordedTour, daemon_7);
  l->size = sizeof(RecordedTour);
}

void tour_set_status_from_c(RecordedTour *tour, int status) {
  tour->status = (RecordedTourStatus)status;
}
