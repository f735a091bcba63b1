/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* The namespace of the response documents. Its host is chosen when the
 * library is built (TOUR_CGI_NAMESPACE_HOST); scheme and path are fixed. */
#pragma once

#ifndef TOUR_CGI_NAMESPACE_HOST
#error "TOUR_CGI_NAMESPACE_HOST is set by the build"
#endif

#define TOUR_CGI_NAMESPACE_URI                                                 \
  "http://" TOUR_CGI_NAMESPACE_HOST "/qelva/http_cgi/recordedtour1"
#define TOUR_CGI_XSI_URI "http://www.w3.org/2001/XMLSchema-instance"
