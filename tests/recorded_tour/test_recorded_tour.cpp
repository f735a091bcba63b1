// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

#include <errno.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <string.h>
#include <sys/stat.h>
#include <syslog.h>

#include <atomic>
#include <functional>
#include <set>
#include <thread>
#include <vector>

#include "harness/log_capture.h"
#include "harness/sandbox.h"
#include "base/paths.h"
#include "c_caller.h"
#include "catalogue/replace_file.h"
#include "failing_wait.h"
#include "recordedtour/recorded_tour.h"

namespace {

using tour_test::log_count;

// Tests the RecordedTour object and the publishing of its status to the catalogue. The first tests
// need only the type: its registration under contention, its defaults and its finalization. The
// catalogue tests run on a fixture that generates a key file in the sandbox, set slot and status
// on a tour, publish it, and then read the file back independently of the catalogue's own
// functions. The failure tests make the catalogue refuse in different ways and check the result,
// the exact log and the unchanged object. Whatever they replace is process-wide and has to be put
// back before the next case.
RecordedTour *new_tour() {
  return RECORDED_TOUR(g_object_new(TYPE_RECORDED_TOUR, nullptr));
}

/* The defaults of every field but name. */
void expect_defaults(const RecordedTour *t) {
  EXPECT_EQ(t->daemon_1, -1);
  EXPECT_EQ(t->slot, -1);
  EXPECT_EQ(t->status, RECORDED_TOUR_STOPPED);
  EXPECT_EQ(t->daemon_5, 0u);
  EXPECT_EQ(t->daemon_6, 0u);
  EXPECT_EQ(t->daemon_7, -1);
}

/* The type is registered on the first use, from whichever thread: objects
 * made on many threads at once while it is, each the first use of its
 * thread, are all whole tours of the one type, with their defaults. */
TEST(RecordedTourType, ObjectsMadeOnManyThreadsAtFirstUseAreWholeTours) {
  /* In a child, so that the type is surely not registered yet. */
  int status = tour_test::run_in_child([] {
    constexpr int THREADS = 16;
    std::vector<RecordedTour *> tours(THREADS);
    std::vector<std::thread> threads;
    std::atomic<bool> go{false};
    for (int i = 0; i < THREADS; i++)
      threads.emplace_back([&, i] {
        // The threads spin until all have been created, so that their first uses of the type fall
        // as close together as possible.
        while (!go) {
        }
        // The vector has its full size beforehand and each thread writes only its own element, so
        // no lock is needed.
        tours[i] = new_tour();
      });
    go = true;
    for (auto &t : threads)
      t.join();
    // Faults are counted instead of using EXPECT, because a failure recorded in the child would
    // not reach the parent; only the returned status does.
    int faults = 0;
    for (RecordedTour *t : tours) {
      // Comparing with the type registered under the name also catches an object made from a
      // second, different registration.
      if (t == nullptr || G_OBJECT_TYPE(t) != g_type_from_name("RecordedTour") ||
          t->daemon_1 != -1 || t->slot != -1 || t->status != RECORDED_TOUR_STOPPED ||
          t->daemon_5 != 0 || t->daemon_6 != 0 || t->daemon_7 != -1 || t->name[0] != '\0')
        faults++;
    }
    for (RecordedTour *t : tours)
      if (t != nullptr)
        g_object_unref(t);
    return faults == 0 ? 0 : 1;
  });
  EXPECT_EQ(status, 0);
}

TEST(RecordedTourType, IsAPlainGObjectSubclassThatFinalizesAndAcceptsSubtypes) {
  GType type = recorded_tour_get_type();
  EXPECT_STREQ(g_type_name(type), "RecordedTour");
  EXPECT_EQ(g_type_parent(type), G_TYPE_OBJECT);
  EXPECT_EQ(recorded_tour_get_type(), type);

  RecordedTour *tour = new_tour();
  GObject *plain = G_OBJECT(g_object_new(G_TYPE_OBJECT, nullptr));
  EXPECT_TRUE(IS_RECORDED_TOUR(tour));
  EXPECT_FALSE(IS_RECORDED_TOUR(plain));
  EXPECT_FALSE(IS_RECORDED_TOUR(nullptr));

  // The subtype keeps the class size and adds 8 bytes to the instance, so the parent's
  // initialization and checks run on an object larger than its own.
  GType derived = g_type_register_static_simple(
      type, "DerivedRecordedTour", sizeof(RecordedTourClass), nullptr,
      sizeof(RecordedTour) + 8, nullptr, static_cast<GTypeFlags>(0));
  auto *sub = static_cast<RecordedTour *>(g_object_new(derived, nullptr));
  EXPECT_TRUE(IS_RECORDED_TOUR(sub));
  expect_defaults(sub);
  recorded_tour_clear(sub);

  /* Finalization runs (and chains up): the weak pointer is cleared. */
  g_object_add_weak_pointer(G_OBJECT(tour), reinterpret_cast<gpointer *>(&tour));
  g_object_unref(tour);
  EXPECT_EQ(tour, nullptr);
  g_object_unref(sub);
  g_object_unref(plain);
}

TEST(RecordedTour, NewInstanceHasItsDefaultsAndAnEmptyName) {
  RecordedTour *tour = new_tour();
  expect_defaults(tour);
  // The whole buffer is zero in a new object, whereas recorded_tour_clear() resets only the first
  // byte.
  const char zeros[RECORDED_TOUR_NAME_SIZE] = {};
  EXPECT_EQ(memcmp(tour->name, zeros, sizeof zeros), 0);
  g_object_unref(tour);
}

/* A catalogue of ten empty slots in the sandbox, under its own semaphore. */
class RecordedTourCatalogue : public tour_test::SandboxTest {
protected:
  void SetUp() override {
    SandboxTest::SetUp();
    const char *keys[] = {"name", "status", "id", "camera", "loopdelay", nullptr};
    // The catalogue functions are initialized before the key file is generated, and TearDown()
    // finalizes them last, after the tour is released.
    tour_key_file_init();
    ASSERT_TRUE(tour_key_file_generate_new_key_file("recordedtour", 10, keys));
    tour = new_tour();
  }
  void TearDown() override {
    g_object_unref(tour);
    tour_key_file_finalize();
  }

  // Loads the file afresh with GLib on each call, so it sees what was really written. An
  // unreadable file and a missing key give marker words that match no status, while an empty
  // string means that the slot is there and has never been published.
  std::string stored_status(int slot) {
    g_autoptr(GKeyFile) file = g_key_file_new();
    if (!g_key_file_load_from_file(file, box.catalogue_path().c_str(),
                                   G_KEY_FILE_NONE, nullptr))
      return "<unreadable>";
    g_autofree char *group = g_strdup_printf("recordedtour%d", slot);
    g_autofree char *value = g_key_file_get_value(file, group, "status", nullptr);
    return value ? value : "<missing>";
  }

  RecordedTour *tour = nullptr;
};

TEST_F(RecordedTourCatalogue, ClearEmptiesTheNameRestoresDefaultsAndLeavesTheCatalogue) {
  // A word is published first, so that a clear which wrote to the catalogue would have something
  // to change.
  tour->slot = 2;
  tour->status = RECORDED_TOUR_RECORDING;
  ASSERT_EQ(recorded_tour_update_status_in_keyfile(tour), 0);
  const std::string before = tour_test::read_file(box.catalogue_path());

  tour->daemon_1 = 7;
  tour->daemon_5 = 5;
  tour->daemon_6 = 6;
  tour->daemon_7 = 9;
  g_strlcpy(tour->name, "morning round", sizeof tour->name);
  recorded_tour_clear(tour);

  expect_defaults(tour);
  EXPECT_EQ(tour->name[0], '\0');
  EXPECT_STREQ(tour->name + 1, "orning round") << "only the first byte is cleared";
  EXPECT_EQ(tour_test::read_file(box.catalogue_path()), before);
  EXPECT_EQ(stored_status(2), "recording");
}

TEST_F(RecordedTourCatalogue, EveryStatusPublishesItsWord) {
  const struct {
    RecordedTourStatus status;
    const char *word;
  } cases[] = {
      {RECORDED_TOUR_STOPPED, "stopped"},   {RECORDED_TOUR_PLAYING, "playing"},
      {RECORDED_TOUR_PLAYING_2, "playing"}, {RECORDED_TOUR_PLAYING_3, "playing"},
      {RECORDED_TOUR_RECORDING, "recording"},
  };
  // The second round shows that the group follows the slot. It ends with slot 1 and the last case,
  // which is what the checks on the object after the loop expect.
  for (int slot = 0; slot < 2; slot++)
    for (const auto &c : cases) {
      tour->slot = slot;
      tour->status = c.status;
      EXPECT_EQ(recorded_tour_update_status_in_keyfile(tour), 0) << c.word;
      EXPECT_EQ(stored_status(slot), c.word) << "status " << c.status;
    }
  EXPECT_EQ(stored_status(2), "") << "other slots are not touched";
  EXPECT_EQ(tour->slot, 1);
  EXPECT_EQ(tour->status, RECORDED_TOUR_RECORDING) << "the object is not changed";
  EXPECT_TRUE(tour_test::log_lines().empty());
}

TEST_F(RecordedTourCatalogue, FreshObjectPublishesStoppedForSlotMinusOne) {
  // The slot is not checked for being negative: -1 is formatted into the group name like any
  // number, giving "recordedtour-1".
  EXPECT_EQ(recorded_tour_update_status_in_keyfile(tour), 0);
  EXPECT_EQ(stored_status(-1), "stopped");
}

TEST_F(RecordedTourCatalogue, StatusOutsideTheEnumStoresNothingAndFails) {
  const std::string before = tour_test::read_file(box.catalogue_path());
  tour->slot = 3;
  for (int status : {5, -1, 1000, G_MININT32}) {
    tour_test::clear_log();
    // Stored through C, because in C++ converting a value outside the enum's range is undefined.
    tour_set_status_from_c(tour, status);
    EXPECT_EQ(recorded_tour_update_status_in_keyfile(tour), -1) << status;
    std::string line = "Unknown recorded tour status " + std::to_string(status) +
                       " in slot 3, not stored";
    EXPECT_EQ(log_count(LOG_ERR, line), 1) << status;
    EXPECT_EQ(tour_test::log_lines().size(), 1u);
  }
  EXPECT_EQ(tour_test::read_file(box.catalogue_path()), before);
}

// Stands in for the step that begins a rewrite. It returns the error number and leaves errno
// alone; the "Input/output error" in the expected line is the text of this EIO.
int refuse_rewrite(const char *, const char *, size_t) { return EIO; }

/* A refusal that the catalogue logs (a catalogue that does not load, a write
 * that fails, a write without a cross-process lock) is -1, logged once in
 * the catalogue's words and not again here, and leaves the object. */
TEST_F(RecordedTourCatalogue, CatalogueRefusalIsReportedAndLeavesTheObject) {
  const std::string path = box.catalogue_path();
  const std::string open_to_all = box.root() + "/shm";
  // Each make breaks one thing and its undo repairs it, so the cases can share one catalogue. The
  // first undo writes a new file holding slot 4 alone, which is all that the later cases use.
  const struct {
    const char *cause;
    std::function<void()> make, undo;
    std::string line;
  } cases[] = {
      {"missing catalogue", [&] { ASSERT_EQ(g_unlink(path.c_str()), 0); },
       [&] { tour_test::write_file(path, "[recordedtour4]\nstatus=\n"); },
       "Failed to open key file: No such file or directory"},
      {"failed write", [] { tour_catalogue_calls().begin = refuse_rewrite; },
       [] { tour_catalogue_calls() = tour_catalogue_real_calls(); },
       "Failed writing to file '" + path + "', Input/output error"},
      {"no cross-process lock",
       [&] {
         /* Neither the lock file nor a semaphore in a directory that others
          * may write: nothing excludes the other processes. */
         ASSERT_EQ(mkdir(open_to_all.c_str(), 0700), 0);
         // A separate chmod(), since the umask would take the write bits for others away from the
         // mode given to mkdir().
         ASSERT_EQ(chmod(open_to_all.c_str(), 0777), 0);
         // The lock is overridden between finalize and init wherever these tests change it, so
         // that init works with the new setting.
         tour_key_file_finalize();
         tour_lock_override(open_to_all.c_str(), 0, FALSE);
         tour_key_file_init();
         tour_test::clear_log();
       },
       [] {
         tour_key_file_finalize();
         tour_lock_override(TOUR_SEM_DIR, 0, TRUE);
         tour_key_file_init();
       },
       "Failed writing to file '" + path + "', no cross-process lock held"},
  };
  tour->slot = 4;
  tour->status = RECORDED_TOUR_PLAYING;
  for (const auto &c : cases) {
    c.make();
    tour_test::clear_log();
    EXPECT_EQ(recorded_tour_update_status_in_keyfile(tour), -1) << c.cause;
    // The whole log is compared, so a second line from the caller would fail the test as well.
    EXPECT_EQ(tour_test::log_lines(), std::vector<tour_test::LogLine>({{LOG_ERR, c.line}}))
        << c.cause;
    EXPECT_EQ(tour->slot, 4);
    EXPECT_EQ(tour->status, RECORDED_TOUR_PLAYING);
    c.undo();
    // Checked after the undo, because in the first case there is no file to read before it.
    EXPECT_NE(stored_status(4), "playing") << c.cause;
  }
}

/* A refusal that the catalogue does not log, a wait for its semaphore that
 * fails, is logged here: "Failed to set keyfile" is then the only line. */
TEST_F(RecordedTourCatalogue, RefusalTheCatalogueDoesNotLogIsLoggedHere) {
  tour_key_file_finalize();
  tour_lock_override(nullptr, 0, FALSE); /* the semaphore alone: its wait */
  tour_key_file_init();
  tour_test::clear_log();
  tour->slot = 4;
  tour->status = RECORDED_TOUR_PLAYING;
  // Set only after init and the clearing of the log, so that the update is what meets the failing
  // wait.
  failing_wait_set(EINVAL);
  EXPECT_EQ(recorded_tour_update_status_in_keyfile(tour), -1);
  // Put back before anything is checked, as it affects every sem_wait() in the process.
  failing_wait_set(0);
  EXPECT_EQ(tour_test::log_lines(),
            std::vector<tour_test::LogLine>({{LOG_ERR, "Failed to set keyfile"}}));
  EXPECT_EQ(stored_status(4), "");
  EXPECT_EQ(tour->status, RECORDED_TOUR_PLAYING);
  EXPECT_EQ(recorded_tour_update_status_in_keyfile(tour), 0) << "the real wait again";
  EXPECT_EQ(stored_status(4), "playing");
  // The usual lock is restored here, so that TearDown() and the following tests do not run with
  // the override.
  tour_key_file_finalize();
  tour_lock_override(TOUR_SEM_DIR, 0, TRUE);
  tour_key_file_init();
}

TEST(RecordedTourDeathTest, NullOrForeignSelfEndsTheProcess) {
  const char *expected = "recorded_tour.*IS_RECORDED_TOUR \\(self\\)";
  EXPECT_DEATH(recorded_tour_clear(nullptr), expected);
  EXPECT_DEATH(recorded_tour_update_status_in_keyfile(nullptr), expected);
  // A plain reinterpret_cast avoids the type check of the RECORDED_TOUR() macro, leaving the
  // function's own check to stop the process.
  EXPECT_DEATH(
      {
        GObject *plain = G_OBJECT(g_object_new(G_TYPE_OBJECT, nullptr));
        recorded_tour_update_status_in_keyfile(reinterpret_cast<RecordedTour *>(plain));
      },
      "recorded_tour_update_status_in_keyfile.*IS_RECORDED_TOUR \\(self\\)");
}

} // namespace
