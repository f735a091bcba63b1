/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* The interface between the bus and its link to other processes, which is a
 * module of its own (dbus-link.so, in the directory eventbus1 next to the
 * bus library), opened only when EVENTBUS_ADDRESS is set, so that the bus of
 * a single process needs neither GIO nor a message bus. Plain C on both
 * sides: the module is C, the bus carries its own C++ runtime. */
#ifndef EVENTBUS_LINK_MODULE_H
#define EVENTBUS_LINK_MODULE_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* What the bus offers the link: an event of n named values, in order, that
 * arrived from another process. Called on the link's own thread. */
typedef struct EventBusLinkHost {
  void (*receive)(const char *const *names, const char *const *values, size_t n);
} EventBusLinkHost;

typedef struct EventBusLink EventBusLink;

/* What the link offers the bus. */
typedef struct EventBusLinkOps {
  /* Connects to the message bus at address; NULL (with a warning) when it
   * cannot. host outlives the link. */
  EventBusLink *(*open)(const char *address, const EventBusLinkHost *host);
  const char *(*address)(EventBusLink *link);
  /* Sends an event of this process to the others. */
  void (*send)(EventBusLink *link, const char *const *names, const char *const *values,
               size_t n);
  /* Returns once what was sent has left. */
  void (*flush)(EventBusLink *link);
} EventBusLinkOps;

/* The module's one exported function, and its name for dlsym. */
#define EVENTBUS_LINK_MODULE_ENTRY "eventbus_link_module_ops"
#define EVENTBUS_LINK_MODULE_DIR "eventbus1"
#define EVENTBUS_LINK_MODULE_FILE "dbus-link.so"
const EventBusLinkOps *eventbus_link_module_ops(void);

#ifdef __cplusplus
}
#endif

#endif
