/* A C99 caller of the library: includes every public header under
 * -std=c99 -pedantic -Werror and calls into the library. */
#include <recordedtour/recordedtour.h>

#include <stddef.h>
#include <stdio.h>
#include <time.h>

typedef char info_size_is_fixed[sizeof(RecordedTourInfo) == RECORDED_TOUR_INFO_SIZE ? 1 : -1];
typedef char param_size_is_fixed[sizeof(RecordedTourParam) == RECORDED_TOUR_PARAM_SIZE ? 1 : -1];
typedef char param_slot_is_last[offsetof(RecordedTourParam, slot) == 264 ? 1 : -1];

/* Every catalogue entry point, through its prototype as a C caller sees it. */
typedef void (*any_fn)(void);
static const any_fn catalogue_fns[] = {
    (any_fn)tour_key_file_init,
    (any_fn)tour_key_file_finalize,
    (any_fn)tour_key_file_valid,
    (any_fn)tour_key_file_generate_new_key_file,
    (any_fn)tour_key_file_recorded_tour_fetch_recorded_tour,
    (any_fn)tour_key_file_recorded_tour_fetch_all_recorded_tours,
    (any_fn)tour_key_file_recorded_tour_create_recorded_tour,
    (any_fn)tour_key_file_recorded_tour_delete_recorded_tour,
    (any_fn)tour_key_file_recorded_tour_get_free_recorded_tour,
    (any_fn)tour_key_file_recorded_tour_check_free_recorded_tour,
    (any_fn)tour_key_file_recorded_tour_get_recorded_tours,
    (any_fn)tour_key_file_recorded_tour_find_recorded_tour_id_by_tour,
    (any_fn)tour_key_file_recorded_tour_get_param,
    (any_fn)tour_key_file_recorded_tour_set_param,
};

int main(void) {
  size_t i;
  gint32 r = -1;
  /* The shipped library works on the host's catalogue and semaphore, which
   * this program must not touch: it only resolves the catalogue functions
   * and calls finalize, which without a handle does nothing. */
  for (i = 0; i < sizeof catalogue_fns / sizeof catalogue_fns[0]; i++) {
    if (catalogue_fns[i] == NULL) {
      fprintf(stderr, "catalogue function %u unresolved\n", (unsigned)i);
      return 1;
    }
  }
  tour_key_file_finalize();

  get_random(3, 3, &r);
  if (r != 3) {
    fprintf(stderr, "get_random gave %d\n", (int)r);
    return 1;
  }
  puts("c99 consumer ran");
  return 0;
}
