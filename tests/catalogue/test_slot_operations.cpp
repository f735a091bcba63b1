// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

/* The slot operations: create and delete, the id searches, the list of slots
 * in use, and single parameters. */
#include <semaphore.h>
#include <syslog.h>

#include "catalogue/catalogue_fixture.h"

namespace tour_test {
namespace {

using SlotOperations = CatalogueTest;

// Fields not given are zero. A string too long for str_value is cut and still ends in a zero byte,
// so a value without one has to be built by hand.
RecordedTourParam param(gint32 code, gint32 slot, gint32 int_value = 0,
                        const char *str_value = "") {
  RecordedTourParam p{};
  p.code = code;
  p.slot = slot;
  p.int_value = int_value;
  g_strlcpy(p.str_value, str_value, sizeof p.str_value);
  return p;
}

// The end is not included: free_groups(1, 10) gives slots 1 to 9.
std::string free_groups(int from, int to) {
  std::string text;
  for (int slot = from; slot < to; slot++)
    text += free_group(slot);
  return text;
}

TEST_F(SlotOperations, AFreshCatalogueHasNoToursAndEveryIdFree) {
  generate();
  // The result is an id and not a slot: the lowest one that no tour carries.
  EXPECT_EQ(tour_key_file_recorded_tour_get_free_recorded_tour(), 0);
  for (gint32 id : {0, 5, 9, 57, G_MININT32})
    EXPECT_EQ(tour_key_file_recorded_tour_check_free_recorded_tour(id), 0) << id;
  EXPECT_EQ(tour_key_file_recorded_tour_check_free_recorded_tour(-1), -1)
      << "every free slot reads with id -1";
  // With no tours the call returns 0 and leaves the pointer alone, so there is no list to free.
  gint32 marker = 42;
  gint32 *slots = &marker;
  EXPECT_EQ(tour_key_file_recorded_tour_get_recorded_tours(&slots), 0);
  EXPECT_EQ(slots, &marker);
  gint32 slot = 42;
  EXPECT_EQ(tour_key_file_recorded_tour_find_recorded_tour_id_by_tour(0, &slot), -1);
  EXPECT_EQ(tour_key_file_recorded_tour_find_recorded_tour_id_by_tour(-1, &slot), -1)
      << "ten free slots carry -1";
  EXPECT_EQ(slot, 0) << "the first of several matches is stored";
}

TEST_F(SlotOperations, CreateFillsTheFirstFreeSlotInOneRewrite) {
  generate();
  // Built after generate(), so that the rewrite made by generate() is not counted.
  RewriteCounter rewrites(box.etc_dir());
  // slot_io is read as a wanted id only when the second argument says so. With 0 the 123 is
  // ignored, the stored id is 0, and slot_io comes back as the slot.
  gint32 slot_io = 123;
  ASSERT_EQ(tour_key_file_recorded_tour_create_recorded_tour(&slot_io, 0), 0);
  EXPECT_EQ(slot_io, 0);
  EXPECT_EQ(rewrites.count(), 1);
  EXPECT_EQ(catalogue(), slot_group(0, "", "", "0", "", "60") + free_groups(1, 10))
      << "the bytes of setting id, then loopdelay";

  /* Not yet filled in, so the slot is not in use and its id not carried. */
  slot_io = 0;
  ASSERT_EQ(tour_key_file_recorded_tour_create_recorded_tour(&slot_io, 0), 0);
  EXPECT_EQ(slot_io, 1);
  EXPECT_EQ(stored(1, "id"), "0");

  // Id and loopdelay are there from the create, so these three are the values still lacking. After
  // the last of them slot 0 is in use and carries id 0, and the lowest free id moves on to 1.
  RecordedTourParam fill[] = {param(RECORDED_TOUR_PARAM_NAME, 0, 0, "Morning"),
                              param(RECORDED_TOUR_PARAM_STATUS, 0, 0, "stopped"),
                              param(RECORDED_TOUR_PARAM_CAMERA, 0, 2)};
  for (const auto &p : fill)
    ASSERT_EQ(tour_key_file_recorded_tour_set_param(&p), 0);
  EXPECT_EQ(tour_key_file_recorded_tour_get_free_recorded_tour(), 1);
  EXPECT_EQ(tour_key_file_recorded_tour_check_free_recorded_tour(0), -1);
  // The call allocates the list and the caller frees it with g_free.
  gint32 *slots = nullptr;
  ASSERT_EQ(tour_key_file_recorded_tour_get_recorded_tours(&slots), 1);
  EXPECT_EQ(slots[0], 0);
  g_free(slots);
  gint32 found = -1;
  // Slot 1 stores id 0 too but is only half filled, so slot 0 is the single match.
  EXPECT_EQ(tour_key_file_recorded_tour_find_recorded_tour_id_by_tour(0, &found), 0);
  EXPECT_EQ(found, 0);
}

TEST_F(SlotOperations, CreateWithARequestedId) {
  // Slot 0 is a tour with id 5 and slot 1 is the first free slot, so a create that finds a slot
  // here ends up with slot 1.
  const std::string with_tours =
      tour_group(0, 5) + slot_group(1, "", "", "", "", "") + free_groups(2, 10);
  struct {
    const char *what;
    std::string catalogue;
    gint32 requested;
    gint32 result;
    gint32 slot_io;
    std::optional<std::string> id_stored; /* nullopt: the file is unchanged */
  } cases[] = {
      {"a free id", with_tours, 57, 0, 1, "57"},
      {"a negative id", with_tours, -20, 0, 1, "-20"},
      {"an id carried by a tour", with_tours, 5, -1, 1, std::nullopt},
      {"-1, which the free slot itself reads as", with_tours, -1, -1, 1, std::nullopt},
      {"no free slot", tour_group(0, 5) + "[recordedtour1]\nname=x\n", 3, -1, -1, std::nullopt},
      {"a slot without an id key is passed over",
       "[recordedtour0]\nname=\n" + free_group(1), 3, 0, 1, "3"},
  };
  for (const auto &c : cases) {
    // The catalogue is put back for each case, before the counter is built, so a refused create
    // must count no rewrite at all.
    put(c.catalogue);
    RewriteCounter rewrites(box.etc_dir());
    // With -1 as second argument slot_io goes in as the wanted id and comes out as the slot. The
    // slot is stored even when the id is refused: asking for 5 returns -1 with slot_io 1. When
    // there is no free slot, slot_io is -1 as well.
    gint32 slot_io = c.requested;
    EXPECT_EQ(tour_key_file_recorded_tour_create_recorded_tour(&slot_io, -1), c.result) << c.what;
    EXPECT_EQ(slot_io, c.slot_io) << c.what;
    if (c.id_stored) {
      EXPECT_EQ(stored(c.slot_io, "id"), *c.id_stored) << c.what;
      EXPECT_EQ(stored(c.slot_io, "loopdelay"), "60") << c.what;
    } else {
      EXPECT_EQ(catalogue(), c.catalogue) << c.what;
      EXPECT_EQ(rewrites.count(), 0) << c.what;
    }
  }
}

TEST_F(SlotOperations, LowestFreeIdSkipsCarriedIdsOnly) {
  // Ten tours with the ids 0 to 9 fill the catalogue. The answer is then -1 and not 10.
  std::string text;
  for (int slot = 0; slot < 10; slot++)
    text += tour_group(slot, slot);
  put(text);
  EXPECT_EQ(tour_key_file_recorded_tour_get_free_recorded_tour(), -1);
  // The tours carry 0, 1, 3 and 100. Slot 2 stores id 2 but lacks other values, so 2 still counts
  // as free.
  put(tour_group(0, 0) + tour_group(1, 1) + slot_group(2, "", "", "2", "", "60") +
      tour_group(3, 3) + tour_group(4, 100) + free_groups(5, 10));
  EXPECT_EQ(tour_key_file_recorded_tour_get_free_recorded_tour(), 2)
      << "a created slot does not carry its id yet";
  // With 1 as second argument the 0 in slot_io is not taken as a wanted id either. Slot 2 already
  // has an id and is passed over, so slot 5 is filled, and it gets id 2 although slot 2 stores the
  // same.
  gint32 slot_io = 0;
  ASSERT_EQ(tour_key_file_recorded_tour_create_recorded_tour(&slot_io, 1), 0);
  EXPECT_EQ(slot_io, 5);
  EXPECT_EQ(stored(5, "id"), "2");
}

// A key that is absent and a key that is empty are not the same: a group with nothing but an id
// counts as in use, while a group with all five keys and an empty loopdelay does not. The id
// itself must be there and be a number.
TEST_F(SlotOperations, ASlotIsInUseOnlyWhenEveryValueReads) {
  struct {
    const char *what;
    std::string group; /* slot 1, with the id 6 where it has one */
    bool in_use;
  } cases[] = {
      {"all five values", tour_group(1, 6), true},
      {"an extra key", "[recordedtour1]\nname=a\nstatus=s\nid=6\ncamera=1\nloopdelay=1\nx=\n", true},
      {"the last value empty", slot_group(1, "a", "s", "6", "1", ""), false},
      {"the last value not a number", slot_group(1, "a", "s", "6", "1", "x"), false},
      {"the id not a number", slot_group(1, "a", "s", "x6", "1", "1"), false},
      {"no id key", "[recordedtour1]\nname=a\nstatus=s\ncamera=1\nloopdelay=1\n", false},
      {"only an id", "[recordedtour1]\nid=6\n", true},
  };
  for (const auto &c : cases) {
    // Slot 0 is a tour in each case, so the list has two entries when slot 1 counts and one when
    // it does not.
    put(tour_group(0, 2) + c.group);
    EXPECT_EQ(tour_key_file_recorded_tour_check_free_recorded_tour(6), c.in_use ? -1 : 0) << c.what;
    gint32 *slots = nullptr;
    EXPECT_EQ(tour_key_file_recorded_tour_get_recorded_tours(&slots), c.in_use ? 2 : 1) << c.what;
    g_free(slots);
  }
}

TEST_F(SlotOperations, FindNeedsExactlyOneSlotWithTheId) {
  // Id 7 is carried by the tours in slots 1 and 4. Id 4 is carried by slot 2 and also stored in
  // slot 5, which is only half filled.
  put(free_group(0) + tour_group(1, 7) + tour_group(2, 4) + free_group(3) +
      tour_group(4, 7) + slot_group(5, "", "", "4", "", "60"));
  // No slot has the number -5, so an output that was left alone can be recognised. It is set again
  // before each search.
  gint32 slot = -5;
  // Several matches fail the search but still store the first slot, so the result has to be looked
  // at before the slot is used. With no match the slot is left as it was.
  EXPECT_EQ(tour_key_file_recorded_tour_find_recorded_tour_id_by_tour(7, &slot), -1);
  EXPECT_EQ(slot, 1) << "the lower of two matches";
  slot = -5;
  EXPECT_EQ(tour_key_file_recorded_tour_find_recorded_tour_id_by_tour(4, &slot), 0);
  EXPECT_EQ(slot, 2);
  slot = -5;
  EXPECT_EQ(tour_key_file_recorded_tour_find_recorded_tour_id_by_tour(3, &slot), -1);
  EXPECT_EQ(slot, -5);
  gint32 *slots = nullptr;
  ASSERT_EQ(tour_key_file_recorded_tour_get_recorded_tours(&slots), 3);
  // The list holds slot numbers in rising order, not ids: both tours with id 7 are in it.
  EXPECT_EQ(std::vector<gint32>(slots, slots + 3), std::vector<gint32>({1, 2, 4}));
  g_free(slots);
}

TEST_F(SlotOperations, DeleteEmptiesEveryKeyOfTheGroupInOneRewrite) {
  // Slot 2 is a group without keys. Slot 3 has its keys in another order and one that is not in
  // the key table.
  put(tour_group(0, 3) + tour_group(1, 4) + "[recordedtour2]\n" +
      "[recordedtour3]\nname=a\nextra=b\nid=1\ncamera=1\nstatus=s\nloopdelay=1\n");
  const std::string before_other = tour_group(1, 4);
  // Slot 2 has nothing to empty, and slots 10 and -1 have no group; these are refused without
  // touching the file.
  struct {
    gint32 slot;
    gint32 result;
    int rewrites;
  } cases[] = {{0, 0, 1}, {3, 0, 1}, {2, -1, 0}, {10, -1, 0}, {-1, -1, 0}};
  for (const auto &c : cases) {
    // A new counter for each case, so the number belongs to that one delete.
    RewriteCounter rewrites(box.etc_dir());
    EXPECT_EQ(tour_key_file_recorded_tour_delete_recorded_tour(c.slot), c.result) << c.slot;
    EXPECT_EQ(rewrites.count(), c.rewrites) << c.slot;
  }
  // Delete keeps the group, its keys and their order, and empties the unknown key too. The blank
  // line after the empty group 2 comes from the rewrite; put() wrote none there.
  EXPECT_EQ(catalogue(), free_group(0) + tour_group(1, 4) + "[recordedtour2]\n\n" +
                            "[recordedtour3]\nname=\nextra=\nid=\ncamera=\nstatus=\n"
                            "loopdelay=\n")
      << "the bytes of emptying one key after the other";
  EXPECT_EQ(stored(1, "id"), "4") << "other slots are left alone";
  EXPECT_EQ(stored(1, "name"), "Morning");

  // Create looks for a slot whose id key is there and empty, which is why delete empties the keys
  // and does not remove them.
  gint32 slot_io = 0;
  ASSERT_EQ(tour_key_file_recorded_tour_create_recorded_tour(&slot_io, 0), 0);
  EXPECT_EQ(slot_io, 0) << "a deleted slot is free again";
}

TEST_F(SlotOperations, ParametersAreReadAsOneWordOrNumberAndWrittenWhole) {
  generate();
  const std::string word255(255, 'w');
  const std::string smile = "\xf0\x9f\x98\x80"; /* four bytes */
  struct {
    RecordedTourParam set;
    const char *key;
    // What the file must hold after the set. It can differ from what a get returns: "My tour" is
    // stored whole, but reading stops at the space and gives "My". An empty name is stored without
    // complaint, yet reading it back fails.
    std::string stored;
    gint32 get_result;
    std::string got_str; /* for the string codes */
    gint32 got_int;      /* for the integer codes */
  } cases[] = {
      {param(RECORDED_TOUR_PARAM_NAME, 3, 0, "My tour"), "name", "My tour", 0, "My", 0},
      {param(RECORDED_TOUR_PARAM_STATUS, 3, 0, "recording"), "status", "recording", 0, "recording", 0},
      {param(RECORDED_TOUR_PARAM_ID, 3, 17), "id", "17", 0, "", 17},
      {param(RECORDED_TOUR_PARAM_CAMERA, 3, 2), "camera", "2", 0, "", 2},
      {param(RECORDED_TOUR_PARAM_LOOPDELAY, 3, -5), "loopdelay", "-5", 0, "", -5},
      {param(RECORDED_TOUR_PARAM_NAME, 3, 0, "a\\tb"), "name", "a\\tb", 0, "a\\tb", 0},
      {param(RECORDED_TOUR_PARAM_NAME, 3, 0, ""), "name", "", -1, "unchanged", 0},
      {param(RECORDED_TOUR_PARAM_NAME, 3, 0, (word255 + "more").substr(0, 255).c_str()),
       "name", word255, 0, word255, 0},
      {param(RECORDED_TOUR_PARAM_NAME, 12, 0, "Far"), "name", "Far", 0, "Far", 0},
  };
  // The cases up to the last use slot 3 and build on each other, since the catalogue is not put
  // back between them. Slot 12 lies past the ten generated slots, and a set there still succeeds.
  for (const auto &c : cases) {
    RewriteCounter rewrites(box.etc_dir());
    EXPECT_EQ(tour_key_file_recorded_tour_set_param(&c.set), 0) << c.stored;
    EXPECT_EQ(rewrites.count(), 1);
    EXPECT_EQ(stored(c.set.slot, c.key), c.stored);
    // Both values are filled in beforehand, so that a get which writes the field not belonging to
    // its code is noticed.
    RecordedTourParam got = param(c.set.code, c.set.slot, 4242, "unchanged");
    EXPECT_EQ(tour_key_file_recorded_tour_get_param(&got), c.get_result) << c.stored;
    // Name and status are the text codes and do not lie above RECORDED_TOUR_PARAM_STATUS; the
    // codes of the numbers do. A new text key with a higher code would need another test here.
    if (c.set.code <= RECORDED_TOUR_PARAM_STATUS) {
      EXPECT_EQ(got.str_value, c.got_str);
      EXPECT_EQ(got.int_value, 4242);
    } else {
      EXPECT_EQ(got.int_value, c.got_int);
      EXPECT_STREQ(got.str_value, "unchanged");
    }
  }
  EXPECT_NE(catalogue().find("[recordedtour12]\nname=Far\n"), std::string::npos)
      << "a set on a missing group adds it with that key only";

  /* Words longer than str_value, stored directly in the file. */
  put("[recordedtour0]\nname=" + word255 + "x\nstatus=" + std::string(254, 's') +
      smile + "\n");
  // The stored name is 256 bytes long, one more than fits beside the ending zero byte, so 255 come
  // back.
  RecordedTourParam got = param(RECORDED_TOUR_PARAM_NAME, 0);
  ASSERT_EQ(tour_key_file_recorded_tour_get_param(&got), 0);
  EXPECT_EQ(got.str_value, word255);
  // 254 letters and a character of four bytes make 258. A cut at 255 would keep the first byte of
  // that character, so the text has to end at 254.
  got = param(RECORDED_TOUR_PARAM_STATUS, 0);
  ASSERT_EQ(tour_key_file_recorded_tour_get_param(&got), 0);
  EXPECT_EQ(got.str_value, std::string(254, 's')) << "no half character";
}

TEST_F(SlotOperations, CodesWithoutAKeyAndMissingValuesAreRefused) {
  put(tour_group(0, 3) + free_group(1) + "[recordedtour2]\nname=x\n");
  const std::string before = catalogue();
  for (gint32 code : {2, 6, -1, G_MAXINT32}) {
    // Slot 0 holds a complete tour, so the code is the one thing that can make these calls fail.
    RecordedTourParam p = param(code, 0, 9, "kept");
    EXPECT_EQ(tour_key_file_recorded_tour_get_param(&p), -1) << code;
    EXPECT_EQ(p.int_value, 9);
    EXPECT_STREQ(p.str_value, "kept");
    // Built after the get and before the set, so it shows that the refused set did not save the
    // file.
    RewriteCounter rewrites(box.etc_dir());
    EXPECT_EQ(tour_key_file_recorded_tour_set_param(&p), -1) << code;
    EXPECT_EQ(rewrites.count(), 0);
  }
  struct {
    gint32 code, slot;
  } unreadable[] = {
      {RECORDED_TOUR_PARAM_ID, 1},     /* empty value */
      {RECORDED_TOUR_PARAM_ID, 2},     /* missing key */
      {RECORDED_TOUR_PARAM_NAME, 5},   /* missing group */
      {RECORDED_TOUR_PARAM_STATUS, 1}, /* empty word */
  };
  // A failed get reports -1 for each of these reasons alike and leaves both value fields as they
  // were.
  for (const auto &u : unreadable) {
    RecordedTourParam p = param(u.code, u.slot, 9, "kept");
    EXPECT_EQ(tour_key_file_recorded_tour_get_param(&p), -1) << u.code << "/" << u.slot;
    EXPECT_EQ(p.int_value, 9);
    EXPECT_STREQ(p.str_value, "kept");
  }
  EXPECT_EQ(catalogue(), before);
}

TEST_F(SlotOperations, ValuesThatWouldBreakTheFileAreRefused) {
  generate();
  const std::string before = catalogue();
  RewriteCounter rewrites(box.etc_dir());
  // A line break would end the value in the file and turn the rest into lines of its own: the
  // third value would add a group recordedtour9 with id 9.
  for (const char *value : {"a\nb", "a\rb", "x\n[recordedtour9]\nid=9", "\n"}) {
    RecordedTourParam p = param(RECORDED_TOUR_PARAM_NAME, 0, 0, value);
    EXPECT_EQ(tour_key_file_recorded_tour_set_param(&p), -1) << value;
  }
  RecordedTourParam unterminated = param(RECORDED_TOUR_PARAM_STATUS, 0);
  // Fills str_value to its last byte, so no zero byte ends it. The set has to stop at the size of
  // the field and refuse the value.
  memset(unterminated.str_value, 'u', sizeof unterminated.str_value);
  EXPECT_EQ(tour_key_file_recorded_tour_set_param(&unterminated), -1);
  // One counter covers all five refused sets.
  EXPECT_EQ(rewrites.count(), 0);
  EXPECT_EQ(catalogue(), before);
}

TEST_F(SlotOperations, AMissingCatalogueGivesEachLoadFailureResultAndReleasesTheLock) {
  tour_key_file_init();
  RecordedTourParam p = param(RECORDED_TOUR_PARAM_NAME, 0, 0, "x");
  // Different starting values show which outputs a failed call touches: create turns slot_io from
  // 4 into -1, while find leaves slot_out at 8.
  gint32 slot_io = 4, slot_out = 8, marker = 0;
  gint32 *slots = &marker;
  struct {
    const char *what;
    std::function<gint32()> call;
    gint32 result;
  } cases[] = {
      {"create", [&] { return tour_key_file_recorded_tour_create_recorded_tour(&slot_io, 0); }, -1},
      {"delete", [] { return tour_key_file_recorded_tour_delete_recorded_tour(0); }, -1},
      {"get free", [] { return tour_key_file_recorded_tour_get_free_recorded_tour(); }, -1},
      {"check free", [] { return tour_key_file_recorded_tour_check_free_recorded_tour(3); }, -1},
      {"list", [&] { return tour_key_file_recorded_tour_get_recorded_tours(&slots); }, 0},
      {"find", [&] { return tour_key_file_recorded_tour_find_recorded_tour_id_by_tour(1, &slot_out); }, -1},
      {"get", [&] { return tour_key_file_recorded_tour_get_param(&p); }, -1},
      {"set", [&] { return tour_key_file_recorded_tour_set_param(&p); }, -1},
  };
  for (const auto &c : cases)
    EXPECT_EQ(c.call(), c.result) << c.what;
  EXPECT_EQ(slot_io, -1) << "no slot was found, so none is named";
  EXPECT_EQ(slot_out, 8);
  EXPECT_EQ(slots, &marker);
  EXPECT_STREQ(p.str_value, "x");
  // A set on a missing catalogue must not create it, unlike a set on a missing group, which adds
  // the group.
  EXPECT_FALSE(file_exists(box.catalogue_path()));
  // One line for each of the eight calls. The list call is among them, though its result 0 is the
  // same as for a catalogue without tours.
  EXPECT_EQ((int)log_lines().size(), 8);

  // Opened without O_CREAT, so this fails if the semaphore does not exist and cannot make a new
  // one with a value of its own.
  sem_t *sem = sem_open(box.sem_name().c_str(), 0);
  ASSERT_NE(sem, SEM_FAILED);
  int value = -1;
  sem_getvalue(sem, &value);
  sem_close(sem);
  // A call that returned without posting would leave the value below 1, and one that posted twice
  // would leave it above.
  EXPECT_EQ(value, 1) << "every failed operation posted what it waited for, once";
}

} // namespace
} // namespace tour_test
