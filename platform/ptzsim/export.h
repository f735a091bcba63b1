/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* The simulator is built with hidden visibility: what it exports is marked
 * with PTZSIM_API (and listed by the ptzsim_* glob of its version script). */
#ifndef PTZSIM_EXPORT_H
#define PTZSIM_EXPORT_H

#define PTZSIM_API __attribute__((visibility("default")))

#endif
