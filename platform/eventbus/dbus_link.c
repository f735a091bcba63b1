/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* The link between the buses of several processes: a D-Bus connection to the
 * message bus named by EVENTBUS_ADDRESS. Each published event leaves as a
 * broadcast signal carrying its pairs in order; the signals of the other
 * processes arrive through a connection filter, on GDBus's own thread, and
 * are handed to the bus. A process's own signals come back from the message
 * bus too and are dropped there, since they were delivered locally already.
 *
 * This is the module dbus-link.so (link_module.h): only a process whose bus
 * is linked to others maps it, and GIO with it. */
#include <gio/gio.h>

#include "link_module.h"

#define LINK_PATH "/net/recordedtour/sim/EventBus"
#define LINK_INTERFACE "net.recordedtour.sim.EventBus"
#define LINK_SIGNAL "Event"

struct EventBusLink {
  GDBusConnection *connection;
  gchar *address;
  gchar *unique_name;
  const EventBusLinkHost *host;
};

/* Hands the link over to GDBus's thread through an atomic that thread
 * checkers see; GLib's own hand-off of the filter's data is invisible to
 * them. */
static EventBusLink *published;

static GDBusMessage *on_message(GDBusConnection *connection, GDBusMessage *message,
                                gboolean incoming, gpointer data) {
  (void)connection;
  (void)data;
  EventBusLink *link = g_atomic_pointer_get(&published);
  if (link == NULL || !incoming ||
      g_dbus_message_get_message_type(message) != G_DBUS_MESSAGE_TYPE_SIGNAL ||
      g_strcmp0(g_dbus_message_get_interface(message), LINK_INTERFACE) != 0 ||
      g_strcmp0(g_dbus_message_get_member(message), LINK_SIGNAL) != 0)
    return message;
  gboolean own = g_strcmp0(g_dbus_message_get_sender(message), link->unique_name) == 0;
  GVariant *body = g_dbus_message_get_body(message);
  if (!own && body != NULL && g_variant_is_of_type(body, G_VARIANT_TYPE("(a(ss))"))) {
    GVariant *array = g_variant_get_child_value(body, 0);
    gsize n = g_variant_n_children(array);
    gchar **names = g_new0(gchar *, n + 1), **values = g_new0(gchar *, n + 1);
    /* Copied by GLib itself ("s", not "&s"), so that the texts are written
     * on this thread. */
    for (gsize i = 0; i < n; i++)
      g_variant_get_child(array, i, "(ss)", &names[i], &values[i]);
    g_variant_unref(array);
    link->host->receive((const char *const *)names, (const char *const *)values, n);
    g_strfreev(names);
    g_strfreev(values);
  }
  g_object_unref(message);
  return NULL;
}

static EventBusLink *link_open(const char *address, const EventBusLinkHost *host) {
  GError *error = NULL;
  GDBusConnection *c = g_dbus_connection_new_for_address_sync(
      address,
      (GDBusConnectionFlags)(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                             G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      NULL, NULL, &error);
  if (c == NULL) {
    g_warning("eventbus: cannot connect to %s, events stay in this process: %s", address,
              error->message);
    g_error_free(error);
    return NULL;
  }
  g_dbus_connection_set_exit_on_close(c, FALSE);
  EventBusLink *link = g_new0(EventBusLink, 1);
  link->connection = c;
  link->address = g_strdup(address);
  link->unique_name = g_strdup(g_dbus_connection_get_unique_name(c));
  link->host = host;
  g_atomic_pointer_set(&published, link);
  /* A synchronous call: once it returns, the message bus routes the signals
   * to this process, so that a subscription made after this is not missed.
   * The filter comes afterwards: it enters the bus, which is not ready
   * before this returns. */
  GVariant *r = g_dbus_connection_call_sync(
      c, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "AddMatch",
      g_variant_new("(s)", "type='signal',interface='" LINK_INTERFACE "',member='" LINK_SIGNAL "'"),
      NULL, G_DBUS_CALL_FLAGS_NONE, -1, NULL, &error);
  if (r == NULL) {
    g_warning("eventbus: cannot listen on %s: %s", address, error->message);
    g_error_free(error);
  } else {
    g_variant_unref(r);
  }
  g_dbus_connection_add_filter(c, on_message, NULL, NULL);
  return link;
}

static const char *link_address(EventBusLink *link) { return link->address; }

static void link_send(EventBusLink *link, const char *const *names, const char *const *values,
                      size_t n) {
  GVariantBuilder b;
  g_variant_builder_init(&b, G_VARIANT_TYPE("a(ss)"));
  for (size_t i = 0; i < n; i++)
    g_variant_builder_add(&b, "(ss)", names[i], values[i]);
  GError *error = NULL;
  if (!g_dbus_connection_emit_signal(link->connection, NULL, LINK_PATH, LINK_INTERFACE,
                                     LINK_SIGNAL, g_variant_new("(a(ss))", &b), &error)) {
    g_warning("eventbus: cannot send an event: %s", error->message);
    g_error_free(error);
  }
}

static void link_flush(EventBusLink *link) {
  g_dbus_connection_flush_sync(link->connection, NULL, NULL);
}

__attribute__((visibility("default"))) const EventBusLinkOps *eventbus_link_module_ops(void) {
  static const EventBusLinkOps ops = {link_open, link_address, link_send, link_flush};
  return &ops;
}
