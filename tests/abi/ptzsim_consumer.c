/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* A C99 program of the PTZ head simulator, as a developer writes one
 * against the installed tree: built through the simulator's pkg-config
 * module alone, it plays three points on a simulated head and sees the
 * movement begin and end on the event bus. */
#include <ptzsim.h>

#include <stdio.h>
#include <string.h>

static int moves_begun, moves_ended, points_played;

static void on_event(Event *event, gpointer user_data) {
  const char *moving = event_get_value(event, PTZSIM_IS_MOVING);
  (void)user_data;
  if (moving != NULL && strcmp(moving, "1") == 0)
    moves_begun++;
  else if (moving != NULL)
    moves_ended++;
  event_free(event);
}

static void on_point(const ptzsim_point *point, void *user_data) {
  (void)point;
  (void)user_data;
  points_played++;
}

int main(void) {
  const ptzsim_point points[] = {{0, 0, 1000, 0}, {450, 150, 1150, 10}, {900, 300, 1300, 20}};
  char channel[PTZSIM_NAME_SIZE];
  EventConsumer *consumer = event_consumer_new("ptzsim consumer");
  SubscribeExpression *expression = subscribe_expression_new();
  ptzsim_head *head = ptzsim_head_new(0, 3);
  gint32 id;
  int played;

  subscribe_expression_add_key_value(expression, PTZSIM_TOPIC1, PTZSIM_MOVE);
  subscribe_expression_add_key_value(expression, PTZSIM_TOPIC2, ptzsim_channel_name(channel, 3));
  id = event_consumer_subscribe(consumer, expression, on_event, NULL);
  subscribe_expression_free(expression);
  played = ptzsim_head_play(head, points, 3, on_point, NULL) == 0 && ptzsim_head_wait(head) == 0;
  ptzsim_head_free(head);
  event_consumer_unsubscribe(consumer, id, NULL);
  event_consumer_free(consumer);
  if (!played || points_played != 3 || moves_begun != 1 || moves_ended != 1) {
    fprintf(stderr, "ptzsim consumer: played %d, %d points, %d movements begun, %d ended\n",
            played, points_played, moves_begun, moves_ended);
    return 1;
  }
  printf("ptzsim consumer: a head played through its pkg-config module\n");
  return 0;
}
