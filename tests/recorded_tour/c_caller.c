/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

#include "c_caller.h"

void tour_set_status_from_c(RecordedTour *tour, int status) {
  tour->status = (RecordedTourStatus)status;
}
