/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* The whole public interface of the recorded-tour library. */
#ifndef RECORDEDTOUR_H
#define RECORDEDTOUR_H

#include <recordedtour/catalogue.h>
#include <recordedtour/cgi.h>
#include <recordedtour/events.h>
#include <recordedtour/recorded_tour.h>
#include <recordedtour/recording_files.h>
#include <recordedtour/utils.h>
#include <recordedtour/version.h>

#endif
