/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

// How long the catalogue semaphore is held. The benchmark program replaces
// sem_wait and sem_post with versions that note the time from a wait that
// succeeded to the next post, then do the C library's own work.
#pragma once

namespace semaphore_hold {

// Forgets the holds noted so far.
void reset();
// The total time, in seconds, of the holds noted since reset().
double seconds();

} // namespace semaphore_hold
