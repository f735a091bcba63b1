/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* PTZ event subscriptions: the owner of the PTZ control queue, and per
 * channel whether the head is at a preset position and whether it is moving.
 * Each subscription hands the events of its topic to one callback of the
 * caller's, called on the event bus's dispatch thread with the caller's
 * user_data first. Texts handed to a callback belong to the event and are
 * valid only during the call. */
#ifndef RECORDEDTOUR_EVENTS_H
#define RECORDEDTOUR_EVENTS_H

#include <glib.h>

G_BEGIN_DECLS

/* The image sources (channels) of the camera, numbered 1 to IMAGE_SOURCES. */
#define IMAGE_SOURCES 11

/* configuration_token: the event's "PTZConfigurationToken" as a number, its
 * low 32 bits; queue_owner: the event's "queue_owner" text. */
typedef void (*ControlQueueOwnerCallback)(gpointer user_data, gint32 configuration_token,
                                          const gchar *queue_owner);
/* on_preset: the event's "on_preset" as a number, its low 32 bits. */
typedef void (*PresetEventCallback)(gpointer user_data, gint32 on_preset);
/* is_moving: 1 when the event's "is_moving" is a number other than 0, else 0. */
typedef void (*MovingEventCallback)(gpointer user_data, gboolean is_moving);

/* Subscribes this process to the control-queue events and hands them to
 * callback (not NULL); user_data may be NULL. Call it again only after
 * control_queue_events_cleanup. */
void control_queue_events_init(ControlQueueOwnerCallback callback, gpointer user_data);
/* Ends the control-queue subscription, if there is one. Once it returns the
 * callback is not called again, and no call of it is under way on another
 * thread: such a call is waited for, also when there was no subscription
 * left to end (the callback may have ended it itself). A call on the
 * calling thread (the callback itself) is not waited for. */
void control_queue_events_cleanup(void);

/* Preset events. initialize_subscriber_queue comes before the first
 * preset_events_init; preset_events_init sets callback and user_data (both
 * not NULL) for channel (1 to IMAGE_SOURCES), replacing an earlier
 * subscription of that channel; preset_events_cleanup ends the channel's
 * subscription (-1: nothing) with the same guarantee as
 * control_queue_events_cleanup, for the callbacks of that channel alone. */
void initialize_subscriber_queue(void);
void preset_events_init(PresetEventCallback callback, gpointer user_data, gint32 channel);
void preset_events_cleanup(gint32 channel);

/* Movement events, the same way as the preset events. */
void tour_moving_events_init(void);
void tour_moving_events_enable(MovingEventCallback callback, gpointer user_data, gint32 channel);
void tour_moving_events_disable(gint32 channel);

G_END_DECLS

#endif
