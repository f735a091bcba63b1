/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* The PTZ head simulator, for development builds: what the camera's PTZ
 * control publishes, published into the simulated platform (the status cache
 * of statuscache_sim.h and the event bus of eventbus_sim.h), so that a tour
 * daemon, a test or a demo sees a head that moves.
 *
 * The names below are the ones the PTZ control publishes under, and this
 * header is the one place where the simulated side spells them. It offers
 * three levels:
 *
 *  - single publications: a position (ptzsim_publish_position), the owner of
 *    the control queue, a preset reached or left, a movement begun or ended
 *    (ptzsim_publish_owner, _preset, _move), each handled by this process's
 *    subscriptions when the call returns;
 *  - events as texts (ptzsim_*_event_new), for a tool or a test that sends
 *    what a real head would not: any value, or one left out;
 *  - a head (ptzsim_head): a position that is published whole, presets that
 *    are reached and left, movements, and the playback of a list of
 *    positions over time from a thread of its own, as a tour is played.
 *
 * Events are built with event_new_with_values and event_set_value only,
 * never with event_new or event_free, which another library of the process
 * (libevent) may define as well. Every function is thread-safe. */
#ifndef PTZSIM_H
#define PTZSIM_H

#include <stddef.h>
#include <stdint.h>

#include <eventbus.h>

G_BEGIN_DECLS

/* The soname, for a program that opens the simulator with dlopen. */
#define PTZSIM_SONAME "libptzsim.so.1"

/* ---- names -------------------------------------------------------------- */

/* The status cache group of PTZ head N (an unsigned number) and its keys. */
#define PTZSIM_POSITION_GROUP "PTZ_POSITION_IS%u"
#define PTZSIM_PAN_KEY "PAN_MECH_STEPS"
#define PTZSIM_TILT_KEY "TILT_MECH_STEPS"
#define PTZSIM_ZOOM_KEY "ZOOM_QELVA"

/* Every PTZ event has "topic0" = PTZSIM_CONTROLLER and "topic1" = its kind;
 * the preset and movement events name their channel (image source) in
 * "topic2" = "Channel_<n>". */
#define PTZSIM_TOPIC0 "topic0"
#define PTZSIM_TOPIC1 "topic1"
#define PTZSIM_TOPIC2 "topic2"
#define PTZSIM_CONTROLLER "PTZController"
#define PTZSIM_CHANNEL "Channel_%d"

/* The owner of the PTZ control queue: its name and the PTZ configuration
 * token, a decimal number. */
#define PTZSIM_CONTROL_QUEUE "ControlQueue"
#define PTZSIM_QUEUE_OWNER "queue_owner"
#define PTZSIM_CONFIGURATION_TOKEN "PTZConfigurationToken"

/* A preset reached (on_preset 1) or left (0), with the preset's token. A
 * token of PTZSIM_NO_PRESET names no preset: readers drop such an event. */
#define PTZSIM_PRESETS "PTZPresets"
#define PTZSIM_ON_PRESET "on_preset"
#define PTZSIM_PRESET_TOKEN "PresetToken"
#define PTZSIM_NO_PRESET (-1)

/* A movement begun (is_moving 1) or ended (0). */
#define PTZSIM_MOVE "Move"
#define PTZSIM_IS_MOVING "is_moving"

/* Room for a group or channel name, with its NUL, whatever the number. */
#define PTZSIM_NAME_SIZE 32

/* The group of head index ("PTZ_POSITION_IS<index>") in out, which has
 * PTZSIM_NAME_SIZE bytes; returns out. */
char *ptzsim_position_group(char *out, unsigned index);
/* The name of channel ("Channel_<channel>") in out, which has
 * PTZSIM_NAME_SIZE bytes; returns out. */
char *ptzsim_channel_name(char *out, int channel);

/* ---- positions ---------------------------------------------------------- */

/* Publishes the position of head index into the status cache, the three
 * values at once. 0, or -1 with errno (that of sc_sim_set_values). */
int ptzsim_publish_position(unsigned index, int32_t pan, int32_t tilt, int32_t zoom);
/* Makes the next reads of head index's position short or failing, as
 * sc_sim_short_reads does for its group. 0, or -1 with errno (ENOENT: no
 * position published). */
int ptzsim_short_reads(unsigned index, unsigned reads, int deliver);
/* Removes the position of head index from the status cache. 0 (also when
 * there was none), or -1 with errno. */
int ptzsim_remove_position(unsigned index);

/* ---- events ------------------------------------------------------------- */

/* New PTZ events with these texts, not yet published: publish them with
 * event_publish (or ptzsim_publish_event). A NULL text leaves its value out;
 * the others keep their order: topic0, topic1, then topic2, then the
 * values in the order of the arguments. */
Event *ptzsim_owner_event_new(const char *token, const char *owner);
Event *ptzsim_preset_event_new(const char *channel_name, const char *on_preset,
                               const char *preset_token);
Event *ptzsim_move_event_new(const char *channel_name, const char *is_moving);

/* Publishes event (taking it over) and returns when this process's
 * subscriptions have handled it (eventbus_flush). */
void ptzsim_publish_event(Event *event);

/* Publish one event each, as the PTZ control does, and return when this
 * process's subscriptions have handled it. */
void ptzsim_publish_owner(int32_t token, const char *owner);
void ptzsim_publish_preset(int channel, int32_t on_preset, int32_t preset_token);
void ptzsim_publish_move(int channel, int is_moving);

/* ---- the head ----------------------------------------------------------- */

/* Where the head is at_ms milliseconds after the start of a movement; the
 * fields in the order, and of the size, of a recorded position. */
typedef struct ptzsim_point {
  int32_t pan;
  int32_t tilt;
  int32_t zoom;
  int32_t at_ms;
} ptzsim_point;

/* Called on the head's thread right after each point of a playback is
 * published. It must not stop, wait for or free the head. */
typedef void (*ptzsim_point_func)(const ptzsim_point *point, void *user_data);

/* A head does one operation at a time: a place, a move, or a playback from
 * its start to its end. Another one meanwhile is refused with EBUSY. */
typedef struct ptzsim_head ptzsim_head;

/* A head that publishes its position as head index of the status cache and
 * its preset and movement events on channel. It publishes nothing until it
 * is placed or moved. Free it with ptzsim_head_free. */
ptzsim_head *ptzsim_head_new(unsigned index, int channel);
/* Stops a playback under way (as ptzsim_head_stop) and frees the head.
 * NULL is ignored. */
void ptzsim_head_free(ptzsim_head *head);

/* Puts the head at (pan, tilt, zoom) at once, as it stands when the camera
 * starts, with no movement: publishes the position and, when preset is not
 * PTZSIM_NO_PRESET, that preset reached (first the preset it was at left,
 * if another). 0; or -1 with errno: EBUSY, or that of the position's
 * publication (then no event is published). */
int ptzsim_head_place(ptzsim_head *head, int32_t pan, int32_t tilt, int32_t zoom,
                      int32_t preset);
/* Moves the head to (pan, tilt, zoom): the preset it was at is left, a
 * movement begins, the position is published and the movement ends. 0; or
 * -1 with errno: EBUSY, or that of the publication (the movement ends all
 * the same). */
int ptzsim_head_move_to(ptzsim_head *head, int32_t pan, int32_t tilt, int32_t zoom);

/* Plays n points (copied) from a thread of the head's: before it returns,
 * the preset the head was at is left and a movement begins; then each point
 * is published at its at_ms after the call (at once when that time has
 * passed; a negative at_ms counts as 0) and handed to on_point (may be
 * NULL) with user_data; after the last one, or when stopped, the movement
 * ends. 0; or -1 with errno: EINVAL for NULL points with n > 0, EBUSY, or
 * that of the thread's creation (nothing published). */
int ptzsim_head_play(ptzsim_head *head, const ptzsim_point *points, size_t n,
                     ptzsim_point_func on_point, void *user_data);
/* Waits until the playback has ended (at once without one). 0, or -1 with
 * errno when a publication of the playback failed, which ends it. Like
 * ptzsim_head_stop and ptzsim_head_free, not to be called from a handler
 * of this process's event bus: the playback waits for those handlers. */
int ptzsim_head_wait(ptzsim_head *head);
/* Ends the playback under way before its next point, and waits for it, as
 * ptzsim_head_wait. */
int ptzsim_head_stop(ptzsim_head *head);

/* What the head has published: its last position (at_ms: that of the last
 * point played, else 0), and whether a movement or a playback is under
 * way. Any pointer may be NULL. */
void ptzsim_head_get_state(ptzsim_head *head, ptzsim_point *position, int *moving,
                           int *playing);

G_END_DECLS

#endif
