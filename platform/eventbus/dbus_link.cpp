// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

/* The link between the buses of several processes: a D-Bus connection to the
 * message bus named by EVENTBUS_ADDRESS. Each published event leaves as a
 * broadcast signal carrying its pairs in order; the signals of the other
 * processes arrive through a connection filter, on GDBus's own thread, and
 * join the dispatch queue. A process's own signals come back from the message
 * bus too and are dropped there, since they were delivered locally already. */
#include <gio/gio.h>

#include <atomic>

#include "bus.h"

namespace eventbus {

#define LINK_PATH "/net/recordedtour/sim/EventBus"
#define LINK_INTERFACE "net.recordedtour.sim.EventBus"
#define LINK_SIGNAL "Event"

struct DbusLink {
  GDBusConnection *connection;
  std::string address;
  std::string unique_name;
};

namespace {

/* Hands the link over to GDBus's thread in a way that thread checkers see;
 * GLib's own hand-off of the filter's data is invisible to them. */
std::atomic<DbusLink *> published;

GDBusMessage *on_message(GDBusConnection *, GDBusMessage *message, gboolean incoming,
                         gpointer) {
  DbusLink *link = published.load(std::memory_order_acquire);
  if (link == nullptr || !incoming || g_dbus_message_get_message_type(message) != G_DBUS_MESSAGE_TYPE_SIGNAL ||
      g_strcmp0(g_dbus_message_get_interface(message), LINK_INTERFACE) != 0 ||
      g_strcmp0(g_dbus_message_get_member(message), LINK_SIGNAL) != 0)
    return message;
  bool own = g_strcmp0(g_dbus_message_get_sender(message), link->unique_name.c_str()) == 0;
  GVariant *body = g_dbus_message_get_body(message);
  if (!own &&
      body != nullptr && g_variant_is_of_type(body, G_VARIANT_TYPE("(a(ss))"))) {
    Pairs values;
    GVariant *array = g_variant_get_child_value(body, 0);
    gsize n = g_variant_n_children(array);
    for (gsize i = 0; i < n; i++) {
      /* Copied by GLib itself ("s", not "&s"), so that the texts are written
       * on this thread. */
      gchar *name = nullptr, *value = nullptr;
      g_variant_get_child(array, i, "(ss)", &name, &value);
      values.emplace_back(name, value);
      g_free(name);
      g_free(value);
    }
    g_variant_unref(array);
    bus_receive(std::move(values));
  }
  g_object_unref(message);
  return nullptr;
}

} // namespace

DbusLink *dbus_link_open() {
  const char *address = g_getenv("EVENTBUS_ADDRESS");
  if (address == nullptr || *address == '\0')
    return nullptr;
  GError *error = nullptr;
  GDBusConnection *c = g_dbus_connection_new_for_address_sync(
      address,
      (GDBusConnectionFlags)(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                             G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  if (c == nullptr) {
    g_warning("eventbus: cannot connect to %s, events stay in this process: %s", address,
              error->message);
    g_error_free(error);
    return nullptr;
  }
  g_dbus_connection_set_exit_on_close(c, FALSE);
  auto *link = new DbusLink{c, address, g_dbus_connection_get_unique_name(c)};
  published.store(link, std::memory_order_release);
  /* A synchronous call: once it returns, the message bus routes the signals
   * to this process, so that a subscription made after this is not missed.
   * The filter comes afterwards: it enters the dispatcher, which is not ready
   * before this returns. */
  GVariant *r = g_dbus_connection_call_sync(
      c, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "AddMatch",
      g_variant_new("(s)", "type='signal',interface='" LINK_INTERFACE "',member='" LINK_SIGNAL "'"),
      nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
  if (r == nullptr) {
    g_warning("eventbus: cannot listen on %s: %s", address, error->message);
    g_error_free(error);
  } else {
    g_variant_unref(r);
  }
  g_dbus_connection_add_filter(c, on_message, nullptr, nullptr);
  return link;
}

const char *dbus_link_address(DbusLink *link) { return link->address.c_str(); }

void dbus_link_send(DbusLink *link, const Pairs &values) {
  GVariantBuilder b;
  g_variant_builder_init(&b, G_VARIANT_TYPE("a(ss)"));
  for (const auto &v : values)
    g_variant_builder_add(&b, "(ss)", v.first.c_str(), v.second.c_str());
  GError *error = nullptr;
  if (!g_dbus_connection_emit_signal(link->connection, nullptr, LINK_PATH, LINK_INTERFACE,
                                     LINK_SIGNAL, g_variant_new("(a(ss))", &b), &error)) {
    g_warning("eventbus: cannot send an event: %s", error->message);
    g_error_free(error);
  }
}

void dbus_link_flush(DbusLink *link) {
  g_dbus_connection_flush_sync(link->connection, nullptr, nullptr);
}

} // namespace eventbus
