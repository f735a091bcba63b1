/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* The floor of the CGI's list request: the same work by hand on bare GLib.
 * It takes the catalogue's semaphore, loads the catalogue as a key file,
 * reads the five values of each slot, formats the same HTTP response and
 * writes it. Built twice, with GObject linked and without.
 *
 *   cgi_process_floor CATALOGUE SEMAPHORE [--report] */
#include <fcntl.h>
#include <semaphore.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <glib.h>

#include "harness/process_maps.h"

/* Runs straight through once: main gathers the XML in body while it holds the semaphore, and
   read_int helps decide which slots count as recordings. The HTTP header goes in front only after
   the semaphore is released, because Content-Length needs the finished size of body. Too few
   arguments exit with 2; a semaphore that cannot be opened, a failed load or a failed write exits
   with 1. */
#define NAMESPACE_URI "http://" TOUR_CGI_NAMESPACE_HOST "/qelva/http_cgi/recordedtour1"

/* Accepts a value only if the number takes up all of it: "42" gives 42, while a missing key, an
   empty value and "42x" give FALSE. *out counts only on TRUE, since "42x" still stores 42 there. */
static gboolean read_int(GKeyFile *kf, const char *group, const char *key, gint64 *out) {
  gchar *text = g_key_file_get_value(kf, group, key, NULL);
  gchar *end = NULL;
  gboolean ok = text != NULL && *text != '\0';
  if (ok)
    *out = g_ascii_strtoll(text, &end, 10);
  ok = ok && *end == '\0';
  g_free(text);
  return ok;
}

int main(int argc, char **argv) {
  if (argc < 3)
    return 2;
  /* The mode and the count of 1 apply only if this call creates the semaphore; an existing one
     keeps its count. */
  sem_t *sem = sem_open(argv[2], O_CREAT, 0666, 1);
  if (sem == SEM_FAILED)
    return 1;
  GString *body = g_string_new("<?xml version=\"1.0\" encoding=\"UTF-8\"?><RecordedTourResponse "
                               "xmlns=\"" NAMESPACE_URI "\" xmlns:xsi=\"http://www.w3.org/2001/"
                               "XMLSchema-instance\" xsi:schemaLocation=\"" NAMESPACE_URI
                               "\" SchemaVersion=\"1.0\"><Success><ListSuccess>");
  sem_wait(sem);
  GKeyFile *kf = g_key_file_new();
  gboolean loaded = g_key_file_load_from_file(kf, argv[1], G_KEY_FILE_KEEP_COMMENTS, NULL);
  for (int slot = 0; loaded && slot < 10; slot++) {
    char group[32];
    snprintf(group, sizeof group, "recordedtour%d", slot);
    gint64 id, camera, loopdelay;
    gchar *name = g_key_file_get_value(kf, group, "name", NULL);
    gchar *status = g_key_file_get_value(kf, group, "status", NULL);
    /* A slot with an empty id, camera or loopdelay stops here and is left out without failing the
       request. */
    if (read_int(kf, group, "id", &id) && read_int(kf, group, "camera", &camera) &&
        read_int(kf, group, "loopdelay", &loopdelay) && name != NULL && status != NULL) {
      gchar *name_xml = g_markup_escape_text(name, -1);
      gchar *status_xml = g_markup_escape_text(status, -1);
      g_string_append_printf(body,
                             "<RecordingInformation><RecordingId>%d</RecordingId><NiceName>%s"
                             "</NiceName><Status>%s</Status><Camera>%d</Camera>"
                             "<DefaultLoopDelay>%d</DefaultLoopDelay></RecordingInformation>",
                             (int)id, name_xml, status_xml, (int)camera, (int)loopdelay);
      g_free(name_xml);
      g_free(status_xml);
    }
    g_free(name);
    g_free(status);
  }
  sem_post(sem);
  sem_close(sem);
  g_key_file_free(kf);
  g_string_append(body, "</ListSuccess></Success></RecordedTourResponse>");
  char response[4096];
  /* snprintf returns the length it needed, not the length it stored, so an n of 4096 or more means
     a cut response, which is refused below before any byte is written. */
  int n = snprintf(response, sizeof response,
                   "HTTP/1.0 200 OK\r\nContent-Type: text/xml\r\nContent-Length: %u\r\n\r\n%s",
                   (unsigned)body->len, body->str);
  g_string_free(body, TRUE);
  if (!loaded || n < 0 || (size_t)n >= sizeof response || write(1, response, (size_t)n) != n)
    return 1;
  close(1);
  if (argc > 3 && strcmp(argv[3], "--report") == 0)
    fprintf(stderr, "objects %d rss_kib %ld\n", process_maps_objects(), process_maps_rss_kib());
  return 0;
}
