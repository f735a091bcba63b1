/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/**
 * @file recordedtour/events.h
 * @brief PTZ event subscriptions: the owner of the PTZ control queue, and per
 * channel whether the head is at a preset position and whether it is moving.
 *
 * Each subscription hands the events of its topic to one callback of the
 * caller's, called on the event bus's dispatch thread with the caller's
 * user_data first. Texts handed to a callback belong to the event and are
 * valid only during the call. The library starts no thread of its own.
 *
 * **Locks and blocking.** Each family (control queue, presets, movement)
 * keeps its record under a mutex of its own, never held while the bus or a
 * callback runs. The subscribing functions call into the event bus and may
 * block for as long as it takes to accept a subscription. A cleanup or
 * disable returns only after a callback of that subscription already running
 * on another thread has returned, so it may block for as long as that
 * callback runs; called from inside the callback itself it does not wait.
 * Two callbacks running at once on two threads must therefore not disable
 * each other's channels. Once a cleanup or disable has returned, the
 * callback is not called again and its user_data may be freed. This holds
 * also when a callback has ended its own subscription: a later cleanup or
 * disable of it from another thread finds nothing to end, yet still returns
 * only after that callback has returned.
 *
 * **Logging.** None: an error of the bus when a subscription is ended is
 * dropped, and a subscription the bus refuses simply delivers nothing.
 *
 * **Assertions.** A NULL callback (or, for the channel families, a NULL
 * user_data), or a channel outside 1 to #IMAGE_SOURCES (other than -1 where
 * allowed), ends the process (abort) with GLib's assertion message.
 */
#ifndef RECORDEDTOUR_EVENTS_H
#define RECORDEDTOUR_EVENTS_H

#include <glib.h>

G_BEGIN_DECLS

/** The image sources (channels) of the camera, numbered 1 to IMAGE_SOURCES. */
#define IMAGE_SOURCES 11

/**
 * Receives a control-queue event.
 *
 * @param user_data           the user_data given to control_queue_events_init().
 * @param configuration_token the event's "PTZConfigurationToken" read as a
 *                            decimal number, its low 32 bits.
 * @param queue_owner         the event's "queue_owner" text, valid only
 *                            during the call.
 */
typedef void (*ControlQueueOwnerCallback)(gpointer user_data, gint32 configuration_token,
                                          const gchar *queue_owner);

/**
 * Receives a preset event of one channel.
 *
 * @param user_data the user_data given to preset_events_init().
 * @param on_preset the event's "on_preset" read as a decimal number, its low
 *                  32 bits: not 0 when the head is at a preset position.
 */
typedef void (*PresetEventCallback)(gpointer user_data, gint32 on_preset);

/**
 * Receives a movement event of one channel.
 *
 * @param user_data the user_data given to tour_moving_events_enable().
 * @param is_moving 1 when the event's "is_moving" is a number other than 0,
 *                  else 0.
 */
typedef void (*MovingEventCallback)(gpointer user_data, gboolean is_moving);

/**
 * Subscribes this process to the control-queue events ("topic0" =
 * "PTZController", "topic1" = "ControlQueue") and hands each event that has
 * both a "queue_owner" and a "PTZConfigurationToken" to @p callback.
 *
 * Call it again only after control_queue_events_cleanup().
 *
 * @param callback  not NULL.
 * @param user_data handed to the callback; the caller's, may be NULL. It
 *                  must stay valid until control_queue_events_cleanup()
 *                  has returned.
 */
void control_queue_events_init(ControlQueueOwnerCallback callback, gpointer user_data);

/**
 * Ends the control-queue subscription, if the bus accepted one. Once it
 * returns the callback is not called again, and no call of it is under way
 * on another thread: such a call is waited for, also when there was no
 * subscription left to end (the callback may have ended it itself). A call
 * on the calling thread (the callback itself) is not waited for.
 */
void control_queue_events_cleanup(void);

/**
 * Prepares the table of preset subscriptions. Call it before the first
 * preset_events_init(); later calls do nothing.
 */
void initialize_subscriber_queue(void);

/**
 * Subscribes @p channel to the preset events ("topic1" = "PTZPresets"),
 * replacing an earlier subscription of that channel.
 *
 * The subscription names the channel ("topic2" = "Channel_<n>"), so it
 * receives the events of this channel alone: an event calls the callback of
 * its own channel once, however many channels are enabled, and an event of
 * a channel that is not enabled calls nothing. The handler routes by the
 * event's "topic2" to the first enabled channel of that name and calls at
 * most one callback; an event needs "topic2", "on_preset" and
 * "PresetToken", and one with the token -1 is dropped (see docs/events.md).
 *
 * @param callback  not NULL.
 * @param user_data handed to the callback; the caller's, not NULL, valid
 *                  until preset_events_cleanup() of the channel has returned.
 * @param channel   1 to #IMAGE_SOURCES.
 */
void preset_events_init(PresetEventCallback callback, gpointer user_data, gint32 channel);

/**
 * Ends the preset subscription of @p channel, with the same guarantee as
 * control_queue_events_cleanup(), for the callbacks of that channel alone:
 * one under way on another thread is waited for, also when the channel is
 * no longer enabled. A channel that is not enabled, or -1, ends nothing.
 *
 * @param channel 1 to #IMAGE_SOURCES, or -1.
 */
void preset_events_cleanup(gint32 channel);

/**
 * Prepares the table of movement subscriptions. Call it before the first
 * tour_moving_events_enable(); later calls do nothing.
 */
void tour_moving_events_init(void);

/**
 * Subscribes @p channel to the movement events ("topic1" = "Move"),
 * replacing an earlier subscription of that channel. Subscribed and routed
 * as the preset events are, so each event calls its channel's callback
 * once; an event needs "topic2" and "is_moving".
 *
 * @param callback  not NULL.
 * @param user_data handed to the callback; the caller's, not NULL, valid
 *                  until tour_moving_events_disable() of the channel has
 *                  returned.
 * @param channel   1 to #IMAGE_SOURCES.
 */
void tour_moving_events_enable(MovingEventCallback callback, gpointer user_data, gint32 channel);

/**
 * Ends the movement subscription of @p channel, with the same guarantee as
 * control_queue_events_cleanup(), for the callbacks of that channel alone:
 * one under way on another thread is waited for, also when the channel is
 * no longer enabled. A channel that is not enabled, or -1, ends nothing.
 *
 * @param channel 1 to #IMAGE_SOURCES, or -1.
 */
void tour_moving_events_disable(gint32 channel);

G_END_DECLS

#endif
