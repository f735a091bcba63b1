// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

/* The catalogue file: its generated layout, validity, reading one slot or
 * all of them, and the results when it cannot be loaded. */
#include <errno.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <filesystem>

#include "base/paths.h"
#include "base/tour_api.h"
#include "catalogue/catalogue_fixture.h"

namespace tour_test {
namespace {

using CatalogueFile = CatalogueTest;

/* What GLib says when it loads path, or "" when it loads. */
std::string glib_load_message(const std::string &path) {
  // Tests take the expected message from GLib itself, so they do not depend on its wording. The
  // message is copied into the returned string before g_autoptr frees the error.
  g_autoptr(GKeyFile) kf = g_key_file_new();
  g_autoptr(GError) error = nullptr;
  g_key_file_load_from_file(kf, path.c_str(), G_KEY_FILE_KEEP_COMMENTS, &error);
  return error ? error->message : "";
}

// A count of zero or below still succeeds and leaves an empty file. The small cases show that
// prefix, count and keys are taken from the arguments and that each group ends in a blank line,
// even one without keys.
TEST_F(CatalogueFile, GenerateWritesExactlyTheLayout) {
  const char *const ab[] = {"a", "b", nullptr};
  const char *const none[] = {nullptr};
  struct {
    const char *prefix;
    gint32 count;
    const char *const *keys;
    std::string bytes;
  } cases[] = {
      {"P", 1, ab, "[P0]\na=\nb=\n\n"},
      {"g", 2, none, "[g0]\n\n[g1]\n\n"},
      {"recordedtour", 0, kSlotKeys, ""},
      {"recordedtour", -3, kSlotKeys, ""},
      {"recordedtour", 2, kSlotKeys,
       "[recordedtour0]\nname=\nstatus=\nid=\ncamera=\nloopdelay=\n\n"
       "[recordedtour1]\nname=\nstatus=\nid=\ncamera=\nloopdelay=\n\n"},
  };
  for (const auto &c : cases) {
    put(std::string(5000, 'x')); /* a longer old file must be cut off */
    EXPECT_TRUE(tour_key_file_generate_new_key_file(c.prefix, c.count, c.keys));
    EXPECT_EQ(catalogue(), c.bytes) << c.prefix << " x " << c.count;
  }

  // The old file has to go first: a rewrite keeps the mode of the file it replaces, so the 0600
  // checked below would otherwise be that of the earlier file.
  std::remove(box.catalogue_path().c_str());
  generate();
  std::string text = catalogue();
  EXPECT_EQ(text.rfind("[recordedtour0]\nname=\nstatus=\nid=\ncamera=\n"
                       "loopdelay=\n\n[recordedtour1]\nname=\n", 0), 0u);
  EXPECT_TRUE(g_str_has_suffix(text.c_str(), "[recordedtour9]\nname=\nstatus=\n"
                                             "id=\ncamera=\nloopdelay=\n\n"));
  // With the start and the end checked above, the size shows that nothing extra stands between
  // them. Slots 0 to 9 have one digit each, so all groups are equally long: 16 bytes of header
  // line, 37 of keys and 1 blank line make 54, and ten of them 540.
  EXPECT_EQ(text.size(), 10 * std::string(free_group(0)).size());
  struct stat st {};
  ASSERT_EQ(stat(box.catalogue_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_TRUE(log_lines().empty()) << "generate neither loads nor logs";
}

TEST_F(CatalogueFile, GenerateWithoutTheDirectoryFailsAndSaysWhy) {
  // Generate does not create the directory. It has to return FALSE and log the system's reason
  // exactly once, which the comparison with the whole log checks.
  std::filesystem::remove_all(box.etc_dir());
  EXPECT_FALSE(tour_key_file_generate_new_key_file("recordedtour", 10, kSlotKeys));
  EXPECT_FALSE(file_exists(box.catalogue_path()));
  EXPECT_EQ(log_lines(),
            std::vector<LogLine>({{LOG_ERR, "Failed writing to file '" + box.catalogue_path() +
                                                "', " + g_strerror(ENOENT)}}));
}

/* The mode of the catalogue before a rewrite, under each umask. */
TEST_F(CatalogueFile, EveryRewriteKeepsTheModeOfTheFileItReplaces) {
  const std::string path = box.catalogue_path();
  const std::string target = box.root() + "/target";
  enum class Before { none, file, link_to_file };
  struct {
    const char *what;
    Before before;
    mode_t mode; /* of the file, or of the link's target */
    mode_t after;
  } cases[] = {
      {"no file", Before::none, 0, 0600},
      {"0600", Before::file, 0600, 0600},
      {"0640", Before::file, 0640, 0640},
      {"0644", Before::file, 0644, 0644},
      {"0400", Before::file, 0400, 0400},
      {"set-group-ID 02640: the permission bits", Before::file, 02640, 0640},
      {"a link to a 0644 file: replaced, not copied", Before::link_to_file, 0644, 0600},
  };
  // The umask belongs to the whole process, so the value found here is put back after the loops;
  // otherwise later tests would create their files under another one.
  const mode_t saved = umask(022);
  for (mode_t mask : {022, 077}) {
    for (bool generating : {false, true}) {
      for (const auto &c : cases) {
        // The two digits print the mask in octal: 022 is 18, and 18 / 8 and 18 % 8 give 2 and 2.
        SCOPED_TRACE(std::string(c.what) + (generating ? ", generate" : ", set_param") +
                     ", umask 0" + std::to_string(mask / 8) + std::to_string(mask % 8));
        if (c.before == Before::none && !generating)
          continue; /* a change needs a catalogue that loads */
        std::filesystem::remove_all(path);
        std::remove(target.c_str());
        if (c.before != Before::none) {
          // For a link, the content and the mode go to its target, which is a 0644 file while the
          // result must be 0600. That tells a newly made file from one that took over the target's
          // mode.
          const std::string file = c.before == Before::file ? path : target;
          write_file(file, tour_group(0, 3));
          // chmod sets the mode because the umask does not touch it, while it would clear bits of
          // a mode given at creation. It can also set the set-group-ID bit for the 02640 row.
          ASSERT_EQ(chmod(file.c_str(), c.mode), 0);
          if (c.before == Before::link_to_file) {
            ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
          }
        }
        // The mask under test holds only for the call itself. The files above are prepared, and
        // the results below checked, under 022.
        umask(mask);
        if (generating) {
          EXPECT_TRUE(tour_key_file_generate_new_key_file("recordedtour", 1, kSlotKeys));
        } else {
          RecordedTourParam p{RECORDED_TOUR_PARAM_CAMERA, 8, "", 0};
          EXPECT_EQ(tour_key_file_recorded_tour_set_param(&p), 0);
        }
        umask(022);
        struct stat st {};
        // lstat looks at the name itself. stat would follow a link that was left in place and
        // report a regular file.
        ASSERT_EQ(lstat(path.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        // The mask 07777 takes in the set-ID and sticky bits, so the 02640 row proves that only
        // 0640 is carried over. With 0777 a kept set-group-ID bit would go unseen.
        EXPECT_EQ(st.st_mode & 07777, c.after);
        // The content shows that the file was really rewritten: generate leaves the camera empty,
        // while the change stores 8.
        EXPECT_EQ(stored(0, "camera"), generating ? "" : "8");
      }
    }
  }
  umask(saved);
}

TEST_F(CatalogueFile, ValidTellsAKeyFileFromAMissingOrBrokenOne) {
  struct {
    std::optional<std::string> content; /* nullopt: no file */
    gboolean valid;
  } cases[] = {
      {std::nullopt, FALSE},
      {"# only a comment\n\n", TRUE},
      {free_group(0) + tour_group(1, 3), TRUE},
      {"name=no group\n", FALSE},
      {"[recordedtour0\nname=\n", FALSE},
  };
  for (const auto &c : cases) {
    // Each row starts without a file, so the nullopt row finds none and no row sees the content of
    // the one before.
    std::remove(box.catalogue_path().c_str());
    if (c.content)
      put(*c.content);
    // GLib is asked about the same path and bytes just before the library, so the two messages can
    // be compared whole. The log is cleared afterwards to hold only what tour_key_file_valid adds.
    std::string glib_says = glib_load_message(box.catalogue_path());
    clear_log();
    EXPECT_EQ(tour_key_file_valid(), c.valid) << c.content.value_or("(none)");
    if (c.valid) {
      EXPECT_TRUE(log_lines().empty());
    } else {
      EXPECT_EQ(log_lines(),
                std::vector<LogLine>({{LOG_ERR, "Failed to open key file: " + glib_says}}));
    }
  }
}

/* One slot's lines, read into a sentinel record. */
struct FetchCase {
  const char *what;
  std::string group; /* the text of group recordedtour2 */
  gint32 result;
  RecordedTourInfo expected;
};

// Fields that change does not touch keep their sentinel values, so comparing with the result also
// proves that the call left them alone.
RecordedTourInfo sentinel_with(const std::function<void(RecordedTourInfo &)> &change) {
  RecordedTourInfo info = sentinel_info();
  change(info);
  return info;
}

RecordedTourInfo info_of(const char *name, gint32 id, gint32 camera,
                         const char *status, gint32 loopdelay) {
  RecordedTourInfo info{};
  g_strlcpy(info.name, name, sizeof info.name);
  g_strlcpy(info.status, status, sizeof info.status);
  info.id = id;
  info.camera = camera;
  info.loopdelay = loopdelay;
  return info;
}

// The result is 0 when each key present in the group converts, which includes a group with missing
// keys and a slot with no group. One present key that is empty or does not scan makes it -1, yet
// the keys that do scan are still stored, whether they come before or after the failed one.
TEST_F(CatalogueFile, FetchParsesEachPresentKeyLikeScanf) {
  // A name holds 31 bytes and its NUL, a status 11 and its NUL. So "recording-now", 13 bytes long,
  // is cut to "recording-n".
  const std::string long31(31, 'n');
  // This is one character of two bytes. After 30 letters it would end at byte 32, past the 31 that
  // fit, so it is dropped whole and 30 letters remain; after 29 letters it ends at 31 and is kept.
  // In a status, 10 letters and this character make 12, one more than fits.
  const std::string e_acute = "\xc3\xa9";
  FetchCase cases[] = {
      {"a whole tour", slot_group(2, "Morning", "stopped", "3", "1", "60"), 0,
       info_of("Morning", 3, 1, "stopped", 60)},
      {"two words read as the first", slot_group(2, "My tour", "playing", "3", "1", "60"), 0,
       info_of("My", 3, 1, "playing", 60)},
      {"white space and signs", slot_group(2, "\tSpaced ", "recording", " +7", "-2", "  0"), 0,
       info_of("Spaced", 7, -2, "recording", 0)},
      {"text after digits ignored", slot_group(2, "N", "s", "4x", "12abc", "60 s"), 0,
       info_of("N", 4, 12, "s", 60)},
      {"just created: id and loopdelay only",
       slot_group(2, "", "", "4", "", "60"), -1,
       sentinel_with([](auto &i) { i.id = 4; i.loopdelay = 60; })},
      {"a failed camera does not stop the loopdelay",
       slot_group(2, "N", "s", "5", "abc", "30"), -1,
       sentinel_with([](auto &i) {
         // The camera is not set here: "abc" does not scan, so its sentinel has to survive, while
         // the loopdelay after it is read.
         g_strlcpy(i.name, "N", sizeof i.name);
         g_strlcpy(i.status, "s", sizeof i.status);
         i.id = 5;
         i.loopdelay = 30;
       })},
      {"white space only", slot_group(2, "N", " \t", "5", "1", "1"), -1,
       sentinel_with([](auto &i) {
         // The status is left out because a value of blanks holds no word to store.
         g_strlcpy(i.name, "N", sizeof i.name);
         i.id = 5; i.camera = 1; i.loopdelay = 1;
       })},
      {"a free slot", free_group(2), -1, sentinel_info()},
      {"absent keys stay as they were", "[recordedtour2]\ncamera=6\n", 0,
       sentinel_with([](auto &i) { i.camera = 6; })},
      {"no group", free_group(1), 0, sentinel_info()},
      {"extreme integers", slot_group(2, "N", "s", "-2147483648", "2147483647", "0"), 0,
       info_of("N", G_MININT32, G_MAXINT32, "s", 0)},
      {"integers beyond 32 bits do not scan",
       slot_group(2, "N", "s", "2147483648", "99999999999999999999", "-2147483649"), -1,
       sentinel_with([](auto &i) {
         // All three numbers keep their sentinels. They are not clipped to the nearest limit or
         // wrapped, although two of them are only one beyond the range that the row above accepts.
         g_strlcpy(i.name, "N", sizeof i.name);
         g_strlcpy(i.status, "s", sizeof i.status);
       })},
      {"long words cut to their fields",
       slot_group(2, long31 + "overflow", "recording-now", "1", "1", "1"), 0,
       info_of(long31.c_str(), 1, 1, "recording-n", 1)},
      {"a cut never splits a character",
       slot_group(2, std::string(30, 'a') + e_acute + "b", "s", "1", "1", "1"), 0,
       info_of(std::string(30, 'a').c_str(), 1, 1, "s", 1)},
      {"a cut never splits a character (status)",
       slot_group(2, "N", "abcdefghij" + e_acute, "1", "1", "1"), 0,
       info_of("N", 1, 1, "abcdefghij", 1)},
      {"a character that fits is kept",
       slot_group(2, std::string(29, 'a') + e_acute + "b", "s", "1", "1", "1"), 0,
       info_of((std::string(29, 'a') + e_acute).c_str(), 1, 1, "s", 1)},
  };
  for (const auto &c : cases) {
    // The group of slot 2 stands second in the file, so a fetch that went by position instead of
    // by group name would fail. In the "no group" row the file holds only slots 0 and 1.
    put(free_group(0) + c.group);
    RecordedTourInfo info = sentinel_info();
    EXPECT_EQ(tour_key_file_recorded_tour_fetch_recorded_tour(2, &info), c.result) << c.what;
    EXPECT_TRUE(same_info(info, c.expected))
        << c.what << ": " << describe(info) << " != " << describe(c.expected);
  }
}

// The two halves differ in the result. A generated slot has its keys, all empty, and gives -1; a
// slot without a group has no key that could fail and gives 0. The same holds for slot -4, which
// names no group here. In both cases the record is left alone.
TEST_F(CatalogueFile, FetchOfAFreshCatalogueOrOneWithoutGroupsChangesNothing) {
  generate();
  for (gint32 slot = 0; slot < CATALOGUE_SLOTS; slot++) {
    RecordedTourInfo info = sentinel_info();
    EXPECT_EQ(tour_key_file_recorded_tour_fetch_recorded_tour(slot, &info), -1);
    EXPECT_TRUE(same_info(info, sentinel_info())) << describe(info);
  }
  put("# no slots yet\n");
  RecordedTourInfo info = sentinel_info();
  EXPECT_TRUE(tour_key_file_valid());
  EXPECT_EQ(tour_key_file_recorded_tour_fetch_recorded_tour(0, &info), 0);
  EXPECT_EQ(tour_key_file_recorded_tour_fetch_recorded_tour(-4, &info), 0);
  EXPECT_TRUE(same_info(info, sentinel_info()));
}

/* What a power cut can leave of a catalogue being written: no length, or
 * blocks that never reached the disk, which read as zeros. GLib loads each
 * as a catalogue without the lost slots; the library refuses it, so that a
 * lost catalogue is not taken for one without tours. Text without a NUL,
 * however little, loads as before. */
TEST_F(CatalogueFile, ALostCatalogueIsALoadFailureOfItsOwn) {
  const std::string path = box.catalogue_path();
  std::string whole;
  for (int slot = 0; slot < CATALOGUE_SLOTS; slot++)
    whole += slot == 2 ? tour_group(2, 7) : free_group(slot);
  // The cut falls on a group header, so what remains on either side is made of whole groups. Slot
  // 2, the only one with a tour, lies in the first half.
  const size_t half = whole.find("[recordedtour5]");
  /* The first half lost: a block of zeros, then the rest from a blank
   * line on, which GLib reads as the groups 5 to 9. */
  const std::string head_lost = std::string(4096, '\0') + "\n" + whole.substr(half);
  // The zeros fill the file up to exactly 4096 bytes, so the log has to count 4096 - half of them,
  // the first at offset half.
  const std::string tail_lost = whole.substr(0, half) + std::string(4096 - half, '\0');
  const std::string lost = "Failed to open key file: " + path + ": ";
  // A file of nothing but NUL bytes is reported by their number alone; a mixed one also by its
  // size and the first offset. In the row with a NUL inside a value, the explicit length is needed
  // because a C string would end at the NUL. It lies 22 bytes into the group: 16 for the header
  // line and 6 for name=a.
  struct {
    const char *what;
    std::string file;
    std::string logged; /* "": it loads */
  } cases[] = {
      {"no length", "", lost + "empty, its contents were lost"},
      {"540 NUL bytes", std::string(540, '\0'), lost + "540 NUL bytes, its contents were lost"},
      {"one NUL byte", std::string(1, '\0'), lost + "1 NUL bytes, its contents were lost"},
      {"NUL bytes, then text", head_lost,
       lost + "4096 NUL bytes of " + std::to_string(head_lost.size()) +
           ", the first at offset 0, part of its contents were lost"},
      {"text, then NUL bytes", tail_lost,
       lost + std::to_string(4096 - half) + " NUL bytes of 4096, the first at offset " +
           std::to_string(half) + ", part of its contents were lost"},
      {"a NUL inside a value", free_group(0) + std::string("[recordedtour1]\nname=a\0b\n", 24),
       lost + "1 NUL bytes of " + std::to_string(free_group(0).size() + 24) +
           ", the first at offset " + std::to_string(free_group(0).size() + 22) +
           ", part of its contents were lost"},
      {"white space only", " \n\t\n\n", ""},
      {"a comment only", "# the catalogue of the camera\n", ""},
      {"one group", tour_group(2, 7), ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    put(c.file);
    // GLib has to accept each file first. Otherwise the refusal below could be GLib's own and
    // would say nothing about the library's check.
    EXPECT_EQ(glib_load_message(path), "") << "GLib would load it";
    clear_log();
    EXPECT_EQ(tour_key_file_valid(), c.logged.empty() ? TRUE : FALSE);
    if (c.logged.empty()) {
      EXPECT_TRUE(log_lines().empty());
      continue;
    }
    EXPECT_EQ(log_lines(), std::vector<LogLine>({{LOG_ERR, c.logged}}));

    /* Every operation takes its load-failure result and changes nothing. */
    clear_log();
    RecordedTourInfo info = sentinel_info();
    EXPECT_EQ(tour_key_file_recorded_tour_fetch_recorded_tour(2, &info), -1);
    EXPECT_EQ(tour_key_file_recorded_tour_fetch_all_recorded_tours(&info, 1), -1);
    EXPECT_TRUE(same_info(info, sentinel_info()));
    // A failed load gives a count of 0 and leaves the pointer null.
    gint32 *slots = nullptr;
    EXPECT_EQ(tour_key_file_recorded_tour_get_recorded_tours(&slots), 0);
    EXPECT_EQ(slots, nullptr);
    EXPECT_EQ(tour_key_file_recorded_tour_get_free_recorded_tour(), -1);
    // It starts as 0, a valid slot, so that the -1 found afterwards must have been written by the
    // call.
    gint32 slot_io = 0;
    EXPECT_EQ(tour_key_file_recorded_tour_create_recorded_tour(&slot_io, 0), -1);
    EXPECT_EQ(slot_io, -1);
    EXPECT_EQ(set_camera(5, 1), -1);
    EXPECT_EQ(tour_key_file_recorded_tour_delete_recorded_tour(2), -1);
    // Seven calls were made since the log was cleared: two fetches, the list, the free slot,
    // create, the change and delete. Each tries to load the catalogue and logs its failure once.
    EXPECT_EQ(log_count(LOG_ERR, c.logged), 7);
    EXPECT_EQ(catalogue(), c.file);
  }

  /* Generate of no groups writes an empty file, which then does not load. */
  EXPECT_TRUE(tour_key_file_generate_new_key_file("recordedtour", 0, kSlotKeys));
  EXPECT_EQ(catalogue(), "");
  clear_log();
  EXPECT_FALSE(tour_key_file_valid());
  EXPECT_EQ(log_lines(),
            std::vector<LogLine>({{LOG_ERR, lost + "empty, its contents were lost"}}));
}

TEST_F(CatalogueFile, FetchAllMarksEveryUnreadableSlotAndStopsAtCount) {
  // Slots 2 and 9 hold whole tours, slot 3 only an id and a loopdelay, and the others are free.
  // The array has two entries more than the file has groups.
  put(free_group(0) + free_group(1) + tour_group(2, 3) +
      slot_group(3, "", "", "4", "", "60") + free_group(4) + free_group(5) +
      free_group(6) + free_group(7) + free_group(8) + tour_group(9, 8, "Evening", 2));
  RecordedTourInfo infos[12];
  for (auto &i : infos)
    i = sentinel_info();
  ASSERT_EQ(tour_key_file_recorded_tour_fetch_all_recorded_tours(infos, 12), 0);
  // A free slot has nothing to read, so only its id changes, to -1.
  for (int slot : {0, 1, 4, 5, 6, 7, 8})
    EXPECT_TRUE(same_info(infos[slot], sentinel_with([](auto &i) { i.id = -1; })))
        << slot << ": " << describe(infos[slot]);
  EXPECT_TRUE(same_info(infos[2], info_of("Morning", 3, 1, "stopped", 60)));
  // The id 4 does scan, but the slot as a whole does not, so -1 replaces it. The loopdelay stays
  // as read, which means that a caller has to look at the id before it uses the other fields.
  EXPECT_TRUE(same_info(infos[3], sentinel_with([](auto &i) { i.id = -1; i.loopdelay = 60; })))
      << describe(infos[3]);
  EXPECT_TRUE(same_info(infos[9], info_of("Evening", 8, 2, "stopped", 60)));
  // Entries without a group are not marked: their id stays the sentinel and not -1. A caller who
  // passes more entries than there are slots has to fill them in beforehand.
  for (int slot : {10, 11})
    EXPECT_TRUE(same_info(infos[slot], sentinel_info())) << "beyond the groups";

  // A count of zero or below succeeds and writes nothing, and with zero the array may be null.
  // With a count of 1 a null array ends the process, as the death test below shows.
  RecordedTourInfo untouched = sentinel_info();
  EXPECT_EQ(tour_key_file_recorded_tour_fetch_all_recorded_tours(&untouched, 0), 0);
  EXPECT_EQ(tour_key_file_recorded_tour_fetch_all_recorded_tours(&untouched, -1), 0);
  EXPECT_EQ(tour_key_file_recorded_tour_fetch_all_recorded_tours(nullptr, 0), 0);
  EXPECT_TRUE(same_info(untouched, sentinel_info()));
}

/* What GLib quotes from the file, and the paths, reach the log escaped and
 * cut, so that no byte of the file can act on the terminal that shows it. */
TEST_F(CatalogueFile, LoggedTextIsEscapedAndBounded) {
  // The messages are spelled out here, not taken from glib_load_message, because the log holds
  // their escaped form.
  const std::string not_a_pair = " which is not a key-value pair, group, or comment";
  // The bound of 256 bytes covers GLib's message, not the prefix before it. In the long row 23
  // bytes of words and 3 of the opening quote leave room for 230 x. The whole message has 26 +
  // 1000 + 3 + 49 = 1078 bytes, so 822 are left out. Some literals are split in two because the
  // next character is a hexadecimal digit and would join the \x escape.
  struct {
    const char *what;
    std::string file;
    std::string logged;
  } cases[] = {
      {"an ESC sequence", "[recordedtour0]\n\x1b[31mred\n",
       "Failed to open key file: Key file contains line \u201c\\x1b[31mred\u201d" + not_a_pair},
      {"a carriage return", "[recordedtour0]\nbad\rline\n",
       "Failed to open key file: Key file contains line \u201cbad\\rline\u201d" + not_a_pair},
      {"ESC, BEL and CR in a key's name", "[recordedtour0]\n\x1b]0;title\x07\rid=1\n",
       "Failed to open key file: Invalid key name: \\x1b]0;title\\x07\\rid"},
      {"a C1 control, U+009B", "[recordedtour0]\n\xc2\x9b" "2J\n",
       "Failed to open key file: Key file contains line \u201c\\xc2\\x9b2J\u201d" +
           not_a_pair},
      {"a group name", "[a\x1b" "b]\n", "Failed to open key file: Invalid group name: a\\x1bb"},
      {"a quote and a backslash", "[recordedtour0]\n\"\\\n",
       "Failed to open key file: Key file contains line \u201c\\\"\\\\\u201d" + not_a_pair},
      {"a long line: cut after 256 bytes", "[recordedtour0]\n" + std::string(1000, 'x') + "\n",
       "Failed to open key file: Key file contains line \u201c" + std::string(230, 'x') +
           "...(822 bytes left out)"},
  };
  for (const auto &c : cases) {
    put(c.file);
    clear_log();
    EXPECT_FALSE(tour_key_file_valid()) << c.what;
    EXPECT_EQ(log_lines(), std::vector<LogLine>({{LOG_ERR, c.logged}})) << c.what;
  }

  /* A directory whose name holds ESC and a line break. */
  const std::string dir = box.root() + "/e\x1b[2J\nc";
  tour_paths_override(dir.c_str(), nullptr, nullptr);
  const std::string shown = box.root() + "/e\\x1b[2J\\nc/recordedtour.conf";
  clear_log();
  // The directory does not exist yet, so the write and the first load both fail with ENOENT. Only
  // the write's message names the path.
  EXPECT_FALSE(tour_key_file_generate_new_key_file("recordedtour", 1, kSlotKeys));
  EXPECT_FALSE(tour_key_file_valid());
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  // A FIFO at the catalogue's name brings out the load failure that does quote the path, so the
  // escaping is checked on reads as well as on writes.
  ASSERT_EQ(mkfifo((dir + "/recordedtour.conf").c_str(), 0600), 0);
  EXPECT_FALSE(tour_key_file_valid());
  EXPECT_EQ(log_lines(),
            std::vector<LogLine>(
                {{LOG_ERR, "Failed writing to file '" + shown + "', " + g_strerror(ENOENT)},
                 {LOG_ERR, std::string("Failed to open key file: ") + g_strerror(ENOENT)},
                 {LOG_ERR, "Failed to open key file: " + shown + ": not a regular file"}}));
  std::filesystem::remove_all(dir);
}

/* Peak resident memory of this process, in KiB. */
long peak_rss_kib() {
  // Linux gives ru_maxrss in KiB. It is the highest value so far and does not fall when memory is
  // freed, so it is only useful as a difference between two readings.
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

/* A catalogue is a few KiB: a file above CATALOGUE_MAX_BYTES is refused
 * before it is read, a file of exactly that size still loads. */
TEST_F(CatalogueFile, AFileLargerThanTheBoundIsRefusedUnread) {
  const std::string path = box.catalogue_path();
  const std::string too_large = "Failed to open key file: " + path + ": ";
  // The messages expected below spell out numbers that follow from this bound. If the bound
  // changes, the test stops here instead of failing in several places.
  ASSERT_EQ(CATALOGUE_MAX_BYTES, 1048576);

  /* Exactly the bound: a tour, then a comment that fills the rest. */
  std::string text = tour_group(0, 3) + "#";
  // The 1 taken off leaves room for the line break, so the sum is exactly the bound: what was
  // there, the filler and one byte more.
  text += std::string(CATALOGUE_MAX_BYTES - text.size() - 1, 'c') + "\n";
  ASSERT_EQ(text.size(), (size_t)CATALOGUE_MAX_BYTES);
  put(text);
  RecordedTourInfo info = sentinel_info();
  EXPECT_EQ(tour_key_file_recorded_tour_fetch_recorded_tour(0, &info), 0);
  EXPECT_EQ(info.id, 3);
  EXPECT_TRUE(log_lines().empty());

  // One more line break makes 1048577 bytes, the smallest size that is refused.
  put(text + "\n");
  EXPECT_FALSE(tour_key_file_valid());
  EXPECT_EQ(log_lines(),
            std::vector<LogLine>({{LOG_ERR, too_large + "1048577 bytes, more than 1048576"}}));

  /* 1 GiB without a block on disk: read whole it would take 1 GiB of
   * memory; refused, it takes none of it. */
  clear_log();
  {
    // O_TRUNC drops the old content, so the ftruncate below makes a file that is one single hole.
    // The descriptor is closed at the end of the block, before the library opens the file.
    tour::unique_fd fd(open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
    ASSERT_TRUE(fd.valid());
    ASSERT_EQ(ftruncate(fd.get(), 1L << 30), 0);
  }
  // This reading has to come after the set-up and before the first call, so that the difference
  // covers only the three refused loads.
  const long before = peak_rss_kib();
  EXPECT_FALSE(tour_key_file_valid());
  info = sentinel_info();
  EXPECT_EQ(tour_key_file_recorded_tour_fetch_recorded_tour(0, &info), -1);
  RecordedTourParam p{RECORDED_TOUR_PARAM_CAMERA, 2, "", 0};
  EXPECT_EQ(tour_key_file_recorded_tour_set_param(&p), -1);
  // 64 MiB leaves room for ordinary allocations and is still a sixteenth of what reading the file
  // would need.
  EXPECT_LT(peak_rss_kib() - before, 64 * 1024) << "KiB more at the peak";
  const std::string gib = too_large + "1073741824 bytes, more than 1048576";
  // The check, the fetch and the change each load the catalogue anew, so the same line appears
  // three times.
  EXPECT_EQ(log_lines(), std::vector<LogLine>({{LOG_ERR, gib}, {LOG_ERR, gib}, {LOG_ERR, gib}}));
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 1L << 30) << "nothing written";
  // The size alone would not show a write into the hole. st_blocks counts units of 512 bytes, so
  // fewer than 64 means less than 32 KiB on disk.
  EXPECT_LT(st.st_blocks, 64) << "nothing written";
  std::remove(path.c_str());
}

/* A regular file whose size says nothing of its length (the kernel's
 * symbol table, of several MiB, has size 0): the read stops one byte past
 * the bound. */
TEST_F(CatalogueFile, AFileThatGrowsPastTheBoundWhileReadIsRefused) {
  const char *source = "/proc/kallsyms";
  struct stat st {};
  // Systems differ in whether they offer this file and in how much of it they show, so the test is
  // skipped where its conditions do not hold.
  if (stat(source, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != 0)
    GTEST_SKIP() << source << " is not a regular file of size 0 here";
  g_autofree char *all = nullptr;
  gsize length = 0;
  if (!g_file_get_contents(source, &all, &length, nullptr) || length <= CATALOGUE_MAX_BYTES)
    GTEST_SKIP() << source << " holds no more than " << CATALOGUE_MAX_BYTES << " bytes here";
  // The catalogue's name becomes a link to it, which works because a link to a regular file is
  // read like the file itself.
  ASSERT_EQ(symlink(source, box.catalogue_path().c_str()), 0);
  EXPECT_FALSE(tour_key_file_valid());
  // The number is how far the read went, one byte past the bound, and not the length of the
  // source.
  EXPECT_EQ(log_lines(), std::vector<LogLine>({{LOG_ERR, "Failed to open key file: " +
                                                             box.catalogue_path() +
                                                             ": 1048577 bytes, more than 1048576"}}));
}

TEST_F(CatalogueFile, AMissingCatalogueFailsTheReadsAndLogs) {
  RecordedTourInfo info = sentinel_info();
  RecordedTourInfo infos[2] = {sentinel_info(), sentinel_info()};
  std::string glib_says = glib_load_message(box.catalogue_path());
  EXPECT_EQ(tour_key_file_recorded_tour_fetch_recorded_tour(0, &info), -1);
  EXPECT_EQ(tour_key_file_recorded_tour_fetch_all_recorded_tours(infos, 2), -1);
  EXPECT_TRUE(same_info(info, sentinel_info()));
  EXPECT_TRUE(same_info(infos[0], sentinel_info()) && same_info(infos[1], sentinel_info()));
  // One line for each of the two fetches; asking GLib above adds none.
  EXPECT_EQ(log_count(LOG_ERR, "Failed to open key file: " + glib_says), 2);
  // A read must not create the catalogue, or the next one would find an empty file in place of a
  // missing one.
  EXPECT_FALSE(file_exists(box.catalogue_path()));
}

TEST_F(CatalogueFile, WithoutASemaphoreEverythingStillWorks) {
  std::string too_long(300, 's'); /* no semaphore can have this name */
  tour_paths_override(nullptr, nullptr, too_long.c_str());
  tour_key_file_init();
  EXPECT_EQ(log_lines(), std::vector<LogLine>({{LOG_WARNING, "Failed to create semaphore"}}));
  generate();
  // This stores camera 5 in slot 1 of the fresh catalogue.
  RecordedTourParam p{RECORDED_TOUR_PARAM_CAMERA, 5, "", 1};
  EXPECT_EQ(tour_key_file_recorded_tour_set_param(&p), 0);
  RecordedTourInfo info = sentinel_info();
  // The result is -1 because the slot's other keys are still empty. The camera is read all the
  // same, which proves that the change reached the file.
  EXPECT_EQ(tour_key_file_recorded_tour_fetch_recorded_tour(1, &info), -1);
  EXPECT_EQ(info.camera, 5);
}

TEST_F(CatalogueFile, CommentsAndBlankLinesSurviveARewrite) {
  // One comment stands at the top of the file and one between two groups, since a rewrite could
  // lose either. The text is searched for both, so the test does not fix the exact blank lines
  // around them.
  put("# tours of the camera\n\n" + tour_group(0, 1) + "# keep me\n" + free_group(1));
  RecordedTourParam p{RECORDED_TOUR_PARAM_NAME, 0, "Noon", 0};
  ASSERT_EQ(tour_key_file_recorded_tour_set_param(&p), 0);
  std::string text = catalogue();
  EXPECT_NE(text.find("# tours of the camera\n"), std::string::npos) << text;
  EXPECT_NE(text.find("# keep me\n"), std::string::npos) << text;
  EXPECT_NE(text.find("name=Noon\n"), std::string::npos) << text;
}

/* What stands at the catalogue's name instead of a regular file. */
enum class Stand { fifo, directory, link_to_file, dangling_link };

TEST_F(CatalogueFile, OnlyARegularFileIsReadAndWritesReplaceWhatStandsThere) {
  const std::string path = box.catalogue_path();
  const std::string target = box.root() + "/target";
  const std::string not_regular = "Failed to open key file: " + path + ": not a regular file";
  struct {
    Stand stand;
    gboolean valid;     /* a read through the name */
    bool set_writes;    /* a set_param once generate has replaced it */
    gboolean generated; /* generate replaces it */
  } cases[] = {
      {Stand::fifo, FALSE, true, TRUE},
      {Stand::directory, FALSE, false, FALSE},
      {Stand::link_to_file, TRUE, true, TRUE},
      {Stand::dangling_link, FALSE, true, TRUE},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE((int)c.stand);
    // remove_all is needed because the directory row leaves a directory behind, which its generate
    // could not replace.
    std::filesystem::remove_all(path);
    std::remove(target.c_str());
    const std::string kept = tour_group(0, 3);
    switch (c.stand) {
    case Stand::fifo:
      // Opening a FIFO to read normally waits for a writer, and there is none here. This row would
      // therefore hang if the library opened it in the plain way.
      ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
      break;
    case Stand::directory:
      ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
      break;
    case Stand::link_to_file:
      write_file(target, kept);
      ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
      break;
    case Stand::dangling_link:
      ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
      break;
    }
    /* Nothing may block: run it where an alarm ends a hang. */
    int result = run_in_child([&] {
      // If a call blocks, SIGALRM ends the child after ten seconds and the parent sees a result
      // other than 0. The test run itself goes on.
      alarm(10);
      clear_log();
      EXPECT_EQ(tour_key_file_valid(), c.valid);
      // The links are left out: one of them loads, and the dangling one fails for another reason,
      // that its target does not exist.
      if (c.stand == Stand::fifo || c.stand == Stand::directory) {
        EXPECT_EQ(log_lines(), std::vector<LogLine>({{LOG_ERR, not_regular}}));
      }
      RecordedTourInfo info = sentinel_info();
      EXPECT_EQ(tour_key_file_recorded_tour_fetch_recorded_tour(0, &info), c.valid ? 0 : -1);
      RecordedTourParam p{RECORDED_TOUR_PARAM_CAMERA, 9, "", 0};
      // A change first has to load the catalogue, so it fails wherever the read failed and does
      // not put a new file there. Through the good link it succeeds.
      EXPECT_EQ(tour_key_file_recorded_tour_set_param(&p), c.valid ? 0 : -1);
      EXPECT_EQ(tour_key_file_generate_new_key_file("recordedtour", 2, kSlotKeys), c.generated);
      struct stat made {};
      if (c.generated && lstat(path.c_str(), &made) == 0) {
        EXPECT_TRUE(S_ISREG(made.st_mode)) << "replaced by the catalogue";
        // The new file has mode 0600 in the link row too, whatever its target's mode is.
        EXPECT_EQ(made.st_mode & 0777, 0600u);
      }
      // The same change is made again. After generate a regular catalogue stands at the name, so
      // it now works in each row but the directory's.
      EXPECT_EQ(tour_key_file_recorded_tour_set_param(&p), c.set_writes ? 0 : -1);
      fflush(stdout);
      // Expectations that fail in the child are recorded in its own memory only. The parent learns
      // of them through this result, which has to be 0.
      return child_result();
    });
    EXPECT_EQ(result, 0) << "128 + SIGALRM: a call blocked";
    // Both the change and generate succeeded through this name, so an unchanged target proves that
    // they replaced the link and did not write through it.
    if (c.stand == Stand::link_to_file)
      EXPECT_EQ(read_file(target), kept) << "the link's target is unchanged";
    else
      EXPECT_FALSE(file_exists(target)) << "nothing written through the link";
    struct stat st {};
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    if (c.generated) {
      EXPECT_TRUE(S_ISREG(st.st_mode));
      // The 9 comes from the second change, since generate had emptied whatever the first one
      // stored.
      EXPECT_EQ(stored(0, "camera"), "9");
    } else {
      EXPECT_TRUE(S_ISDIR(st.st_mode));
    }
  }
  std::filesystem::remove_all(path);
}

TEST(CatalogueDeathTest, NullPointersEndTheProcessNamingTheCheck) {
  // The list is empty but valid, so in the row that uses it the null prefix is the only thing
  // wrong.
  const char *const keys[] = {nullptr};
  struct {
    std::function<void()> call;
    const char *message;
  } cases[] = {
      {[] { tour_key_file_recorded_tour_fetch_recorded_tour(0, nullptr); }, "info != NULL"},
      {[] { tour_key_file_recorded_tour_fetch_all_recorded_tours(nullptr, 1); }, "infos != NULL"},
      {[&] { tour_key_file_generate_new_key_file(nullptr, 1, keys); }, "group_prefix != NULL"},
      {[] { tour_key_file_generate_new_key_file("p", 1, nullptr); }, "keys != NULL"},
      {[] { tour_key_file_recorded_tour_create_recorded_tour(nullptr, 0); }, "slot_io != NULL"},
      {[] { tour_key_file_recorded_tour_get_recorded_tours(nullptr); }, "slots != NULL"},
      {[] { tour_key_file_recorded_tour_find_recorded_tour_id_by_tour(0, nullptr); }, "slot_out != NULL"},
      {[] { tour_key_file_recorded_tour_get_param(nullptr); }, "param != NULL"},
      {[] { tour_key_file_recorded_tour_set_param(nullptr); }, "param != NULL"},
  };
  // EXPECT_DEATH runs each call in a child process, so the loop survives it. The pattern looks in
  // the child's error output for tour_key_file and, after it, the condition that failed, so a
  // plain crash would not pass.
  for (const auto &c : cases)
    EXPECT_DEATH(c.call(), std::string("tour_key_file.*") + c.message) << c.message;
}

/* The paths a program is told are those the library works with. */
TEST_F(CatalogueFile, PathsAreThoseOfThisBuildAndItsSettings) {
  // The directory given here has to come back as the start of the semaphore file's path below.
  tour_lock_override("/run/test-shm", 0, TRUE);
  const struct {
    gint32 which;
    std::string want;
  } paths[] = {
      {RECORDEDTOUR_PATH_CATALOGUE, box.catalogue_path()},
      {RECORDEDTOUR_PATH_RECORDING_DIR, box.etc_dir()},
      {RECORDEDTOUR_PATH_TEMP_DIR, box.tmp_dir()},
      {RECORDEDTOUR_PATH_LOCK_FILE, box.etc_dir() + "/recordedtour.lock"},
      {RECORDEDTOUR_PATH_SEMAPHORE, box.sem_name()},
      {RECORDEDTOUR_PATH_SEMAPHORE_FILE, "/run/test-shm/sem." + box.sem_name()},
  };
  for (const auto &p : paths) {
    // The returned string belongs to the caller, hence g_autofree.
    g_autofree char *path = recordedtour_path(p.which);
    ASSERT_NE(path, nullptr) << p.which;
    EXPECT_EQ(path, p.want) << p.which;
  }
  // Numbers that name no path give null, so a caller has to check the result before using it.
  for (gint32 unknown : {-1, 6, G_MAXINT32})
    EXPECT_EQ(recordedtour_path(unknown), nullptr) << unknown;
  // The slash that starts a semaphore's name is not part of its file name: "/leading-slash" gives
  // sem.leading-slash, not sem./leading-slash.
  tour_paths_override(nullptr, nullptr, "/leading-slash");
  g_autofree char *file = recordedtour_path(RECORDEDTOUR_PATH_SEMAPHORE_FILE);
  EXPECT_STREQ(file, "/run/test-shm/sem.leading-slash") << "as the C library names it";
}

} // namespace
} // namespace tour_test
