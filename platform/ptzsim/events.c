/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* The PTZ events: built as texts, or published from numbers. */
#include <stdio.h>

#include <eventbus_sim.h>

#include "export.h"
#include "ptzsim.h"

/* out must have room for PTZSIM_NAME_SIZE bytes, as no size is passed; a longer name is cut to
   fit. Returning out lets the call stand as an argument. */
PTZSIM_API char *ptzsim_channel_name(char *out, int channel) {
  snprintf(out, PTZSIM_NAME_SIZE, PTZSIM_CHANNEL, channel);
  return out;
}

/* topic0 and topic1, then each (name, value) whose value is not NULL. */
static Event *event_of(const char *topic1, const char *const *pairs, size_t n) {
  Event *event =
      event_new_with_values(PTZSIM_TOPIC0, PTZSIM_CONTROLLER, PTZSIM_TOPIC1, topic1, NULL);
  /* n counts strings, not pairs: 4 visits i = 0 and 2. A skipped pair shifts the later ones, so
     without an owner the token has index 2 instead of 3. */
  for (size_t i = 0; i + 1 < n; i += 2)
    if (pairs[i + 1] != NULL)
      event_set_value(event, pairs[i], pairs[i + 1]);
  return event;
}

PTZSIM_API Event *ptzsim_owner_event_new(const char *token, const char *owner) {
  const char *const pairs[] = {PTZSIM_QUEUE_OWNER, owner, PTZSIM_CONFIGURATION_TOKEN, token};
  return event_of(PTZSIM_CONTROL_QUEUE, pairs, 4);
}

PTZSIM_API Event *ptzsim_preset_event_new(const char *channel_name, const char *on_preset,
                                          const char *preset_token) {
  const char *const pairs[] = {PTZSIM_TOPIC2, channel_name, PTZSIM_ON_PRESET, on_preset,
                               PTZSIM_PRESET_TOKEN, preset_token};
  return event_of(PTZSIM_PRESETS, pairs, 6);
}

PTZSIM_API Event *ptzsim_move_event_new(const char *channel_name, const char *is_moving) {
  const char *const pairs[] = {PTZSIM_TOPIC2, channel_name, PTZSIM_IS_MOVING, is_moving};
  return event_of(PTZSIM_MOVE, pairs, 4);
}

/* Takes event over. The flush makes handlers in this process finish before the return, except on
   the dispatch thread, so hold no lock that a handler needs. */
PTZSIM_API void ptzsim_publish_event(Event *event) {
  event_publish(event);
  eventbus_flush();
}

PTZSIM_API void ptzsim_publish_owner(int32_t token, const char *owner) {
  /* Enough for the longest value, -2147483648: 11 characters and the terminator. */
  char text[16];
  snprintf(text, sizeof text, "%d", (int)token);
  ptzsim_publish_event(ptzsim_owner_event_new(text, owner));
}

/* The buffers may end with this call because the event keeps copies of their texts. */
PTZSIM_API void ptzsim_publish_preset(int channel, int32_t on_preset, int32_t preset_token) {
  char name[PTZSIM_NAME_SIZE], value[16], token[16];
  snprintf(value, sizeof value, "%d", (int)on_preset);
  snprintf(token, sizeof token, "%d", (int)preset_token);
  ptzsim_publish_event(ptzsim_preset_event_new(ptzsim_channel_name(name, channel), value, token));
}

/* Every nonzero is_moving is published as "1", so -1 and 2 look alike to consumers. */
PTZSIM_API void ptzsim_publish_move(int channel, int is_moving) {
  char name[PTZSIM_NAME_SIZE];
  ptzsim_publish_event(
      ptzsim_move_event_new(ptzsim_channel_name(name, channel), is_moving ? "1" : "0"));
}
