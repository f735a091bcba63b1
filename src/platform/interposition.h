/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* Tells a deliberate interposition of a platform function from a definition
 * that merely is in the process's global scope.
 *
 * A definition is deliberate when the object that holds it is the program
 * itself, or an object that the dynamic linker preloaded (LD_PRELOAD,
 * /etc/ld.so.preload, ld.so --preload). The preloaded objects are told by
 * their place in the list of loaded objects (dl_iterate_phdr's order, the
 * order in which they were loaded): the dynamic linker maps the program, then
 * every preloaded object, and only then the program's DT_NEEDED libraries,
 * breadth-first. So they are the objects between the program and the first
 * of its direct dependencies in that list (the vDSO sits there too, and
 * defines no platform function). This reads what the dynamic linker did,
 * not an environment that the program may have changed since it started. An
 * object that the program both preloads and links counts as linked, and so
 * does any object preloaded after it. */
#pragma once

namespace tour_platform {

enum class Origin {
  program,   /* the executable itself */
  preloaded, /* an object preloaded at start */
  other,     /* any other object (a library linked or opened), or unknown */
};

/* Where the function or variable at address is defined. The program's
 * direct dependencies are looked up once per process, at the first call
 * that needs them. Thread-safe. */
Origin origin_of(const void *address);

} // namespace tour_platform
