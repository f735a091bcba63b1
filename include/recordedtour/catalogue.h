/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/**
 * @file recordedtour/catalogue.h
 * @brief The tour catalogue: ten tour slots in a key file, every operation
 * atomic across processes under a lock file and a named semaphore.
 *
 * The catalogue is the GLib key file `/etc/recordedtour/recordedtour.conf`
 * (a development build may move it, see CONTRIBUTING.md). Slot N is the group
 * `[recordedtourN]`, N from 0 to #CATALOGUE_SLOTS - 1, with the keys `id`,
 * `name`, `status`, `camera` and `loopdelay`. A slot is *in use* when its id
 * is set and every value it holds reads (numbers as decimal numbers, texts as
 * their first word); *free* when its id is empty.
 *
 * **Locking, threads, blocking.** Every operation runs on the caller's thread
 * and holds, for its whole length, a mutex of the process, then, after
 * tour_key_file_init(), the catalogue lock (an exclusive flock(2) on the lock
 * file `/etc/recordedtour/recordedtour.lock` beside the catalogue, which the
 * kernel releases when its holder dies), then the semaphore
 * `RECORDED_TOUR_SEM`, which older versions of the library take alone. The
 * lock file is used only when it is a regular file of the process's user or
 * root that no one else may open, the semaphore only when its file
 * (`/dev/shm/sem.RECORDED_TOUR_SEM`) is a regular file of that user or root
 * that no one else may write: nothing another user can put there makes an
 * operation hang, wait for a takeover or run without a cross-process lock.
 * The waits for the mutex and the lock have no bound, so every operation may
 * block while another thread or process works on the catalogue. Holding the
 * lock, an operation waits for the semaphore at most 5 seconds: a semaphore
 * still taken then was left by a holder that died inside an operation, and
 * is taken over (logged). A process that called tour_key_file_init() but has
 * neither lock reads the catalogue and refuses to write it. Each operation
 * loads the file afresh and writes its whole change back in one atomic
 * replacement of the file before it returns, on storage: the new file and
 * then the directory are flushed (fsync), so that a power cut after the
 * return keeps the change. Holding a cross-process lock, a rewrite first
 * removes the new files that rewrites killed before their rename left
 * beside the catalogue (`recordedtour.conf.XXXXXX`, regular files of the
 * catalogue's owner or of the writer; nothing else). The new file has the permission
 * bits and the owner of the regular file it replaces, whatever the umask;
 * where none stood at the name, mode 0600. fork(2) may be called from any
 * thread: it waits for an operation that another thread is running, and the
 * child's operations work. Never call an operation from a signal handler.
 *
 * **Logging.** Through syslog(3), under the caller's openlog settings:
 * - "Failed to create semaphore" (LOG_WARNING) from tour_key_file_init(),
 *   when the semaphore cannot be opened or made;
 * - "Not using semaphore '<path>', <reason>" (LOG_WARNING) from
 *   tour_key_file_init(), when the semaphore's file is not to be trusted (a
 *   link, not a regular file, another user's, writable by group or others,
 *   or in a directory that others may write and that is not sticky):
 *   the catalogue lock alone then excludes the other processes;
 * - "Failed to open catalogue lock '<path>', <reason>" (LOG_WARNING), once
 *   per tour_key_file_init(), when the lock file cannot be opened or made,
 *   or is refused (a link, not a regular file, another user's, open to group
 *   or others): the operations then wait for the semaphore without a bound;
 * - "Failed writing to file '<path>', no cross-process lock held" (LOG_ERR)
 *   when an operation would write after tour_key_file_init() had neither
 *   the lock nor the semaphore: the write is refused;
 * - "Semaphore '<name>' still taken after <bound> ms under the catalogue lock;
 *   its holder died inside an operation, taking it over" (LOG_WARNING);
 * - "Failed to open key file: <reason>" (LOG_ERR) whenever the file does not
 *   load (missing, unreadable or not a key file), "Failed to open key file:
 *   <path>: not a regular file" (LOG_ERR) for a FIFO, a directory or a
 *   device at its name, "Failed to open key file: <path>: <size> bytes,
 *   more than 1048576" (LOG_ERR) for a file larger than
 *   #CATALOGUE_MAX_BYTES, which is not read, and "Failed to open key file:
 *   <path>: empty, its contents were lost", "...: <n> NUL bytes, its
 *   contents were lost" or "...: <n> NUL bytes of <size>, the first at
 *   offset <offset>, part of its contents were lost" (LOG_ERR) for a file of
 *   no bytes or with NUL bytes, what a power cut during a write can leave:
 *   such a file is a lost catalogue, not one without tours, and does not
 *   load (a file of text without groups, comments only, still loads);
 * - "Failed to sync directory '<dir>', <reason>: the new catalogue is in
 *   place but may not survive a power cut" (LOG_WARNING) when the directory
 *   cannot be flushed after a rewrite: the change is made, every later
 *   operation reads it, and the operation reports it made;
 * - "Failed writing to file '<path>', <reason>" (LOG_ERR), with the system's
 *   reason, whenever a change or a fresh catalogue could not be written.
 *
 * What these lines quote from the file or from the build's paths (GLib's
 * reason, which quotes the line it could not parse; the path) is escaped as
 * a C string literal would write it (`\r`, `\n`, `\t`, `\"`, `\\`, and
 * `\xNN` for every other control character and every byte that is not
 * UTF-8) and cut after 256 bytes, followed by `...(<n> bytes left out)`, so
 * that a catalogue cannot forge log lines or send escape sequences to the
 * terminal that shows the log.
 *
 * **Assertions.** A NULL where a pointer is required ends the process
 * (abort) with GLib's assertion message naming the expression.
 */
#ifndef RECORDEDTOUR_CATALOGUE_H
#define RECORDEDTOUR_CATALOGUE_H

#include <glib.h>

#include <recordedtour/errors.h>

G_BEGIN_DECLS

/** The number of tour slots in the catalogue, 0 to 9. */
#define CATALOGUE_SLOTS 10
/** The loop delay that a new tour gets (tour_key_file_recorded_tour_create_recorded_tour()). */
#define DEFAULT_LOOP_DELAY 60
/**
 * The largest catalogue file that loads, in bytes (1 MiB). A file larger
 * than this fails to load before any of it is read; a whole catalogue with
 * comments is a few KiB.
 */
#define CATALOGUE_MAX_BYTES (1024 * 1024)
/** Bytes of RecordedTourInfo::name and RecordedTour::name, the NUL included. */
#define RECORDED_TOUR_NAME_SIZE 32
/** Bytes of RecordedTourInfo::status, the NUL included. */
#define RECORDED_TOUR_STATUS_SIZE 12
/** Bytes of RecordedTourParam::str_value, the NUL included. */
#define RECORDED_TOUR_PARAM_STR_SIZE 256

/**
 * One slot as read from the catalogue. The caller owns the record; the
 * library only writes into it.
 */
typedef struct {
  /** The first word of the slot's name, cut at 31 bytes (never inside a
   * UTF-8 character) and NUL-terminated. */
  char name[RECORDED_TOUR_NAME_SIZE];
  /** The recording id; -1 for a slot that holds no readable tour. */
  gint32 id;
  /** The camera (image source) number. */
  gint32 camera;
  /** The first word of the status: "stopped", "playing" or "recording" as
   * the library writes it; NUL-terminated, cut at 11 bytes. */
  char status[RECORDED_TOUR_STATUS_SIZE];
  /** The default loop delay. */
  gint32 loopdelay;
} RecordedTourInfo;

/** sizeof (RecordedTourInfo) on every target; part of the ABI. */
#define RECORDED_TOUR_INFO_SIZE 56

/** The values of a slot, as RecordedTourParam::code names them. Code 2 names
 * no value. */
typedef enum {
  RECORDED_TOUR_PARAM_NAME = 0,     /**< `name`, a text */
  RECORDED_TOUR_PARAM_STATUS = 1,   /**< `status`, a text */
  RECORDED_TOUR_PARAM_ID = 3,       /**< `id`, the recording id, a number */
  RECORDED_TOUR_PARAM_CAMERA = 4,   /**< `camera`, a number */
  RECORDED_TOUR_PARAM_LOOPDELAY = 5 /**< `loopdelay`, a number */
} RecordedTourParamCode;

/** One value of one slot, for tour_key_file_recorded_tour_get_param() and
 * tour_key_file_recorded_tour_set_param(). The caller owns the record. */
typedef struct {
  /** A RecordedTourParamCode. */
  gint32 code;
  /** The value of a number code (id, camera, loopdelay). */
  gint32 int_value;
  /** The value of a text code (name, status), NUL-terminated. */
  char str_value[RECORDED_TOUR_PARAM_STR_SIZE];
  /** The slot, 0 to #CATALOGUE_SLOTS - 1. */
  gint32 slot;
} RecordedTourParam;

/** sizeof (RecordedTourParam) on every target; part of the ABI. */
#define RECORDED_TOUR_PARAM_SIZE 268

/**
 * Opens the two locks that make the operations atomic across processes: the
 * catalogue lock, the lock file `/etc/recordedtour/recordedtour.lock`
 * (made with mode 0600 if it is missing, opened read-only, close-on-exec,
 * without following a link; a forked child drops its inherited copy without
 * unlocking it and opens its own at its first operation), and the semaphore
 * `RECORDED_TOUR_SEM` (made if need be, mode 0700, value 1).
 *
 * Call it once before the other operations. A repeated call replaces the
 * handles. Without either lock the operations still serialise the threads of
 * this process; an operation that would write then fails, since nothing
 * keeps another process from writing at the same time. If it is never
 * called (or after tour_key_file_finalize()), the operations run without the
 * cross-process locks and do write: the caller chose to. Only root can make
 * the lock file in `/etc/recordedtour`, and because of the fixed modes only
 * their user (root on the camera) can open the two: a program of another
 * user gets the warnings below and reads only (see docs/operating.md).
 *
 * Logs "Failed to create semaphore" at LOG_WARNING when the semaphore cannot
 * be opened or made, "Not using semaphore '<path>', <reason>" at LOG_WARNING
 * when its file is not to be trusted (the catalogue lock alone then
 * excludes), and "Failed to open catalogue lock '<path>', <reason>" at
 * LOG_WARNING when the lock file cannot be opened or made or is refused
 * (the operations then wait for the semaphore without a bound, and try the
 * lock file again each time). Takes the process's catalogue mutex, so it
 * waits for a running operation.
 */
void tour_key_file_init(void);

/**
 * Closes the semaphore handle and the catalogue lock that
 * tour_key_file_init() opened (the semaphore and the lock file themselves
 * stay); later operations run without the cross-process locks, as before
 * init. Takes the process's catalogue mutex.
 */
void tour_key_file_finalize(void);

/**
 * Tells whether the catalogue file exists and parses as a key file.
 *
 * Takes the lock and loads the file; logs "Failed to open key file: ..." at
 * LOG_ERR when it does not load. An empty file, or one holding a NUL byte,
 * does not load: it is what a power cut can leave of a catalogue being
 * written, never a catalogue without tours. A caller that gets FALSE can
 * write a fresh one with tour_key_file_generate_new_key_file().
 *
 * @return TRUE if it loads; FALSE if it does not (missing, not a key file,
 *         empty or with NUL bytes), or if the semaphore wait failed.
 */
gboolean tour_key_file_valid(void);

/**
 * Writes a fresh catalogue, replacing the file whatever it held.
 *
 * Each of the groups `[<group_prefix>0]` to `[<group_prefix><group_count -
 * 1>]` gets every key of @p keys with an empty value. A catalogue of the
 * library's own layout is `("recordedtour", 10, {"name", "status", "id",
 * "camera", "loopdelay", NULL})`. The new file replaces the old one
 * atomically, keeping its permission bits and owner (mode 0600 when no
 * regular file stood at the name): a kill leaves the old catalogue or the
 * new one, and a link or FIFO at the name is replaced, not written through.
 * Whether or not a catalogue stood there, the new file and the directory
 * are on storage when it returns TRUE.
 * Takes the lock; logs "Failed writing to file '<path>', <reason>" (LOG_ERR)
 * with the system's reason when it cannot be written, e.g. "No such file or
 * directory" when the directory is missing.
 *
 * @param group_prefix the group names' prefix; the caller's, not NULL.
 * @param group_count  the number of groups; 0 or less writes an empty file,
 *                     which then does not load (an empty catalogue is taken
 *                     for a lost one, see tour_key_file_valid()).
 * @param keys         NULL-terminated list of key names; the caller's, not
 *                     NULL.
 * @return TRUE; FALSE if the semaphore wait failed or the file could not be
 *         written, and the old file then stays.
 */
gboolean tour_key_file_generate_new_key_file(const char *group_prefix,
                                             gint32 group_count,
                                             const char *const *keys);

/**
 * Reads one slot into @p info.
 *
 * Each key present in the slot is read into its field; a key that is absent
 * leaves its field untouched, so a slot number without a group returns
 * #RECORDED_TOUR_OK with @p info as it was. Initialise @p info first (e.g.
 * with id -1).
 *
 * @param slot the slot, 0 to #CATALOGUE_SLOTS - 1.
 * @param info receives the slot; the caller's, not NULL.
 * @return #RECORDED_TOUR_OK;
 *         #RECORDED_TOUR_ERROR_FAILED if a present value does not read
 *         (e.g. an empty id, as in a free slot; the fields after it are
 *         still filled), if the catalogue does not load (logged) or if the
 *         semaphore wait failed.
 */
gint32 tour_key_file_recorded_tour_fetch_recorded_tour(gint32 slot,
                                                       RecordedTourInfo *info);

/**
 * Reads slots 0 to @p count - 1 into @p infos in one locked load: the way to
 * list the tours.
 *
 * Each slot is read as by tour_key_file_recorded_tour_fetch_recorded_tour();
 * a slot that does not read (a free or half-made slot) gets id -1. A slot in
 * use is one whose id is not -1.
 *
 * @param infos room for @p count records; the caller's, and may be NULL only
 *              when @p count is 0 or less.
 * @param count the number of slots to read, usually #CATALOGUE_SLOTS.
 * @return #RECORDED_TOUR_OK;
 *         #RECORDED_TOUR_ERROR_FAILED if the catalogue does not load (logged)
 *         or the semaphore wait failed; @p infos is then untouched. A CGI
 *         must answer that with an error, not with an empty list.
 */
gint32 tour_key_file_recorded_tour_fetch_all_recorded_tours(
    RecordedTourInfo *infos, gint32 count);

/**
 * Creates a tour: takes the first free slot and gives it a recording id and
 * the loop delay #DEFAULT_LOOP_DELAY, in one rewrite. The caller then sets
 * its name, status and camera with tour_key_file_recorded_tour_set_param();
 * until then the slot is half filled, and not in use.
 *
 * @param slot_io in: the requested recording id, used when @p id_mode is -1;
 *                out: the slot taken, or -1 when there is no free slot or the
 *                catalogue could not be loaded, locked or written. The
 *                caller's, not NULL.
 * @param id_mode -1 to use the requested id; any other value takes the
 *                lowest id 0 to 9 that no slot in use carries.
 * @return #RECORDED_TOUR_OK;
 *         #RECORDED_TOUR_ERROR_FAILED when no slot is free, when the requested
 *         id is carried by a slot in use (@p slot_io then names the free slot
 *         that was found), when no id 0 to 9 is free (likewise), when the
 *         write failed (logged; nothing changed on disk and @p slot_io is
 *         -1), or when the catalogue does not load or the semaphore wait
 *         failed (@p slot_io is -1).
 */
gint32 tour_key_file_recorded_tour_create_recorded_tour(gint32 *slot_io,
                                                        gint32 id_mode);

/**
 * Deletes a tour: empties every value of the slot, in one rewrite, and the
 * slot becomes free. Its recording files stay.
 *
 * @param slot the slot, 0 to #CATALOGUE_SLOTS - 1.
 * @return #RECORDED_TOUR_OK;
 *         #RECORDED_TOUR_ERROR_FAILED if the slot's group is missing or has no
 *         keys, if the write failed (logged; the tour then stays whole), or
 *         if the catalogue does not load or the semaphore wait failed.
 */
gint32 tour_key_file_recorded_tour_delete_recorded_tour(gint32 slot);

/**
 * @return the lowest recording id 0 to 9 that no slot in use carries; or
 *         #RECORDED_TOUR_ERROR_FAILED when all are taken, the catalogue does
 *         not load or the semaphore wait failed.
 */
gint32 tour_key_file_recorded_tour_get_free_recorded_tour(void);

/**
 * Tells whether a recording id is free.
 *
 * @param id the recording id.
 * @return #RECORDED_TOUR_OK if no slot in use carries @p id;
 *         #RECORDED_TOUR_ERROR_FAILED if one does, or if the catalogue does
 *         not load or the semaphore wait failed.
 */
gint32 tour_key_file_recorded_tour_check_free_recorded_tour(gint32 id);

/**
 * Lists the slots in use.
 *
 * @param slots when the result is above 0, receives a newly allocated array
 *              of that many slot numbers, in order, which the caller frees
 *              with g_free(); otherwise untouched. Not NULL.
 * @return the number of slots in use, 0 to #CATALOGUE_SLOTS; 0 also when the
 *         catalogue does not load (logged) or the semaphore wait failed.
 */
gint32 tour_key_file_recorded_tour_get_recorded_tours(gint32 **slots);

/**
 * Finds the slot of a recording id.
 *
 * @param id       the recording id.
 * @param slot_out receives the slot; the caller's, not NULL.
 * @return #RECORDED_TOUR_OK if exactly one slot in use carries @p id;
 *         #RECORDED_TOUR_ERROR_FAILED if none does, if two do (@p slot_out
 *         then holds the first), or if the catalogue does not load or the
 *         semaphore wait failed.
 */
gint32 tour_key_file_recorded_tour_find_recorded_tour_id_by_tour(
    gint32 id, gint32 *slot_out);

/**
 * Reads one value of one slot: param->code of param->slot, into
 * param->int_value (numbers) or param->str_value (texts, as their first word).
 *
 * @param param the request and the answer; the caller's, not NULL.
 * @return #RECORDED_TOUR_OK;
 *         #RECORDED_TOUR_ERROR_FAILED for a code that names no value, a value
 *         that is missing, empty or does not read, a catalogue that does not
 *         load, or a failed semaphore wait.
 */
gint32 tour_key_file_recorded_tour_get_param(RecordedTourParam *param);

/**
 * Writes one value of one slot: param->code of param->slot becomes
 * param->int_value (as a decimal number) or param->str_value (stored whole,
 * spaces included; readers see its first word). The file is rewritten before
 * the call returns.
 *
 * @param param the value to write; the caller's, not NULL. param->slot must
 *              be 0 to #CATALOGUE_SLOTS - 1: another number writes a group
 *              that no operation reads.
 * @return #RECORDED_TOUR_OK;
 *         #RECORDED_TOUR_ERROR_FAILED for a code that names no value, a text
 *         holding a line break or not NUL-terminated within str_value, a
 *         failed write (logged), a catalogue that does not load, or a failed
 *         semaphore wait; nothing is stored then.
 */
gint32 tour_key_file_recorded_tour_set_param(const RecordedTourParam *param);

/**
 * @name Since 1.1: the catalogue as one model
 *
 * The functions below are in the version node RECORDEDTOUR_1.1 of the
 * shared library; a program that uses them needs librecordedtour 1.1 or
 * later (check with RECORDEDTOUR_CHECK_VERSION(1, 1, 0) at compile time and
 * recordedtour_version() at run time). Each takes the same locks as the
 * operations above and loads the catalogue once. Their results are
 * #RECORDED_TOUR_OK or one of the named failures of recordedtour/errors.h,
 * each for one cause; recordedtour_result_text() describes each in words.
 * @{
 */

/** The status word of a stopped tour, as the library writes it. */
#define RECORDEDTOUR_STATUS_STOPPED "stopped"
/** The status word of a tour being played. */
#define RECORDEDTOUR_STATUS_PLAYING "playing"
/** The status word of a tour being recorded. */
#define RECORDEDTOUR_STATUS_RECORDING "recording"

/** recordedtour_catalogue_create_tour() chooses the recording id itself. */
#define RECORDEDTOUR_ANY_ID (-1)

/** The kind of value a key holds. */
typedef enum {
  RECORDEDTOUR_VALUE_TEXT = 0,  /**< a text; readers take its first word */
  RECORDEDTOUR_VALUE_NUMBER = 1 /**< a signed 32-bit decimal number */
} RecordedTourValueType;

/** One key of every slot, as the library's schema table describes it. The
 * record and its texts belong to the library and live as long as it. */
typedef struct {
  /** The key's name in the file, e.g. "loopdelay". */
  const char *name;
  /** Its RecordedTourParamCode. */
  gint32 code;
  /** Its RecordedTourValueType. */
  gint32 type;
  /** The value that tour_key_file_recorded_tour_create_recorded_tour() gives
   * it in a new slot ("60" for the loop delay), or NULL when that create
   * leaves it as it is or, for the id, chooses it. */
  const char *initial;
} RecordedTourKey;

/** The bit of a key in the masks of RecordedTourSlot, by its
 * RecordedTourParamCode. */
#define RECORDEDTOUR_KEY_BIT(code) (1u << (unsigned)(code))

/**
 * The keys of a slot, in the order in which a fresh catalogue lists them.
 *
 * @param count receives the number of keys; may be NULL.
 * @return the library's table of keys (never NULL; do not free it).
 */
const RecordedTourKey *recordedtour_catalogue_keys(gint32 *count);

/**
 * Finds a key by its name (exact, case-sensitive).
 *
 * @param name the key's name; the caller's, not NULL.
 * @return the key's record in the library's table, or NULL for a name that
 *         is no key.
 */
const RecordedTourKey *recordedtour_catalogue_key_by_name(const char *name);

/** How a slot reads. */
typedef enum {
  /** Its id key is there and no value is set (white space alone counts as
   * unset): create can take it. */
  RECORDEDTOUR_SLOT_FREE = 0,
  /** A tour, as fetch all and the searches see it: the id and every other
   * value present read, and the id is not -1 (a key that is missing does
   * not keep a slot out of use; recordedtour_catalogue_check() reports it). */
  RECORDEDTOUR_SLOT_IN_USE = 1,
  /** Some values are set, but the slot does not read as a tour (a create
   * that was not completed, a value set on a free slot, or a hand edit);
   * neither free nor in use. */
  RECORDEDTOUR_SLOT_HALF_FILLED = 2,
  /** Its group is missing or holds none of the keys, or it has no id key
   * and no value is set. */
  RECORDEDTOUR_SLOT_MISSING = 3
} RecordedTourSlotState;

/** One slot as recordedtour_catalogue_read_slots() reads it. The caller
 * owns the record. */
typedef struct {
  /** A RecordedTourSlotState. */
  gint32 state;
  /** RECORDEDTOUR_KEY_BIT() of every key that the slot's group holds. */
  guint32 present;
  /** Of those, the keys whose value holds more than white space. */
  guint32 set;
  /** Of those, the keys whose value reads; only their fields of @p info
   * carry values. */
  guint32 readable;
  /** The values that read; the others are 0 or empty, and id is -1 when
   * it does not read. */
  RecordedTourInfo info;
} RecordedTourSlot;

/**
 * Reads the state and values of slots 0 to @p count - 1, from one load of
 * the catalogue.
 *
 * @param slots room for @p count records; the caller's, and may be NULL only
 *              when @p count is 0 or less.
 * @param count the number of slots, usually #CATALOGUE_SLOTS.
 * @return #RECORDED_TOUR_OK; #RECORDED_TOUR_ERROR_NOT_LOADED if the
 *         catalogue does not load (logged), #RECORDED_TOUR_ERROR_LOCK_FAILED
 *         if the lock could not be taken. @p slots is then untouched.
 */
gint32 recordedtour_catalogue_read_slots(RecordedTourSlot *slots,
                                         gint32 count);

/** What recordedtour_catalogue_check() can find. */
typedef enum {
  /** The group of slot `slot` is missing. */
  RECORDEDTOUR_FINDING_GROUP_MISSING = 1,
  /** Slot `slot` lacks key `code`. */
  RECORDEDTOUR_FINDING_KEY_MISSING = 2,
  /** Slot `slot` is half filled (see RecordedTourSlot for what it holds). */
  RECORDEDTOUR_FINDING_HALF_FILLED = 3,
  /** Key `code` of slot `slot` is set but does not read; `text` is its
   * value. */
  RECORDEDTOUR_FINDING_VALUE_UNREADABLE = 4,
  /** Slots `slot` and `other_slot` (the lower first), both in use, carry
   * the same recording id; one finding per pair. */
  RECORDEDTOUR_FINDING_SHARED_ID = 5,
  /** The status of slot `slot`, in use, is none of the status words; `text`
   * is the word. */
  RECORDEDTOUR_FINDING_UNKNOWN_STATUS = 6,
  /** A group that is none of the slots; `text` is its name. Harmless to the
   * library. */
  RECORDEDTOUR_FINDING_EXTRA_GROUP = 7
} RecordedTourFindingKind;

/** One finding of recordedtour_catalogue_check(). */
typedef struct {
  /** A RecordedTourFindingKind. */
  gint32 kind;
  /** The slot it concerns, or -1. */
  gint32 slot;
  /** The RecordedTourParamCode of the key it concerns, or -1. */
  gint32 code;
  /** The second slot of a shared id, or -1. */
  gint32 other_slot;
  /** The text it concerns, raw as the file holds it (escape it before
   * showing it), or NULL; owned by the array of findings. */
  char *text;
} RecordedTourFinding;

/**
 * Checks the whole catalogue, from one load: the findings above, by slot,
 * then by kind in the order of RecordedTourFindingKind, then by key (in the
 * order of recordedtour_catalogue_keys()) or second slot; the extra groups
 * last, in the file's order.
 *
 * @param slots    room for #CATALOGUE_SLOTS records that receive the slots'
 *                 states as recordedtour_catalogue_read_slots() gives them;
 *                 may be NULL.
 * @param findings receives a newly allocated array of the findings (NULL
 *                 when there are none), freed with
 *                 recordedtour_catalogue_findings_free(); not NULL.
 * @param count    receives the number of findings; not NULL.
 * @return #RECORDED_TOUR_OK, whatever was found; #RECORDED_TOUR_ERROR_NOT_LOADED
 *         or #RECORDED_TOUR_ERROR_LOCK_FAILED, with *findings NULL and *count 0.
 */
gint32 recordedtour_catalogue_check(RecordedTourSlot *slots,
                                    RecordedTourFinding **findings,
                                    gint32 *count);

/**
 * Frees what recordedtour_catalogue_check() handed out.
 *
 * @param findings the array, or NULL.
 * @param count    its number of findings.
 */
void recordedtour_catalogue_findings_free(RecordedTourFinding *findings,
                                          gint32 count);

/**
 * Creates a whole tour in one rewrite of the catalogue: the first slot whose
 * id is empty (a free slot, or a half-filled one without an id; the slot
 * that tour_key_file_recorded_tour_create_recorded_tour() would take) gets
 * the recording id, name, status, camera and loop delay together, so that
 * no other process, and no kill, ever sees the slot half made.
 *
 * The id is chosen, or checked, against every id that any slot carries,
 * filled or not (a slot carries the number its id value reads as, whatever
 * its other values); two creates that run at once never get the same id.
 * Only a catalogue that does not load or cannot be written is logged; the
 * refusals are not.
 *
 * @param id        the recording id, 0 or more; or #RECORDEDTOUR_ANY_ID for
 *                  the lowest id 0 to 9 that no slot carries.
 * @param name      the tour's name: 1 to 255 bytes of which at least one is
 *                  not white space, no line break; readers see its first
 *                  word. The caller's, not NULL.
 * @param status    one of the status words (#RECORDEDTOUR_STATUS_STOPPED...);
 *                  the caller's, not NULL.
 * @param camera    the camera (image source) number.
 * @param loopdelay the default loop delay, e.g. #DEFAULT_LOOP_DELAY.
 * @param slot_out  receives the slot taken; may be NULL.
 * @param id_out    receives the recording id given; may be NULL.
 * @return #RECORDED_TOUR_OK;
 *         #RECORDED_TOUR_ERROR_INVALID_VALUE for a negative id other than
 *         #RECORDEDTOUR_ANY_ID, a name or status as above not given;
 *         #RECORDED_TOUR_ERROR_NO_FREE_SLOT; #RECORDED_TOUR_ERROR_ID_TAKEN
 *         when a slot carries the requested id; #RECORDED_TOUR_ERROR_NO_FREE_ID
 *         when every id 0 to 9 is carried; #RECORDED_TOUR_ERROR_NOT_LOADED;
 *         #RECORDED_TOUR_ERROR_WRITE_FAILED (logged; nothing changed);
 *         #RECORDED_TOUR_ERROR_LOCK_FAILED. The out-parameters are written
 *         only on success.
 */
gint32 recordedtour_catalogue_create_tour(gint32 id, const char *name,
                                          const char *status, gint32 camera,
                                          gint32 loopdelay, gint32 *slot_out,
                                          gint32 *id_out);

/** recordedtour_catalogue_generate() replaces whatever the catalogue holds. */
#define RECORDEDTOUR_GENERATE_REPLACE (1u << 0)

/**
 * Writes a fresh catalogue of #CATALOGUE_SLOTS free slots in the library's
 * own layout (that of tour_key_file_generate_new_key_file() with the keys of
 * recordedtour_catalogue_keys()), as one locked operation. The file is
 * replaced as every change replaces it (a new file renamed onto it).
 *
 * Without #RECORDEDTOUR_GENERATE_REPLACE it writes only where nothing stands
 * at the catalogue's name, or where a catalogue loads and no slot's id is
 * set: a tour, whole or half made, is never wiped, even by a create that
 * runs at the same time. A missing catalogue is no failure and is not
 * logged. A catalogue of which nothing survived (empty, or NUL bytes only,
 * as a power cut during its first write leaves it) holds no tour to repair
 * and is made anew; its load is logged.
 *
 * @param flags 0 or #RECORDEDTOUR_GENERATE_REPLACE.
 * @return #RECORDED_TOUR_OK; #RECORDED_TOUR_ERROR_HOLDS_TOURS or
 *         #RECORDED_TOUR_ERROR_NOT_LOADED (something at the name that does
 *         not load: a broken file, a directory, a dangling link; logged)
 *         without the flag, nothing written;
 *         #RECORDED_TOUR_ERROR_INVALID_VALUE for another flag, nothing
 *         written; #RECORDED_TOUR_ERROR_WRITE_FAILED (logged; the file as it
 *         was); #RECORDED_TOUR_ERROR_LOCK_FAILED.
 */
gint32 recordedtour_catalogue_generate(guint32 flags);

/** The files and names that recordedtour_path() tells. */
typedef enum {
  RECORDEDTOUR_PATH_CATALOGUE = 0,      /**< the catalogue file */
  RECORDEDTOUR_PATH_RECORDING_DIR = 1,  /**< the directory of the recordings */
  RECORDEDTOUR_PATH_TEMP_DIR = 2,       /**< the directory of the temporary recordings */
  RECORDEDTOUR_PATH_LOCK_FILE = 3,      /**< the file of the catalogue lock */
  RECORDEDTOUR_PATH_SEMAPHORE = 4,      /**< the semaphore's name, as sem_open() takes it */
  RECORDEDTOUR_PATH_SEMAPHORE_FILE = 5  /**< the file that holds the semaphore */
} RecordedTourPath;

/**
 * Tells where the library keeps its files, as this build of it does.
 *
 * @param which a RecordedTourPath.
 * @return a newly allocated text (g_free()), or NULL for an unknown @p which.
 */
char *recordedtour_path(gint32 which);

/** @} */

G_END_DECLS

#endif
