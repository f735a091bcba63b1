/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

// How long the catalogue semaphore is held, and how often it was taken over.
// The benchmark program replaces sem_wait, sem_clockwait and sem_post with
// versions that note the time from a wait that succeeded (or timed out, when
// the library then takes the semaphore over) to the next post, then do the
// C library's own work.
#pragma once

namespace semaphore_hold {

// Forgets the holds noted so far.
void reset();
// The total time, in seconds, of the holds noted since reset().
double seconds();
// How many timed waits ran out since the program started: each is a
// takeover of the semaphore.
long takeovers();

} // namespace semaphore_hold
