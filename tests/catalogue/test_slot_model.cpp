// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

/* The catalogue as one model: the key table, the state of each slot and
 * the check of the whole catalogue, over the table of small catalogues in
 * slot_cases.txt that tourctl's cases read too. */
#include <syslog.h>

#include <sstream>

#include "catalogue/catalogue_fixture.h"
#include "catalogue/slot_cases.h"

namespace tour_test {
namespace {

/* ---- The key table ---- */

TEST(KeyTable, ListsTheKeysOfAFreshCatalogueWithTheirCodesKindsAndInitialValues) {
  // The count starts at -1, so the 5 below can only come from the call. The count is optional: a
  // null pointer is accepted too, and both calls must return the same table.
  gint32 count = -1;
  const RecordedTourKey *keys = recordedtour_catalogue_keys(&count);
  ASSERT_EQ(count, 5);
  ASSERT_EQ(recordedtour_catalogue_keys(nullptr), keys);
  struct Want {
    const char *name;
    gint32 code, type;
    const char *initial;
  } want[] = {
      {"name", RECORDED_TOUR_PARAM_NAME, RECORDEDTOUR_VALUE_TEXT, nullptr},
      {"status", RECORDED_TOUR_PARAM_STATUS, RECORDEDTOUR_VALUE_TEXT, nullptr},
      {"id", RECORDED_TOUR_PARAM_ID, RECORDEDTOUR_VALUE_NUMBER, nullptr},
      {"camera", RECORDED_TOUR_PARAM_CAMERA, RECORDEDTOUR_VALUE_NUMBER, nullptr},
      {"loopdelay", RECORDED_TOUR_PARAM_LOOPDELAY, RECORDEDTOUR_VALUE_NUMBER, "60"},
  };
  // Collects the bit of each key seen so far. Two keys that shared a bit could not be told apart
  // in a mask, so a bit that is already set fails the check in the loop.
  guint32 bits = 0;
  for (gint32 i = 0; i < count; i++) {
    SCOPED_TRACE(want[i].name);
    EXPECT_STREQ(keys[i].name, want[i].name);
    EXPECT_EQ(keys[i].code, want[i].code);
    EXPECT_EQ(keys[i].type, want[i].type);
    EXPECT_STREQ(keys[i].initial, want[i].initial);
    EXPECT_EQ(recordedtour_catalogue_key_by_name(want[i].name), &keys[i]);
    EXPECT_EQ(bits & RECORDEDTOUR_KEY_BIT(keys[i].code), 0u) << "one bit per key";
    bits |= RECORDEDTOUR_KEY_BIT(keys[i].code);
  }
  // The table holds the default as text and the constant holds it as a number. Changing one of
  // them without the other fails here.
  EXPECT_EQ(std::to_string(DEFAULT_LOOP_DELAY), keys[4].initial);
  // A lookup matches the whole name exactly: another case, a trailing space or the mere beginning
  // of "loopdelay" finds nothing and gives null.
  for (const char *no_key : {"", "Name", "id ", "recordedtour0", "loop"})
    EXPECT_EQ(recordedtour_catalogue_key_by_name(no_key), nullptr) << no_key;
}

/* The table is the layout that the catalogue functions work with: a
 * catalogue generated with the table's keys is the generated one. */
class KeyTableLayout : public CatalogueTest {};

TEST_F(KeyTableLayout, GeneratesTheCatalogueThatTheFunctionsExpect) {
  gint32 count = 0;
  const RecordedTourKey *keys = recordedtour_catalogue_keys(&count);
  std::vector<const char *> names;
  for (gint32 i = 0; i < count; i++)
    names.push_back(keys[i].name);
  // The generate function is given no number of keys, so the list has to end with a null pointer.
  names.push_back(nullptr);
  ASSERT_TRUE(tour_key_file_generate_new_key_file("recordedtour", CATALOGUE_SLOTS, names.data()));
  // This copy has to be taken before generate() writes the catalogue again, otherwise the
  // comparison would have nothing to compare with.
  std::string by_table = catalogue();
  generate();
  EXPECT_EQ(by_table, catalogue());
}

/* ---- The table of small catalogues ---- */

std::string case_file() { return TOUR_SLOT_CASES_FILE; }

class SlotCases : public CatalogueTest, public ::testing::WithParamInterface<SlotCase> {};

// Gives one letter per slot in slot order, the form of the states column. The array must hold at
// least CATALOGUE_SLOTS slots.
std::string states_text(const RecordedTourSlot *slots) {
  std::string text;
  for (int slot = 0; slot < CATALOGUE_SLOTS; slot++)
    text += slot_state_letter(slots[slot].state);
  return text;
}

// Filled by bytes and not by field, so that a memcmp with a fresh one shows whether a call stored
// anything in the slot, whichever field it was.
RecordedTourSlot sentinel_slot() {
  RecordedTourSlot slot;
  memset(&slot, 0x5a, sizeof slot);
  return slot;
}

TEST_P(SlotCases, ReadAndCheckAsTheTableSays) {
  const SlotCase &c = GetParam();
  // A row with a problem fails here with its line in the table, before its other fields are used.
  ASSERT_TRUE(c.problem.empty()) << case_file() << " line " << c.line << ": " << c.problem;
  SCOPED_TRACE(case_file() + ":" + std::to_string(c.line) + ": " + c.name);
  if (c.has_file)
    put(c.file);

  // Both arrays start with the same bytes, since the results of the two calls are later compared
  // with memcmp.
  RecordedTourSlot slots[CATALOGUE_SLOTS], checked[CATALOGUE_SLOTS];
  for (int i = 0; i < CATALOGUE_SLOTS; i++)
    slots[i] = checked[i] = sentinel_slot();
  gint32 read = recordedtour_catalogue_read_slots(slots, CATALOGUE_SLOTS);
  // A pointer that is not null and is never followed: check has to replace it, with null when it
  // fails or finds nothing.
  RecordedTourFinding *findings = reinterpret_cast<RecordedTourFinding *>(&slots);
  gint32 count = -1;
  gint32 result = recordedtour_catalogue_check(checked, &findings, &count);

  // The states column holds either one letter per slot or the name of a result. "NOT_LOADED"
  // starts with N, which is no state letter, so it takes this branch.
  if (c.states.find_first_not_of("FUHM") != std::string::npos) {
    ASSERT_EQ(c.states, "NOT_LOADED") << "the only result the table names";
    EXPECT_EQ(read, RECORDED_TOUR_ERROR_NOT_LOADED);
    EXPECT_EQ(result, RECORDED_TOUR_ERROR_NOT_LOADED);
    EXPECT_EQ(findings, nullptr);
    EXPECT_EQ(count, 0);
    // When the load fails the slots stay as the caller passed them, while findings and count are
    // still set, to null and 0.
    RecordedTourSlot untouched = sentinel_slot();
    for (int i = 0; i < CATALOGUE_SLOTS; i++) {
      EXPECT_EQ(memcmp(&slots[i], &untouched, sizeof untouched), 0) << "slot " << i;
      EXPECT_EQ(memcmp(&checked[i], &untouched, sizeof untouched), 0) << "slot " << i;
    }
    /* Each call logged why, once. */
    int logged = 0;
    // rfind with position 0 tests for a prefix, and each match adds 1. One line from the read and
    // one from the check make 2.
    for (const LogLine &line : log_lines())
      logged += line.priority == LOG_ERR && line.text.rfind("Failed to open key file", 0) == 0;
    EXPECT_EQ(logged, 2);
    return;
  }

  // An empty column also passes the letter test above and is stopped here. The size must be right
  // before the slots are compared with it.
  ASSERT_EQ(c.states.size(), (size_t)CATALOGUE_SLOTS);
  ASSERT_EQ(read, RECORDED_TOUR_OK);
  ASSERT_EQ(result, RECORDED_TOUR_OK);
  EXPECT_EQ(states_text(slots), c.states);
  EXPECT_EQ(memcmp(slots, checked, sizeof slots), 0) << "check hands out the same states";

  // A lone "-" means no details. Otherwise entries are separated by spaces and split at the first
  // '=': in "3=x" the slot is 3 and x is the text its masks must give. A slot without an entry has
  // no masks checked here, though its state was compared above.
  std::istringstream details(c.details == "-" ? "" : c.details);
  std::string entry;
  while (details >> entry) {
    size_t eq = entry.find('=');
    ASSERT_NE(eq, std::string::npos) << entry;
    int slot = std::stoi(entry.substr(0, eq));
    ASSERT_TRUE(slot >= 0 && slot < CATALOGUE_SLOTS) << entry;
    EXPECT_EQ(slot_masks_text(slots[slot]), entry.substr(eq + 1)) << "slot " << slot;
  }

  std::string found;
  // The findings are joined with "; " in the order they were returned, so their order is part of
  // what the table fixes.
  for (gint32 i = 0; i < count; i++)
    found += (i > 0 ? "; " : "") + finding_text(findings[i]);
  EXPECT_EQ(found.empty() ? "-" : found, c.findings);
  EXPECT_EQ(findings == nullptr, count == 0);
  // The caller owns the findings and gives them back with their count.
  recordedtour_catalogue_findings_free(findings, count);

  /* A slot in use is what fetch all and the searches take for a tour. */
  RecordedTourInfo infos[CATALOGUE_SLOTS];
  for (RecordedTourInfo &info : infos)
    info = sentinel_info();
  ASSERT_EQ(tour_key_file_recorded_tour_fetch_all_recorded_tours(infos, CATALOGUE_SLOTS), 0);
  for (int slot = 0; slot < CATALOGUE_SLOTS; slot++) {
    bool in_use = slots[slot].state == RECORDEDTOUR_SLOT_IN_USE;
    // A slot that is no tour shows in either of two ways: its id is -1, or its info still has the
    // sentinel's id.
    bool a_tour = infos[slot].id != -1 && infos[slot].id != sentinel_info().id;
    EXPECT_EQ(in_use, a_tour) << "slot " << slot << ": fetch all read " << describe(infos[slot]);
    if (in_use) {
      EXPECT_EQ(slots[slot].info.id, infos[slot].id) << "slot " << slot;
    }
  }
  EXPECT_EQ(catalogue(), c.file) << "reading changes nothing";
  EXPECT_TRUE(log_lines().empty());
}

std::string case_name(const ::testing::TestParamInfo<SlotCase> &info) {
  std::string name = "L" + std::to_string(info.param.line) + "_";
  for (char ch : info.param.name)
    name += g_ascii_isalnum(ch) ? ch : '_';
  return name;
}

// The table is loaded while tests are registered, before any of them runs, so a bad row has to
// carry its problem into the test body to be reported there.
INSTANTIATE_TEST_SUITE_P(Table, SlotCases, ::testing::ValuesIn(load_slot_cases(case_file())),
                         case_name);

/* ---- What the table does not show ---- */

using SlotModel = CatalogueTest;

TEST_F(SlotModel, AHalfFilledSlotCarriesTheValuesThatRead) {
  generate();
  // Create stores an id and a loopdelay and leaves name, status and camera empty, which is what
  // makes the slot half filled.
  gint32 slot_io = 0;
  ASSERT_EQ(tour_key_file_recorded_tour_create_recorded_tour(&slot_io, 0), 0);
  RecordedTourSlot slots[2];
  ASSERT_EQ(recordedtour_catalogue_read_slots(slots, 2), RECORDED_TOUR_OK);
  EXPECT_EQ(slots[0].state, RECORDEDTOUR_SLOT_HALF_FILLED);
  EXPECT_EQ(slots[0].info.id, 0);
  EXPECT_EQ(slots[0].info.loopdelay, DEFAULT_LOOP_DELAY);
  // An empty camera gives 0, which a stored 0 would give as well; the state is what tells that a
  // value is lacking.
  EXPECT_EQ(slots[0].info.camera, 0);
  EXPECT_STREQ(slots[0].info.name, "");
  EXPECT_STREQ(slots[0].info.status, "");
  EXPECT_EQ(slots[1].state, RECORDEDTOUR_SLOT_FREE);
  EXPECT_EQ(slots[1].info.id, -1) << "an id that does not read is -1";
}

TEST_F(SlotModel, ReadsAsManySlotsAsAskedAndNoneForACountOfZero) {
  put(tour_group(0, 3, "Morning", 2));
  RecordedTourSlot slots[12];
  // The caller's count decides how many slots are filled, not CATALOGUE_SLOTS: slots 10 and 11 are
  // reported missing like slots 1 to 9.
  ASSERT_EQ(recordedtour_catalogue_read_slots(slots, 12), RECORDED_TOUR_OK);
  EXPECT_EQ(slots[0].state, RECORDEDTOUR_SLOT_IN_USE);
  EXPECT_STREQ(slots[0].info.name, "Morning");
  EXPECT_EQ(slots[0].info.camera, 2);
  for (int slot = 1; slot < 12; slot++)
    EXPECT_EQ(slots[slot].state, RECORDEDTOUR_SLOT_MISSING) << slot;
  // With nothing to fill, a null array is accepted, and a negative count is treated like zero.
  EXPECT_EQ(recordedtour_catalogue_read_slots(nullptr, 0), RECORDED_TOUR_OK);
  EXPECT_EQ(recordedtour_catalogue_read_slots(nullptr, -3), RECORDED_TOUR_OK);
}

TEST_F(SlotModel, CheckWithoutSlotsAndWithoutFindings) {
  generate();
  // Any pointer that is not null will do here; it is never followed.
  RecordedTourFinding *findings = reinterpret_cast<RecordedTourFinding *>(this);
  gint32 count = -1;
  ASSERT_EQ(recordedtour_catalogue_check(nullptr, &findings, &count), RECORDED_TOUR_OK);
  EXPECT_EQ(findings, nullptr);
  EXPECT_EQ(count, 0);
  recordedtour_catalogue_findings_free(nullptr, 0);
}

TEST_F(SlotModel, FindingsCarryTheirCodesAndSlots) {
  // Slot 0 stores id 1 as well, but its camera "x1" keeps it from being in use, so the shared id
  // is reported for slots 1 and 2 alone.
  put(slot_group(0, "A", "stopped", "1", "x1", "60") + tour_group(1, 1) + tour_group(2, 1) +
      "[extra]\n");
  RecordedTourFinding *findings = nullptr;
  gint32 count = 0;
  ASSERT_EQ(recordedtour_catalogue_check(nullptr, &findings, &count), RECORDED_TOUR_OK);
  // Has to stop the test when it fails, because findings 0 to 2 and the last one are read below.
  ASSERT_GE(count, 4);
  EXPECT_EQ(findings[0].kind, RECORDEDTOUR_FINDING_HALF_FILLED);
  // A field that does not apply to a kind of finding is -1, or null for the text.
  EXPECT_EQ(findings[0].code, -1);
  EXPECT_EQ(findings[0].other_slot, -1);
  EXPECT_EQ(findings[0].text, nullptr);
  EXPECT_EQ(findings[1].kind, RECORDEDTOUR_FINDING_VALUE_UNREADABLE);
  EXPECT_EQ(findings[1].code, RECORDED_TOUR_PARAM_CAMERA);
  EXPECT_STREQ(findings[1].text, "x1");
  EXPECT_EQ(findings[2].kind, RECORDEDTOUR_FINDING_SHARED_ID);
  EXPECT_EQ(findings[2].slot, 1);
  EXPECT_EQ(findings[2].other_slot, 2);
  EXPECT_EQ(findings[2].code, -1);
  /* Slots 3 to 9 are missing, then the extra group. */
  EXPECT_EQ(findings[count - 1].kind, RECORDEDTOUR_FINDING_EXTRA_GROUP);
  EXPECT_EQ(findings[count - 1].slot, -1);
  EXPECT_STREQ(findings[count - 1].text, "extra");
  recordedtour_catalogue_findings_free(findings, count);
}

} // namespace
} // namespace tour_test
