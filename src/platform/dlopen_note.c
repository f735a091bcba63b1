/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* The platform libraries that the library opens at run time, declared in an
 * ELF note of the "ELF dlopen metadata" format (section .note.dlopen, owner
 * "FDO", type 0x407c0c0a, a JSON array), so that packaging tools and
 * dependency scanners see them although they are not DT_NEEDED. */
#include <stdint.h>

#if !defined(TOUR_STATUSCACHE_SONAME) || !defined(TOUR_EVENTBUS_SONAME)
#error "the platform sonames are set by the build (src/platform/CMakeLists.txt)"
#endif

#define TOUR_DLOPEN_NOTE_TYPE 0x407c0c0a
#define TOUR_DLOPEN_NOTE_JSON                                                  \
  "[{\"soname\":[\"" TOUR_STATUSCACHE_SONAME "\"],"                            \
  "\"feature\":\"statuscache\","                                               \
  "\"description\":\"PTZ position polling (poll_status_cache)\","              \
  "\"priority\":\"required\"},"                                                \
  "{\"soname\":[\"" TOUR_EVENTBUS_SONAME "\"],"                                \
  "\"feature\":\"eventbus\","                                                  \
  "\"description\":\"PTZ event subscriptions (control queue, presets, movement)\"," \
  "\"priority\":\"required\"}]"

struct tour_dlopen_note {
  uint32_t namesz, descsz, type;
  char name[4];                                          /* "FDO" and NUL */
  char desc[(sizeof(TOUR_DLOPEN_NOTE_JSON) + 3) & ~3u]; /* NUL, padded to 4 */
};

#if defined(__has_attribute)
#if __has_attribute(retain)
#define TOUR_RETAIN __attribute__((retain))
#endif
#endif
#ifndef TOUR_RETAIN
#define TOUR_RETAIN
#endif

/* Read-only (an allocated, not writable section), used and retained so that
 * neither the compiler nor a linker that collects sections drops it. */
__attribute__((section(".note.dlopen"), aligned(4), used)) TOUR_RETAIN
static const struct tour_dlopen_note tour_dlopen_note = {
    4, sizeof(TOUR_DLOPEN_NOTE_JSON), TOUR_DLOPEN_NOTE_TYPE, "FDO", TOUR_DLOPEN_NOTE_JSON};
