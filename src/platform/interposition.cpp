// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

#include "platform/interposition.h"

#include <dlfcn.h>
#include <glib.h>
#include <link.h>
#include <pthread.h>

namespace tour_platform {
namespace {

/* The load address (link map l_addr, dl_iterate_phdr's dlpi_addr) is what
 * tells the objects apart here: no two loaded objects share one. */
using Address = ElfW(Addr);

struct Program {
  Address base = 0;
  const ElfW(Dyn) *dynamic = nullptr;
};

int first_object(struct dl_phdr_info *info, size_t, void *data) {
  auto *program = static_cast<Program *>(data);
  program->base = info->dlpi_addr;
  for (ElfW(Half) i = 0; i < info->dlpi_phnum; i++)
    if (info->dlpi_phdr[i].p_type == PT_DYNAMIC)
      program->dynamic =
          reinterpret_cast<const ElfW(Dyn) *>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr);
  return 1; /* the first object listed is the program */
}

/* The load addresses of the program's DT_NEEDED libraries, each found among
 * the loaded objects by the name the program asked for, as the dynamic
 * linker itself matched it. */
GArray *direct_dependencies(const Program &program) {
  GArray *found = g_array_new(FALSE, FALSE, sizeof(Address));
  if (program.dynamic == nullptr)
    return found;
  Address strings = 0;
  for (const ElfW(Dyn) *d = program.dynamic; d->d_tag != DT_NULL; d++)
    if (d->d_tag == DT_STRTAB)
      strings = d->d_un.d_ptr;
  /* Most targets' dynamic linkers relocate the entry in place; on those
   * that do not, it is still the offset from the load address, which is
   * always below that address. */
  if (strings < program.base)
    strings += program.base;
  for (const ElfW(Dyn) *d = program.dynamic; strings != 0 && d->d_tag != DT_NULL; d++) {
    if (d->d_tag != DT_NEEDED)
      continue;
    void *handle = dlopen(reinterpret_cast<const char *>(strings + d->d_un.d_val),
                          RTLD_LAZY | RTLD_NOLOAD);
    struct link_map *map = nullptr;
    if (handle != nullptr && dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map != nullptr)
      g_array_append_val(found, map->l_addr);
    if (handle != nullptr)
      dlclose(handle);
  }
  return found;
}

/* The program and the objects preloaded before its first dependency: fixed
 * once the process has started, so found once. Zero at load. */
struct StartupObjects {
  Address program;
  GArray *preloaded; /* of Address */
  GArray *dependencies;
};

StartupObjects startup;
pthread_once_t startup_once = PTHREAD_ONCE_INIT;

int preloaded_objects(struct dl_phdr_info *info, size_t, void *data) {
  auto *objects = static_cast<StartupObjects *>(data);
  if (info->dlpi_addr == objects->program)
    return 0;
  for (guint i = 0; i < objects->dependencies->len; i++)
    if (g_array_index(objects->dependencies, Address, i) == info->dlpi_addr)
      return 1; /* the first dependency: the preloaded objects are behind */
  g_array_append_val(objects->preloaded, info->dlpi_addr);
  return 0;
}

/* Kept for the life of the process. */
void find_startup_objects() {
  Program program;
  dl_iterate_phdr(first_object, &program);
  startup.program = program.base;
  startup.preloaded = g_array_new(FALSE, FALSE, sizeof(Address));
  startup.dependencies = direct_dependencies(program);
  /* Without a dependency found there is no boundary: nothing counts as
   * preloaded, rather than everything. */
  if (startup.dependencies->len > 0 && dl_iterate_phdr(preloaded_objects, &startup) == 0)
    g_array_set_size(startup.preloaded, 0);
}

/* With pthread_once, which thread checkers see (GLib's g_once they do not). */
const StartupObjects &startup_objects() {
  pthread_once(&startup_once, find_startup_objects);
  return startup;
}

} // namespace

Origin origin_of(const void *address) {
  Dl_info info;
  struct link_map *map = nullptr;
  if (dladdr1(address, &info, reinterpret_cast<void **>(&map), RTLD_DL_LINKMAP) == 0 ||
      map == nullptr)
    return Origin::other;
  const StartupObjects &objects = startup_objects();
  if (map->l_addr == objects.program)
    return Origin::program;
  for (guint i = 0; i < objects.preloaded->len; i++)
    if (g_array_index(objects.preloaded, Address, i) == map->l_addr)
      return Origin::preloaded;
  return Origin::other;
}

} // namespace tour_platform
