/* A C99 caller of the library: includes every public header under
 * -std=c99 -pedantic -Werror and calls into the library. */
#include <recordedtour/recordedtour.h>

#include <stddef.h>
#include <stdio.h>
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
  puts("c99 consumer ran");
  return 0;
}
