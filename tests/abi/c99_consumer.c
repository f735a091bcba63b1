/* A C99 caller of the library: includes every public header under
 * -std=c99 -pedantic -Werror and calls into the library. */
#include <recordedtour/recordedtour.h>

#include <stddef.h>
#include <stdio.h>
#include <time.h>

typedef char info_size_is_fixed[sizeof(RecordedTourInfo) == RECORDED_TOUR_INFO_SIZE ? 1 : -1];
typedef char param_size_is_fixed[sizeof(RecordedTourParam) == RECORDED_TOUR_PARAM_SIZE ? 1 : -1];
typedef char param_slot_is_last[offsetof(RecordedTourParam, slot) == 264 ? 1 : -1];

/* Compiles only while the recording-file functions keep these exact types. */
static gint32 (*const new_file_map)(void **, gint32 *, gint32 *, gint32, gint32) = get_mmap_of_new_file;
static gint32 (*const existing_file_map)(void **, gint32 *, gint32 *, gint32) = get_mmap_of_existing_file;
static gint32 (*const file_copy)(gint32, gint32) = recorded_tour_file_copy;
static gint32 (*const file_removals[2])(gint32) = {remove_recorded_tour_file, remove_recorded_temp_file};

int main(void) {
  gint32 r = -1;
  get_random(3, 3, &r);
  if (r != 3) {
    fprintf(stderr, "get_random gave %d\n", (int)r);
    return 1;
  }
  (void)new_file_map;
  (void)existing_file_map;
  (void)file_copy;
  (void)file_removals;
  /* Only looks at the host's recording directory: creates and removes
   * nothing, and the answer depends on the host. */
  printf("recording %d %s\n", (int)G_MININT32,
         recorded_tour_file_exists(G_MININT32) ? "exists" : "is absent");
  puts("c99 consumer ran");
  return 0;
}
