/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

#include "cgi_request.h"

#include <stdio.h>

#include <recordedtour/recordedtour.h>

/* Supplies a catalogue of ten slots, with recordings in the even ones and empty values in the odd
   ones, and a list request that fetches the recordings, builds the response and sends it to fd.
   The request brackets this work with the key file's init and finalize, and finalizes on failure
   too. Both functions return a negative number on failure. */
int cgi_request_write_catalogue(const char *path) {
  static const char *const names[] = {"Harbour", "Gate&Yard", "Roof", "Carpark", "Dock"};
  static const char *const statuses[] = {"stopped", "playing", "stopped", "recording",
                                         "stopped"};
  GString *text = g_string_new(NULL);
  for (int slot = 0; slot < 10; slot++) {
    g_string_append_printf(text, "[recordedtour%d]\n", slot);
    if (slot % 2 == 0) {
      /* Slot 6, for example, gives i = 3: Carpark, recording, id 3, camera 2 and loopdelay 105. */
      int i = slot / 2;
      g_string_append_printf(text, "name=%s\nstatus=%s\nid=%d\ncamera=%d\nloopdelay=%d\n\n",
                             names[i], statuses[i], i, 1 + i % 2, 60 + 15 * i);
    } else {
      g_string_append(text, "name=\nstatus=\nid=\ncamera=\nloopdelay=\n\n");
    }
  }
  gboolean ok = g_file_set_contents(path, text->str, (gssize)text->len, NULL);
  g_string_free(text, TRUE);
  return ok ? 0 : -1;
}

int cgi_request(int fd) {
  RecordedTourInfo infos[10];
  RecordingListEntry entries[10];
  static char buf[RESPONSE_BUFFER_SIZE];
  tour_key_file_init();
  /* Stays -1 if the fetch fails, so that nothing is sent. */
  gint32 length = -1;
  if (tour_key_file_recorded_tour_fetch_all_recorded_tours(infos, 10) == 0) {
    /* The array has no free function, so freeing it later leaves the entries alone, which live on
       the stack. */
    GPtrArray *list = g_ptr_array_new();
    for (int i = 0; i < 10; i++) {
      if (infos[i].id < 0)
        continue;
      entries[i].recording_id = infos[i].id;
      entries[i].nice_name = infos[i].name;
      entries[i].status = infos[i].status;
      entries[i].camera = infos[i].camera;
      entries[i].default_loop_delay = infos[i].loopdelay;
      g_ptr_array_add(list, &entries[i]);
    }
    length = tour_cgi_http_generate_list_success_message(buf, list, 1.0f);
    g_ptr_array_free(list, TRUE);
  }
  tour_key_file_finalize();
  if (length < 0)
    return -1;
  tour_cgi_http_send_response(fd, buf, length);
  return length;
}
