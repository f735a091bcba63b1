/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* The RecordedTour layout as a C compiler lays it out (layout.c). */
#pragma once

#include <stddef.h>

#include "recordedtour/recorded_tour.h"

G_BEGIN_DECLS

struct tour_layout {
  size_t header, daemon_1, slot, name, name_size, status, status_size;
  size_t daemon_5, daemon_6, daemon_7, size;
};

void tour_layout_from_c(struct tour_layout *layout);
/* Stores any int as the status, as a C caller may. */
void tour_set_status_from_c(RecordedTour *tour, int status);

G_END_DECLS
