/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* One request of the recorded-tour CGI, as the CGI makes it: open the
 * catalogue, fetch all slots at once, build the list response of the tours
 * in use and send it; and the catalogue it is made on. Shared by the
 * whole-process benchmark and the test that the request maps no platform
 * library. */
#ifndef TOUR_CGI_REQUEST_H
#define TOUR_CGI_REQUEST_H

#ifdef __cplusplus
extern "C" {
#endif

/* The catalogue of the request, written through the library: ten slots, five
 * tours in the even ones. path is the catalogue's path, which the library
 * must tell too. 0, or -1 if it could not be written. */
int cgi_request_write_catalogue(const char *path);

/* Makes the request, sending the response to fd (which it closes). The length
 * sent, or -1 if the catalogue could not be read or the response built. */
int cgi_request(int fd);

#ifdef __cplusplus
}
#endif

#endif
