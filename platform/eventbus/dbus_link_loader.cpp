// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

/* Opens the link to other processes (link_module.h) when EVENTBUS_ADDRESS
 * names a message bus: the module dbus-link.so from the directory eventbus1
 * next to this library, wherever that is installed or built. */
#include <dlfcn.h>

#include "bus.h"
#include "link_module.h"

namespace eventbus {

struct DbusLink {
  const EventBusLinkOps *ops;
  EventBusLink *link;
};

namespace {

void receive(const char *const *names, const char *const *values, size_t n) {
  Pairs pairs;
  pairs.reserve(n);
  for (size_t i = 0; i < n; i++)
    pairs.emplace_back(names[i], values[i]);
  bus_receive(std::move(pairs));
}

const EventBusLinkHost host = {receive};

/* dbus-link.so in the module directory beside the file this code is in. */
std::string module_path() {
  Dl_info info{};
  std::string dir = ".";
  if (dladdr(reinterpret_cast<void *>(&module_path), &info) != 0 && info.dli_fname != nullptr) {
    std::string self = info.dli_fname;
    auto slash = self.rfind('/');
    if (slash != std::string::npos)
      dir = self.substr(0, slash);
  }
  return dir + "/" EVENTBUS_LINK_MODULE_DIR "/" EVENTBUS_LINK_MODULE_FILE;
}

} // namespace

DbusLink *dbus_link_open() {
  const char *address = g_getenv("EVENTBUS_ADDRESS");
  if (address == nullptr || *address == '\0')
    return nullptr;
  std::string path = module_path();
  void *module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  auto entry = module == nullptr ? nullptr
                                 : reinterpret_cast<const EventBusLinkOps *(*)(void)>(
                                       dlsym(module, EVENTBUS_LINK_MODULE_ENTRY));
  if (entry == nullptr) {
    g_warning("eventbus: cannot load %s, events stay in this process: %s", path.c_str(),
              dlerror());
    if (module != nullptr)
      dlclose(module);
    return nullptr;
  }
  const EventBusLinkOps *ops = entry();
  EventBusLink *link = ops->open(address, &host);
  if (link == nullptr)
    return nullptr; /* the module stays: GLib's threads may still run in it */
  return new DbusLink{ops, link};
}

const char *dbus_link_address(DbusLink *link) { return link->ops->address(link->link); }

void dbus_link_send(DbusLink *link, const Pairs &values) {
  std::vector<const char *> names, texts;
  names.reserve(values.size());
  texts.reserve(values.size());
  for (const auto &v : values) {
    names.push_back(v.first.c_str());
    texts.push_back(v.second.c_str());
  }
  link->ops->send(link->link, names.data(), texts.data(), values.size());
}

void dbus_link_flush(DbusLink *link) { link->ops->flush(link->link); }

} // namespace eventbus
