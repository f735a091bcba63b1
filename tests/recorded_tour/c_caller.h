/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* What a C caller may do that C++ may not (c_caller.c). The layout of
 * RecordedTour as C sees it is checked with every public record in
 * tests/target. */
#pragma once

#include "recordedtour/recorded_tour.h"

G_BEGIN_DECLS

/* Stores any int as the status, as a C caller may. */
void tour_set_status_from_c(RecordedTour *tour, int status);

G_END_DECLS
