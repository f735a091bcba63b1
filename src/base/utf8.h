/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* Decoding of one UTF-8 sequence, for the texts that the CGI writes into its
 * documents and that the library writes into the log. */
#pragma once

#include <glib.h>
#include <stddef.h>

G_BEGIN_DECLS

/* The length of the well-formed UTF-8 sequence at s, of which no more than
 * available bytes (at least 1) are read; when it is not well-formed, the
 * negated length of its maximal ill-formed prefix (at least 1). Overlong
 * forms, surrogates and values above U+10FFFF are ill-formed. *code receives
 * the character of a well-formed sequence. */
long tour_utf8_sequence(const unsigned char *s, size_t available, guint32 *code);

G_END_DECLS
