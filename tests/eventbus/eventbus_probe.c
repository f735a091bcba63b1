/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* A second process on the simulated event bus, for the cross-process tests.
 *
 *   eventbus_probe publish NAME=VALUE...
 *   eventbus_probe listen COUNT [--publish NAME=VALUE,...] [NAME=VALUE...]
 *
 * listen subscribes with the given pairs, publishes the --publish event if
 * any, prints "ready", then prints each event it receives as its pairs in
 * order, and exits after COUNT events. */
#include <eventbus_sim.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t done = PTHREAD_COND_INITIALIZER;
static int remaining;

static int add_pair(Event *event, char *pair) {
  char *eq = strchr(pair, '=');
  if (eq == NULL)
    return -1;
  *eq = '\0';
  event_set_value(event, pair, eq + 1);
  return 0;
}

static void print_event(Event *event, gpointer user_data) {
  static const char *const names[] = {"topic0", "topic1", "topic2", "n", "own", NULL};
  (void)user_data;
  pthread_mutex_lock(&lock);
  if (remaining > 0) {
    const char *sep = "";
    for (int i = 0; names[i] != NULL; i++)
      if (event_get_index(event, names[i]) >= 0) {
        printf("%s%s=%s", sep, names[i], event_get_value(event, names[i]));
        sep = " ";
      }
    printf("\n");
    fflush(stdout);
    if (--remaining == 0)
      pthread_cond_signal(&done);
  }
  pthread_mutex_unlock(&lock);
  event_free(event);
}

int main(int argc, char **argv) {
  if (argc >= 2 && strcmp(argv[1], "publish") == 0) {
    Event *event = event_new();
    for (int i = 2; i < argc; i++)
      if (add_pair(event, argv[i]) != 0)
        return 2;
    event_publish(event);
    eventbus_flush();
    return 0;
  }
  if (argc < 3 || strcmp(argv[1], "listen") != 0)
    return 2;
  remaining = atoi(argv[2]);
  SubscribeExpression *expression = subscribe_expression_new();
  Event *own = NULL;
  for (int i = 3; i < argc; i++) {
    if (strcmp(argv[i], "--publish") == 0 && i + 1 < argc) {
      own = event_new();
      for (char *p = strtok(argv[++i], ","); p != NULL; p = strtok(NULL, ","))
        add_pair(own, p);
      continue;
    }
    char *eq = strchr(argv[i], '=');
    if (eq == NULL)
      return 2;
    *eq = '\0';
    subscribe_expression_add_key_value(expression, argv[i], eq + 1);
  }
  EventConsumer *consumer = event_consumer_new("probe");
  gint32 id = event_consumer_subscribe(consumer, expression, print_event, NULL);
  subscribe_expression_free(expression);
  if (id <= 0)
    return 1;
  if (own != NULL) {
    event_publish(own);
    eventbus_flush();
  }
  printf("ready %s\n", eventbus_sim_address() ? "shared" : "private");
  fflush(stdout);
  pthread_mutex_lock(&lock);
  while (remaining > 0)
    pthread_cond_wait(&done, &lock);
  pthread_mutex_unlock(&lock);
  event_consumer_unsubscribe(consumer, id, NULL);
  event_consumer_free(consumer);
  return 0;
}
