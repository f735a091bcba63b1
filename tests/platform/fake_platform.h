/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* A platform of a program's own (fake_platform.c): the status cache's read
 * and the event bus's consumer side, defined by the program or by a library
 * it preloads, for the library to call instead of the stand-ins. */
#ifndef TOUR_FAKE_PLATFORM_H
#define TOUR_FAKE_PLATFORM_H

/* What the fake read delivers for every group. */
#define FAKE_PAN 111
#define FAKE_TILT (-222)
#define FAKE_ZOOM 333
/* The id of every subscription the fake bus accepts. */
#define FAKE_SUBSCRIPTION_ID 4242

typedef struct FakePlatformCalls {
  int sc_get_group;
  int subscribe;      /* subscriptions accepted */
  int unsubscribe;    /* of FAKE_SUBSCRIPTION_ID */
  int events_freed;
} FakePlatformCalls;

/* The calls so far, and a control-queue event with these values, delivered
 * to the last subscription's handler. Looked up by name in the preloaded
 * case. */
const FakePlatformCalls *fake_platform_calls(void);
void fake_platform_deliver_owner(const char *owner, const char *token);

#endif
