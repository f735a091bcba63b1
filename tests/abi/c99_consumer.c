/* A C99 caller of the library: includes every public header under
 * -std=c99 -pedantic -Werror and calls into the library. */
#include <recordedtour/recordedtour.h>

#include <stddef.h>
#include <stdio.h>
#include <time.h>

typedef char info_size_is_fixed[sizeof(RecordedTourInfo) == RECORDED_TOUR_INFO_SIZE ? 1 : -1];
typedef char param_size_is_fixed[sizeof(RecordedTourParam) == RECORDED_TOUR_PARAM_SIZE ? 1 : -1];
typedef char param_slot_is_last[offsetof(RecordedTourParam, slot) == 264 ? 1 : -1];
typedef char image_sources_is_11[IMAGE_SOURCES == 11 ? 1 : -1];

/* Event callbacks as a C caller writes them. */
static void on_owner(gpointer user_data, gint32 token, const gchar *owner) {
  (void)user_data, (void)token, (void)owner;
}
static void on_preset(gpointer user_data, gint32 on_preset_value) {
  (void)user_data, (void)on_preset_value;
}
static void on_move(gpointer user_data, gboolean is_moving) { (void)user_data, (void)is_moving; }

int main(void) {
  gint32 r = -1;
  /* The event functions that reach no event bus: the tables, and the
   * disables and cleanup of what was never enabled. */
  ControlQueueOwnerCallback owner_cb = on_owner;
  PresetEventCallback preset_cb = on_preset;
  MovingEventCallback move_cb = on_move;
  void (*enable_preset)(PresetEventCallback, gpointer, gint32) = preset_events_init;
  void (*enable_move)(MovingEventCallback, gpointer, gint32) = tour_moving_events_enable;
  void (*init_owner)(ControlQueueOwnerCallback, gpointer) = control_queue_events_init;
  initialize_subscriber_queue();
  tour_moving_events_init();
  preset_events_cleanup(-1);
  preset_events_cleanup(3);
  tour_moving_events_disable(-1);
  control_queue_events_cleanup();
  if (owner_cb == NULL || preset_cb == NULL || move_cb == NULL || enable_preset == NULL ||
      enable_move == NULL || init_owner == NULL) {
    fputs("event functions unresolved\n", stderr);
    return 1;
  }
  get_random(3, 3, &r);
  if (r != 3) {
    fprintf(stderr, "get_random gave %d\n", (int)r);
    return 1;
  }
  puts("c99 consumer ran");
  return 0;
}
