/* A C99 caller of the library: includes every public header under
 * -std=c99 -pedantic -Werror and calls into the library. */
#include <recordedtour/recordedtour.h>

#include <stddef.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

typedef char info_size_is_fixed[sizeof(RecordedTourInfo) == RECORDED_TOUR_INFO_SIZE ? 1 : -1];
typedef char param_size_is_fixed[sizeof(RecordedTourParam) == RECORDED_TOUR_PARAM_SIZE ? 1 : -1];
typedef char param_slot_is_last[offsetof(RecordedTourParam, slot) == 264 ? 1 : -1];

int main(void) {
  gint32 r = -1;
  get_random(3, 3, &r);
  if (r != 3) {
    fprintf(stderr, "get_random gave %d\n", (int)r);
    return 1;
  }

  {
    static char response[RESPONSE_BUFFER_SIZE];
    char name[] = "Entrance";
    char status[] = "stopped";
    RecordingListEntry entry;
    GPtrArray *entries = g_ptr_array_new();
    float version = 0.0f;
    gint32 length;
    entry.recording_id = 3;
    entry.nice_name = name;
    entry.status = status;
    entry.camera = 1;
    entry.default_loop_delay = 60;
    g_ptr_array_add(entries, &entry);
    if (tour_cgi_http_verify_schema_version("1", &version) != 0 || version != schema_versions[0] ||
        tour_cgi_http_get_highest_schema_version() != 1.0f || strcmp(schema_deprecated[0], "false") != 0) {
      fprintf(stderr, "schema version table or check differs\n");
      return 1;
    }
    length = tour_cgi_http_generate_list_success_message(response, entries, version);
    g_ptr_array_free(entries, TRUE);
    if (length <= 0 || strncmp(response, "HTTP/1.0 200 OK\r\n", 17) != 0 ||
        strstr(response, "<NiceName>Entrance</NiceName>") == NULL) {
      fprintf(stderr, "list response %d: %s\n", (int)length, response);
      return 1;
    }
    tour_cgi_http_send_response(-1, response, length); /* not open: returns at once */
  }
  puts("c99 consumer ran");
  return 0;
}
