/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* Definitions of some of the library's own exported names, as a host program
 * might have them by chance, each with another behaviour (host_names.c):
 * get_time, time_sub, tour_key_file_recorded_tour_set_param and
 * tour_cgi_http_generate_header. The library's internal calls must not reach
 * them. */
#ifndef TOUR_HOST_NAMES_H
#define TOUR_HOST_NAMES_H

#ifdef __cplusplus
extern "C" {
#endif

/* The stamp that the host's get_time gives. */
#define HOST_NAMES_SECONDS 11042
#define HOST_NAMES_NANOSECONDS 175000000
/* What the host's header builder writes. */
#define HOST_NAMES_HEADER "HTTP/1.0 500 Host\r\n\r\n"

/* How many times any of the four has run. Weak: NULL in a program that has
 * none of them, linked or preloaded. */
int host_names_calls(void) __attribute__((weak));

#ifdef __cplusplus
}
#endif

#endif
