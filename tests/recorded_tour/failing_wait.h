/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* The test program's own sem_wait() (failing_wait.c): it waits as the C
 * library's does until told to fail, then fails every wait with the error
 * number given, as no semaphore of the sandbox can be made to. */
#pragma once

#include <glib.h>

G_BEGIN_DECLS

/* From now on every sem_wait() fails with err; 0 puts the real one back. */
void failing_wait_set(int err);

G_END_DECLS
