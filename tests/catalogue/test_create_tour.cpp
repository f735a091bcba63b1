// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

/* The operations of 1.1 that write: a whole tour created in one rewrite, and
 * a fresh catalogue generated only where it wipes no tour. Each refusal has
 * its own result, writes nothing and logs nothing. */
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include "catalogue/catalogue_fixture.h"

namespace tour_test {
namespace {

using CreateTour = CatalogueTest;

std::string free_groups(int from, int to = CATALOGUE_SLOTS) {
  std::string text;
  for (int slot = from; slot < to; slot++)
    text += free_group(slot);
  return text;
}

/* The state right after the create of 1.0, before its caller's set_params. */
std::string created_group(int slot, int id) { return slot_group(slot, "", "", std::to_string(id), "", "60"); }

gint32 create(gint32 id, const char *name, gint32 *slot = nullptr, gint32 *given = nullptr) {
  return recordedtour_catalogue_create_tour(id, name, RECORDEDTOUR_STATUS_STOPPED, 2,
                                            DEFAULT_LOOP_DELAY, slot, given);
}

TEST_F(CreateTour, WritesTheWholeTourInOneRewrite) {
  generate();
  RewriteCounter rewrites(box.etc_dir());
  gint32 slot = -7, id = -7;
  ASSERT_EQ(recordedtour_catalogue_create_tour(RECORDEDTOUR_ANY_ID, "Harbour",
                                               RECORDEDTOUR_STATUS_PLAYING, 2, 15, &slot, &id),
            RECORDED_TOUR_OK);
  EXPECT_EQ(slot, 0);
  EXPECT_EQ(id, 0);
  EXPECT_EQ(rewrites.count(), 1);
  EXPECT_EQ(catalogue(), slot_group(0, "Harbour", "playing", "0", "2", "15") + free_groups(1));
  EXPECT_TRUE(log_lines().empty());

  /* A tour at once: every reader of 1.0 sees it whole. */
  RecordedTourInfo info = sentinel_info();
  ASSERT_EQ(tour_key_file_recorded_tour_fetch_recorded_tour(0, &info), 0);
  EXPECT_TRUE(same_info(info, {"Harbour", 0, 2, "playing", 15})) << describe(info);
  gint32 found = -1;
  EXPECT_EQ(tour_key_file_recorded_tour_find_recorded_tour_id_by_tour(0, &found), 0);
  EXPECT_EQ(found, 0);
}

TEST_F(CreateTour, MakesInOneRewriteWhatCreateAndThreeSetParamsMakeInFour) {
  generate();
  RewriteCounter four(box.etc_dir());
  gint32 slot_io = 0;
  ASSERT_EQ(tour_key_file_recorded_tour_create_recorded_tour(&slot_io, 0), 0);
  RecordedTourParam fill[] = {{RECORDED_TOUR_PARAM_NAME, 0, "Harbour", 0},
                              {RECORDED_TOUR_PARAM_STATUS, 0, "stopped", 0},
                              {RECORDED_TOUR_PARAM_CAMERA, 2, "", 0}};
  for (const RecordedTourParam &p : fill)
    ASSERT_EQ(tour_key_file_recorded_tour_set_param(&p), 0);
  EXPECT_EQ(four.count(), 4);
  const std::string by_four = catalogue();
  generate();
  RewriteCounter one(box.etc_dir());
  ASSERT_EQ(create(RECORDEDTOUR_ANY_ID, "Harbour"), RECORDED_TOUR_OK);
  EXPECT_EQ(one.count(), 1);
  EXPECT_EQ(catalogue(), by_four) << "the same file";
}

TEST_F(CreateTour, ChoosesAmongEveryIdThatASlotCarriesFilledOrNot) {
  /* Slot 0 created by the create of 1.0 and not filled yet: its id 0 is
   * not in use for 1.0's searches, but taken for the whole-tour create. */
  put(created_group(0, 0) + tour_group(1, 1) + free_groups(2));
  EXPECT_EQ(tour_key_file_recorded_tour_get_free_recorded_tour(), 0) << "1.0 as it was";
  gint32 slot = -1, id = -1;
  ASSERT_EQ(create(RECORDEDTOUR_ANY_ID, "Next", &slot, &id), RECORDED_TOUR_OK);
  EXPECT_EQ(slot, 2);
  EXPECT_EQ(id, 2);
  EXPECT_EQ(create(0, "Again"), RECORDED_TOUR_ERROR_ID_TAKEN) << "carried by the created slot";
  /* A slot whose id reads carries it, whatever its other values. */
  put(slot_group(0, "A", "stopped", "4", "not a number", "60") + free_groups(1));
  EXPECT_EQ(create(4, "Again"), RECORDED_TOUR_ERROR_ID_TAKEN);
  ASSERT_EQ(create(RECORDEDTOUR_ANY_ID, "Next", &slot, &id), RECORDED_TOUR_OK);
  EXPECT_EQ(id, 0);
  ASSERT_EQ(create(57, "Far", &slot, &id), RECORDED_TOUR_OK);
  EXPECT_EQ(id, 57) << "a requested id need not be 0 to 9";
  EXPECT_EQ(slot, 2);
}

TEST_F(CreateTour, TakesTheFirstSlotWhoseIdIsEmpty) {
  /* Slot 0 holds a name without an id (a set_param on a free slot): not a
   * tour, and create of 1.0 takes it too. Its values are all replaced. */
  put(tour_group(0, 5) + slot_group(1, "Left over", "", "", "9", "") + free_groups(2));
  gint32 slot = -1;
  ASSERT_EQ(create(RECORDEDTOUR_ANY_ID, "New", &slot), RECORDED_TOUR_OK);
  EXPECT_EQ(slot, 1);
  EXPECT_EQ(stored(1, "name"), "New");
  EXPECT_EQ(stored(1, "camera"), "2");
}

TEST_F(CreateTour, StoresTheWholeNameAndAnyNumbers) {
  generate();
  const std::string longest(RECORDED_TOUR_PARAM_STR_SIZE - 1, 'n');
  ASSERT_EQ(recordedtour_catalogue_create_tour(3, "My tour", RECORDEDTOUR_STATUS_RECORDING,
                                               G_MININT32, -5, nullptr, nullptr),
            RECORDED_TOUR_OK);
  ASSERT_EQ(create(4, longest.c_str()), RECORDED_TOUR_OK);
  EXPECT_EQ(stored(0, "name"), "My tour");
  EXPECT_EQ(stored(0, "camera"), "-2147483648");
  EXPECT_EQ(stored(0, "loopdelay"), "-5");
  EXPECT_EQ(stored(1, "name"), longest);
  RecordedTourInfo info = sentinel_info();
  ASSERT_EQ(tour_key_file_recorded_tour_fetch_recorded_tour(0, &info), 0);
  EXPECT_STREQ(info.name, "My") << "readers see the first word";
}

/* Every refusal: its result, the out-parameters and the file untouched,
 * nothing logged unless the catalogue does not load. */
TEST_F(CreateTour, RefusesEachCauseWithItsOwnResult) {
  const std::string fresh = free_groups(0);
  std::string full;
  for (int slot = 0; slot < CATALOGUE_SLOTS; slot++)
    full += slot % 2 ? tour_group(slot, slot) : created_group(slot, slot);
  const std::string with_tour = tour_group(0, 5) + free_groups(1);
  const std::string too_long(RECORDED_TOUR_PARAM_STR_SIZE, 'n');
  struct Case {
    const char *what;
    const char *file; /* nullptr: no catalogue */
    gint32 id;
    const char *name, *status;
    gint32 want;
  } cases[] = {
      {"id below -1", fresh.c_str(), -2, "A", "stopped", RECORDED_TOUR_ERROR_INVALID_VALUE},
      {"lowest id", fresh.c_str(), G_MININT32, "A", "stopped", RECORDED_TOUR_ERROR_INVALID_VALUE},
      {"empty name", fresh.c_str(), 0, "", "stopped", RECORDED_TOUR_ERROR_INVALID_VALUE},
      {"name of white space", fresh.c_str(), 0, " \t ", "stopped",
       RECORDED_TOUR_ERROR_INVALID_VALUE},
      {"name of 256 bytes", fresh.c_str(), 0, too_long.c_str(), "stopped",
       RECORDED_TOUR_ERROR_INVALID_VALUE},
      {"name with a line feed", fresh.c_str(), 0, "A\nid=3", "stopped",
       RECORDED_TOUR_ERROR_INVALID_VALUE},
      {"name with a carriage return", fresh.c_str(), 0, "A\r", "stopped",
       RECORDED_TOUR_ERROR_INVALID_VALUE},
      {"unknown status", fresh.c_str(), 0, "A", "flying", RECORDED_TOUR_ERROR_INVALID_VALUE},
      {"status of another case", fresh.c_str(), 0, "A", "Stopped",
       RECORDED_TOUR_ERROR_INVALID_VALUE},
      {"empty status", fresh.c_str(), 0, "A", "", RECORDED_TOUR_ERROR_INVALID_VALUE},
      {"no slot free, half of them half made", full.c_str(), RECORDEDTOUR_ANY_ID, "A",
       "stopped", RECORDED_TOUR_ERROR_NO_FREE_SLOT},
      {"no slot free, requested id", full.c_str(), 77, "A", "stopped",
       RECORDED_TOUR_ERROR_NO_FREE_SLOT},
      {"requested id of a tour", with_tour.c_str(), 5, "A", "stopped",
       RECORDED_TOUR_ERROR_ID_TAKEN},
      {"no catalogue", nullptr, 0, "A", "stopped", RECORDED_TOUR_ERROR_NOT_LOADED},
      {"no key file", "id=1\n", 0, "A", "stopped", RECORDED_TOUR_ERROR_NOT_LOADED},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    if (c.file != nullptr)
      put(c.file);
    else
      unlink(box.catalogue_path().c_str());
    clear_log();
    gint32 slot = -7, id = -7;
    EXPECT_EQ(recordedtour_catalogue_create_tour(c.id, c.name, c.status, 1, 60, &slot, &id),
              c.want);
    EXPECT_EQ(slot, -7);
    EXPECT_EQ(id, -7);
    if (c.file != nullptr)
      EXPECT_EQ(catalogue(), c.file);
    else
      EXPECT_FALSE(file_exists(box.catalogue_path()));
    int logged = (int)log_lines().size();
    EXPECT_EQ(logged, c.want == RECORDED_TOUR_ERROR_NOT_LOADED ? 1 : 0);
  }
}

/* ---- generate ---- */

using GenerateChecked = CatalogueTest;

TEST_F(GenerateChecked, WritesTheLibrarysLayoutWhereThereIsNoCatalogue) {
  ASSERT_EQ(recordedtour_catalogue_generate(0), RECORDED_TOUR_OK);
  std::string made = catalogue();
  generate();
  EXPECT_EQ(made, catalogue()) << "the layout of 1.0's generate with the library's keys";
  EXPECT_TRUE(log_lines().empty()) << "a missing catalogue is no failure here";
}

/* Without the flag, a catalogue is replaced only when no slot holds an id;
 * with it, whatever it holds. One rewrite either way. */
TEST_F(GenerateChecked, ReplacesOnlyWhatHoldsNoTour) {
  generate();
  const std::string fresh = catalogue();
  struct Case {
    const char *what;
    std::string file;
    gint32 want; /* without the flag */
    int logged = 0; /* lines that the load logs */
  } cases[] = {
      {"a fresh catalogue", fresh, RECORDED_TOUR_OK},
      /* Lost whole: nothing to repair, so it is made anew (the load says
       * what it found). */
      {"an empty file", "", RECORDED_TOUR_OK, 1},
      {"NUL bytes only", std::string(540, '\0'), RECORDED_TOUR_OK, 1},
      {"NUL bytes before a tour", std::string(4096, '\0') + tour_group(9, 0),
       RECORDED_TOUR_ERROR_NOT_LOADED, 1},
      {"a name without an id", slot_group(0, "A", "", "", "", "") + free_groups(1),
       RECORDED_TOUR_OK},
      {"ids in groups that are no slot", "[recordedtour10]\nid=3\n[other]\nid=4\n",
       RECORDED_TOUR_OK},
      {"a tour", free_groups(0, 9) + tour_group(9, 0), RECORDED_TOUR_ERROR_HOLDS_TOURS},
      {"a created slot not yet filled", created_group(0, 0) + free_groups(1),
       RECORDED_TOUR_ERROR_HOLDS_TOURS},
      {"an id that does not read", slot_group(3, "", "", "x", "", ""),
       RECORDED_TOUR_ERROR_HOLDS_TOURS},
      {"no key file", "[recordedtour0\nid=1\n", RECORDED_TOUR_ERROR_NOT_LOADED, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    put(c.file);
    clear_log();
    RewriteCounter rewrites(box.etc_dir());
    EXPECT_EQ(recordedtour_catalogue_generate(0), c.want);
    EXPECT_EQ(catalogue(), c.want == RECORDED_TOUR_OK ? fresh : c.file);
    EXPECT_EQ(rewrites.count(), c.want == RECORDED_TOUR_OK ? 1 : 0);
    EXPECT_EQ((int)log_lines().size(), c.logged);

    put(c.file);
    EXPECT_EQ(recordedtour_catalogue_generate(RECORDEDTOUR_GENERATE_REPLACE), RECORDED_TOUR_OK);
    EXPECT_EQ(catalogue(), fresh);
    EXPECT_EQ(rewrites.count(), c.want == RECORDED_TOUR_OK ? 2 : 1);
  }
}

TEST_F(GenerateChecked, LeavesAnythingThatStandsAtTheNameAndDoesNotLoad) {
  ASSERT_EQ(mkdir(box.catalogue_path().c_str(), 0700), 0);
  EXPECT_EQ(recordedtour_catalogue_generate(0), RECORDED_TOUR_ERROR_NOT_LOADED);
  rmdir(box.catalogue_path().c_str());
  ASSERT_EQ(symlink("nowhere", box.catalogue_path().c_str()), 0);
  EXPECT_EQ(recordedtour_catalogue_generate(0), RECORDED_TOUR_ERROR_NOT_LOADED)
      << "a dangling link may be a catalogue on a storage not mounted";
  struct stat st;
  EXPECT_EQ(lstat(box.catalogue_path().c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(log_lines().size(), 2u);
  EXPECT_EQ(recordedtour_catalogue_generate(RECORDEDTOUR_GENERATE_REPLACE), RECORDED_TOUR_OK);
  ASSERT_EQ(lstat(box.catalogue_path().c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode)) << "the link is replaced, not written through";
}

TEST_F(GenerateChecked, RefusesUnknownFlags) {
  put("kept");
  EXPECT_EQ(recordedtour_catalogue_generate(2), RECORDED_TOUR_ERROR_INVALID_VALUE);
  EXPECT_EQ(recordedtour_catalogue_generate(RECORDEDTOUR_GENERATE_REPLACE | 0x80000000u),
            RECORDED_TOUR_ERROR_INVALID_VALUE);
  EXPECT_EQ(catalogue(), "kept");
}

} // namespace
} // namespace tour_test
