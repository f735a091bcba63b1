// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

/* What differs between targets, checked on the target itself (a cross build
 * runs this under emulation): the layout of every public record and of the
 * RecordedTour instance as C lays it out, and as the library's C++ does, the
 * widths of the C library types
 * in the interface, time stamp arithmetic at the limits of the target's
 * time_t, and records handed over at the least alignment their type allows. */
#include <gtest/gtest.h>
#include <time.h>

#include <cstring>
#include <limits>
#include <map>
#include <new>
#include <string>
#include <utility>

#include "catalogue/catalogue_fixture.h"
#include "harness/emulation.h"
#include "record_layout.h"
#include "recordedtour/recordedtour.h"

namespace {

/* GObject is a class pointer, a guint reference count and a data pointer. */
size_t gobject_header() { return sizeof(void *) == 4 ? 12 : 24; }

struct Expected {
  size_t offset, size;
};

std::map<std::pair<std::string, std::string>, Expected> documented_fields() {
  const size_t h = gobject_header();
  return {
      {{"RecordedTourInfo", "name"}, {0, 32}},
      {{"RecordedTourInfo", "id"}, {32, 4}},
      {{"RecordedTourInfo", "camera"}, {36, 4}},
      {{"RecordedTourInfo", "status"}, {40, 12}},
      {{"RecordedTourInfo", "loopdelay"}, {52, 4}},
      {{"RecordedTourParam", "code"}, {0, 4}},
      {{"RecordedTourParam", "int_value"}, {4, 4}},
      {{"RecordedTourParam", "str_value"}, {8, 256}},
      {{"RecordedTourParam", "slot"}, {264, 4}},
      {{"RecordedTourPosition", "pan"}, {0, 4}},
      {{"RecordedTourPosition", "tilt"}, {4, 4}},
      {{"RecordedTourPosition", "zoom"}, {8, 4}},
      {{"RecordedTourPosition", "elapsed_ms"}, {12, 4}},
      {{"RecordedTour", "parent_instance"}, {0, h}},
      {{"RecordedTour", "daemon_1"}, {h + 0, 4}},
      {{"RecordedTour", "slot"}, {h + 4, 4}},
      {{"RecordedTour", "name"}, {h + 8, 32}},
      {{"RecordedTour", "status"}, {h + 40, 4}},
      {{"RecordedTour", "daemon_5"}, {h + 44, 4}},
      {{"RecordedTour", "daemon_6"}, {h + 48, 4}},
      {{"RecordedTour", "daemon_7"}, {h + 52, 4}},
  };
}

std::map<std::string, Expected> documented_records() {
  /* {size, alignment} */
  return {
      {"RecordedTourInfo", {RECORDED_TOUR_INFO_SIZE, 4}},
      {"RecordedTourParam", {RECORDED_TOUR_PARAM_SIZE, 4}},
      {"RecordedTourPosition", {RECORDED_TOUR_POSITION_SIZE, 4}},
      {"RecordedTour", {gobject_header() + RECORDED_TOUR_FIELDS_SIZE, sizeof(void *)}},
      {"RecordedTourClass", {sizeof(GObjectClass), sizeof(void *)}},
      /* enums: 32 bits on every target (no short enums) */
      {"RecordedTourStatus", {4, 4}},
      {"RecordedTourParamCode", {4, 4}},
  };
}

TEST(TargetLayout, EveryPublicFieldLiesWhereItIsDocumented) {
  auto expected = documented_fields();
  size_t seen = 0;
  for (const tour_c_field *f = tour_c_fields(); f->record != nullptr; ++f, ++seen) {
    auto it = expected.find({f->record, f->field});
    ASSERT_NE(it, expected.end()) << f->record << "." << f->field << " has no documented place";
    EXPECT_EQ(f->offset, it->second.offset) << f->record << "." << f->field;
    EXPECT_EQ(f->size, it->second.size) << f->record << "." << f->field;
  }
  EXPECT_EQ(seen, expected.size()) << "a documented field is not measured from C";
}

TEST(TargetLayout, RecordsHaveTheirSizesAndNeedNoMoreThanTheirAlignment) {
  auto expected = documented_records();
  size_t seen = 0;
  for (const tour_c_record *r = tour_c_records(); r->record != nullptr; ++r, ++seen) {
    auto it = expected.find(r->record);
    ASSERT_NE(it, expected.end()) << r->record;
    EXPECT_EQ(r->size, it->second.offset) << r->record << " size";
    EXPECT_EQ(r->align, it->second.size) << r->record << " alignment";
  }
  EXPECT_EQ(seen, expected.size());
}

/* The library is C++ and its callers are C: both must lay out every public
 * record alike. */
#define CXX_FIELD(rec, f) {#rec, #f, offsetof(rec, f), sizeof(((rec *)0)->f)},
#define CXX_RECORD(rec) {#rec, sizeof(rec), alignof(rec)},
const tour_c_field cxx_fields[] = {TOUR_PUBLIC_FIELDS(CXX_FIELD){nullptr, nullptr, 0, 0}};
const tour_c_record cxx_records[] = {TOUR_PUBLIC_RECORDS(CXX_RECORD){nullptr, 0, 0}};

TEST(TargetLayout, CxxLaysOutEveryPublicRecordAsC) {
  const tour_c_field *c = tour_c_fields(), *cxx = cxx_fields;
  for (; c->record != nullptr && cxx->record != nullptr; ++c, ++cxx) {
    ASSERT_STREQ(cxx->record, c->record);
    ASSERT_STREQ(cxx->field, c->field);
    EXPECT_EQ(cxx->offset, c->offset) << c->record << "." << c->field;
    EXPECT_EQ(cxx->size, c->size) << c->record << "." << c->field;
  }
  EXPECT_TRUE(c->record == nullptr && cxx->record == nullptr) << "the tables differ in length";
  const tour_c_record *cr = tour_c_records(), *cxxr = cxx_records;
  for (; cr->record != nullptr && cxxr->record != nullptr; ++cr, ++cxxr) {
    ASSERT_STREQ(cxxr->record, cr->record);
    EXPECT_EQ(cxxr->size, cr->size) << cr->record << " size";
    EXPECT_EQ(cxxr->align, cr->align) << cr->record << " alignment";
  }
  EXPECT_TRUE(cr->record == nullptr && cxxr->record == nullptr) << "the tables differ in length";
}

TEST(TargetTypes, WidthsFollowTheDataModelAndTheBuildsChoices) {
  const tour_c_types t = tour_c_measure_types();
  const bool ilp32 = t.pointer == 4;
  ASSERT_TRUE(t.pointer == 4 || t.pointer == 8);
  EXPECT_EQ(t.long_, t.pointer);
  EXPECT_EQ(t.gulong, t.pointer) << "g_usleep takes a gulong: 32 bits on a 32-bit target";
  EXPECT_EQ(t.tv_nsec, t.long_);
  EXPECT_EQ(t.time_t_ * 8, size_t{TOUR_EXPECT_TIME_BITS});
  EXPECT_EQ(t.tv_sec, t.time_t_);
  EXPECT_EQ(t.timespec, ilp32 && t.time_t_ == 4 ? 8u : 16u);
  EXPECT_EQ(t.off_t_, 8u) << "large-file support is on for every target";
  RecordProperty("time_t_bits", static_cast<int>(t.time_t_ * 8));
}

TEST(TargetTime, ArithmeticHoldsAtTheLimitsOfTheTargetsTimeT) {
  const time_t max = std::numeric_limits<time_t>::max();
  const time_t min = std::numeric_limits<time_t>::min();
  struct Case {
    timespec a, b;
    bool add;
    timespec result;
  } cases[] = {
      {{max - 1, 600000000}, {0, 500000000}, true, {max, 100000000}},
      {{max - 1, 999999999}, {0, 999999999}, true, {max, 999999998}},
      {{max, 0}, {max, 0}, false, {0, 0}},
      {{min + 1, 0}, {0, 1}, false, {min, 999999999}},
      {{0, 0}, {0, 999999999}, false, {-1, 1}},
      {{-1, 1}, {0, 999999999}, true, {0, 0}},
      {{max, 999999999}, {min + 1, 0}, true, {0, 999999999}},
  };
  for (const Case &c : cases) {
    timespec a = c.a;
    (c.add ? time_add : time_sub)(&a, &c.b);
    EXPECT_EQ(a.tv_sec, c.result.tv_sec) << c.a.tv_sec << (c.add ? " + " : " - ") << c.b.tv_sec;
    EXPECT_EQ(a.tv_nsec, c.result.tv_nsec) << c.a.tv_sec << (c.add ? " + " : " - ") << c.b.tv_sec;
  }
  const timespec top = {max, 999999999}, bottom = {min, 0};
  EXPECT_EQ(time_cmp(&top, &bottom), 1);
  EXPECT_EQ(time_cmp(&bottom, &top), -1);
}

/* A record placed at an address that has its type's alignment but not twice
 * that, so nothing may rely on more than the type promises. */
template <typename T> class Misplaced {
public:
  Misplaced() {
    static_assert(alignof(T) <= 8);
    void *p = buffer_;
    if (reinterpret_cast<uintptr_t>(p) % (2 * alignof(T)) == 0)
      p = buffer_ + alignof(T);
    record_ = new (p) T{};
  }
  T *get() { return record_; }

private:
  alignas(16) unsigned char buffer_[sizeof(T) + 16];
  T *record_;
};

class TargetAlignment : public tour_test::CatalogueTest {};

TEST_F(TargetAlignment, RecordsAtTheirLeastAlignmentWorkAsAlignedOnes) {
  generate();
  tour_key_file_init();
  gint32 slot = 7; /* in: the recording id; out: the slot */
  ASSERT_EQ(tour_key_file_recorded_tour_create_recorded_tour(&slot, -1), 0);

  Misplaced<RecordedTourParam> param;
  param.get()->slot = slot;
  for (auto [code, word] : {std::pair{RECORDED_TOUR_PARAM_NAME, "Harbour"},
                            std::pair{RECORDED_TOUR_PARAM_STATUS, "stopped"}}) {
    param.get()->code = code;
    g_strlcpy(param.get()->str_value, word, sizeof param.get()->str_value);
    ASSERT_EQ(tour_key_file_recorded_tour_set_param(param.get()), 0) << word;
  }
  param.get()->code = RECORDED_TOUR_PARAM_CAMERA;
  param.get()->int_value = 3;
  ASSERT_EQ(tour_key_file_recorded_tour_set_param(param.get()), 0);
  param.get()->code = RECORDED_TOUR_PARAM_LOOPDELAY;
  param.get()->int_value = -1;
  ASSERT_EQ(tour_key_file_recorded_tour_get_param(param.get()), 0);
  EXPECT_EQ(param.get()->int_value, DEFAULT_LOOP_DELAY);

  Misplaced<RecordedTourInfo> info;
  ASSERT_EQ(tour_key_file_recorded_tour_fetch_recorded_tour(slot, info.get()), 0);
  RecordedTourInfo aligned{};
  ASSERT_EQ(tour_key_file_recorded_tour_fetch_recorded_tour(slot, &aligned), 0);
  EXPECT_EQ(std::memcmp(info.get(), &aligned, sizeof aligned), 0);
  EXPECT_STREQ(info.get()->name, "Harbour");
  EXPECT_EQ(info.get()->id, 7);
  EXPECT_EQ(info.get()->camera, 3);

  Misplaced<timespec> stamp;
  ASSERT_EQ(get_time(stamp.get()), 0);
  timespec later = *stamp.get();
  later.tv_sec += 1;
  time_sub(&later, stamp.get());
  EXPECT_EQ(later.tv_sec, 1);
  EXPECT_EQ(later.tv_nsec, 0);
}


/* A test that starts a target program itself (a script, a helper process)
 * must start it through the emulator of a cross build: the suite hands it to
 * every test, and a program started through it runs. */
TEST(TargetChildren, TargetProgramsStartThroughTheEmulatorHandedToTests) {
  EXPECT_EQ(tour_test::under_emulation(), TOUR_EXPECT_EMULATED != 0)
      << "TOUR_TEST_EMULATOR='" << (g_getenv("TOUR_TEST_EMULATOR") ?: "(unset)") << "'";
  std::vector<std::string> words = tour_test::target_argv(TOUR_TEST_TOURCTL, {"--help"});
  std::vector<char *> argv;
  for (std::string &w : words)
    argv.push_back(w.data());
  argv.push_back(nullptr);
  char *out = nullptr;
  gint status = -1;
  GError *error = nullptr;
  ASSERT_TRUE(g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_STDERR_TO_DEV_NULL,
                           nullptr, nullptr, &out, nullptr, &status, &error))
      << error->message;
  EXPECT_TRUE(g_spawn_check_wait_status(status, nullptr));
  EXPECT_TRUE(g_str_has_prefix(out, "usage: tourctl")) << out;
  g_free(out);
}

} // namespace
