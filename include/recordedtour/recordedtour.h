/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/**
 * @file recordedtour/recordedtour.h
 * @brief The whole public interface of the recorded-tour library: includes
 * every header.
 *
 * Link with `pkg-config --cflags --libs recordedtour`, or in CMake with
 * `find_package(RecordedTour)` and the target `RecordedTour::recordedtour`.
 */

/**
 * @mainpage librecordedtour
 *
 * The recorded-tour library of a pan-tilt-zoom camera, for the tour daemon
 * and the recorded-tour CGI. Every exported function runs on its caller's
 * thread; the library starts no thread, timer or main loop of its own.
 *
 * - recordedtour/catalogue.h: the catalogue of ten tour slots and its lock;
 * - recordedtour/recording_files.h: recording files;
 * - recordedtour/recorded_tour.h: a tour's state and the head's position;
 * - recordedtour/events.h: PTZ event subscriptions;
 * - recordedtour/cgi.h: the CGI's HTTP/XML responses and their delivery;
 * - recordedtour/utils.h: time stamps, random numbers, pointer arrays;
 * - recordedtour/errors.h: the result values by name;
 * - recordedtour/version.h: the version of the headers, and the time_t guard.
 *
 * The examples in examples/ of the source tree (a CGI and a daemon) use
 * every part. Which user runs which program is in docs/operating.md.
 */
#ifndef RECORDEDTOUR_H
#define RECORDEDTOUR_H

#include <recordedtour/catalogue.h>
#include <recordedtour/cgi.h>
#include <recordedtour/errors.h>
#include <recordedtour/events.h>
#include <recordedtour/recorded_tour.h>
#include <recordedtour/recording_files.h>
#include <recordedtour/utils.h>
#include <recordedtour/version.h>

#endif
