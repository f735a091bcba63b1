// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

/* Processes that create tours at once, on fresh catalogues, started
 * together: whole-tour creates never give two tours one id, and a generate
 * without REPLACE racing them wipes none. The create of 1.0 followed by its
 * set_params is run the same way, to show the shared ids it leaves. */
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <set>
#include <vector>

#include "catalogue/catalogue_fixture.h"

namespace tour_test {
namespace {

constexpr int kCreators = 8;
constexpr int kRounds = 50;

/* The exit status of a creator: the id it was given, 0 to 9, or one of
 * these. */
constexpr int kRefused = 100; /* the create gave a result other than OK */
constexpr int kFillFailed = 101;

/* Forks one process per function; each waits until all are forked, runs,
 * and exits with the function's result. Gives their exit statuses, or -1
 * for a process that did not exit (killed). */
std::vector<int> run_together(const std::vector<std::function<int()>> &fns) {
  int gate[2];
  if (pipe(gate) != 0) {
    ADD_FAILURE() << "pipe";
    return {};
  }
  fflush(nullptr);
  std::vector<pid_t> pids;
  for (const auto &fn : fns) {
    pid_t pid = fork();
    if (pid == 0) {
      close(gate[1]);
      char c;
      while (read(gate[0], &c, 1) > 0) {
      }
      _exit(fn());
    }
    pids.push_back(pid);
  }
  close(gate[0]);
  close(gate[1]); /* opens the gate: every read sees the end */
  std::vector<int> statuses;
  for (pid_t pid : pids) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    statuses.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  }
  return statuses;
}

std::string creator_name(int p) { return "creator" + std::to_string(p); }

int create_whole(int p) {
  tour_key_file_init();
  gint32 slot = -1, id = -1;
  gint32 r = recordedtour_catalogue_create_tour(RECORDEDTOUR_ANY_ID, creator_name(p).c_str(),
                                                RECORDEDTOUR_STATUS_STOPPED, p, 60, &slot, &id);
  tour_key_file_finalize();
  return r == RECORDED_TOUR_OK ? id : kRefused;
}

/* The road of 1.0: create, then name, status and camera, each its own
 * locked operation. */
int create_then_fill(int p) {
  tour_key_file_init();
  gint32 slot_io = 0;
  if (tour_key_file_recorded_tour_create_recorded_tour(&slot_io, 0) != 0)
    return kRefused;
  RecordedTourParam fill[] = {{RECORDED_TOUR_PARAM_NAME, 0, "", slot_io},
                              {RECORDED_TOUR_PARAM_STATUS, 0, "stopped", slot_io},
                              {RECORDED_TOUR_PARAM_CAMERA, p, "", slot_io}};
  g_strlcpy(fill[0].str_value, creator_name(p).c_str(), sizeof fill[0].str_value);
  for (const RecordedTourParam &param : fill)
    if (tour_key_file_recorded_tour_set_param(&param) != 0)
      return kFillFailed;
  RecordedTourInfo info{};
  tour_key_file_recorded_tour_fetch_recorded_tour(slot_io, &info);
  tour_key_file_finalize();
  return info.id >= 0 && info.id < CATALOGUE_SLOTS ? info.id : kRefused;
}

/* The tours of the catalogue, by recording id, from the library's own
 * check: how many ids two tours or more share. */
int shared_ids(std::string *tours) {
  RecordedTourSlot slots[CATALOGUE_SLOTS];
  RecordedTourFinding *findings = nullptr;
  gint32 count = 0;
  EXPECT_EQ(recordedtour_catalogue_check(slots, &findings, &count), RECORDED_TOUR_OK);
  std::set<gint32> shared;
  for (gint32 i = 0; i < count; i++)
    if (findings[i].kind == RECORDEDTOUR_FINDING_SHARED_ID)
      shared.insert(slots[findings[i].slot].info.id);
  recordedtour_catalogue_findings_free(findings, count);
  tours->clear();
  for (const RecordedTourSlot &s : slots)
    if (s.state == RECORDEDTOUR_SLOT_IN_USE)
      *tours += std::string(s.info.name) + "=" + std::to_string(s.info.id) + " ";
  return (int)shared.size();
}

class CreateRaces : public CatalogueTest {};

TEST_F(CreateRaces, WholeToursCreatedAtOnceNeverShareAnId) {
  for (int round = 0; round < kRounds; round++) {
    SCOPED_TRACE("round " + std::to_string(round));
    ASSERT_EQ(recordedtour_catalogue_generate(RECORDEDTOUR_GENERATE_REPLACE), RECORDED_TOUR_OK);
    std::vector<std::function<int()>> creators;
    for (int p = 0; p < kCreators; p++)
      creators.push_back([p] { return create_whole(p); });
    std::vector<int> given = run_together(creators);
    std::set<int> ids(given.begin(), given.end());
    ASSERT_EQ(ids.size(), (size_t)kCreators) << "each creator got an id of its own";
    ASSERT_LT(*ids.rbegin(), CATALOGUE_SLOTS) << "every create succeeded";

    std::string tours;
    ASSERT_EQ(shared_ids(&tours), 0) << tours;
    RecordedTourSlot slots[CATALOGUE_SLOTS];
    ASSERT_EQ(recordedtour_catalogue_read_slots(slots, CATALOGUE_SLOTS), RECORDED_TOUR_OK);
    int in_use = 0;
    for (const RecordedTourSlot &s : slots) {
      in_use += s.state == RECORDEDTOUR_SLOT_IN_USE;
      ASSERT_NE(s.state, RECORDEDTOUR_SLOT_HALF_FILLED) << tours;
    }
    ASSERT_EQ(in_use, kCreators) << tours;
    for (int p = 0; p < kCreators; p++) {
      gint32 slot = -1;
      ASSERT_EQ(tour_key_file_recorded_tour_find_recorded_tour_id_by_tour(given[p], &slot), 0);
      EXPECT_EQ(std::string(slots[slot].info.name), creator_name(p)) << tours;
    }
  }
}

/* The same race through the create of 1.0 and its three set_params: a
 * created slot is not in use until it is filled, so another create hands
 * out its id again. This is what the whole-tour create removes. */
TEST_F(CreateRaces, CreatesOfOneZeroWithTheirSetParamsShareIds) {
  int rounds_with_shared = 0, shared_total = 0;
  for (int round = 0; round < kRounds; round++) {
    ASSERT_EQ(recordedtour_catalogue_generate(RECORDEDTOUR_GENERATE_REPLACE), RECORDED_TOUR_OK);
    std::vector<std::function<int()>> creators;
    for (int p = 0; p < kCreators; p++)
      creators.push_back([p] { return create_then_fill(p); });
    std::vector<int> given = run_together(creators);
    for (int status : given)
      ASSERT_LT(status, CATALOGUE_SLOTS) << "every create and set_param succeeded";
    std::string tours;
    int shared = shared_ids(&tours);
    rounds_with_shared += shared > 0;
    shared_total += shared;
  }
  printf("create and three set_params, %d creators at once: %d of %d rounds left tours "
         "sharing an id (%d shared ids in all)\n",
         kCreators, rounds_with_shared, kRounds, shared_total);
  RecordProperty("rounds_with_shared_ids", rounds_with_shared);
  EXPECT_GT(rounds_with_shared, 0) << "the race of 1.0's create was not reached";
}

/* A generate without REPLACE, looping beside the creators, writes a fresh
 * catalogue only while no create has landed: every create that succeeded is
 * in the catalogue at the end. */
TEST_F(CreateRaces, GenerateWithoutReplaceRacingCreatesWipesNone) {
  constexpr int kGenerators = 2, kGenerates = 20;
  int replaced = 0, refused = 0;
  for (int round = 0; round < kRounds; round++) {
    SCOPED_TRACE("round " + std::to_string(round));
    unlink(box.catalogue_path().c_str());
    std::vector<std::function<int()>> processes;
    for (int p = 0; p < kCreators - kGenerators; p++)
      processes.push_back([p] {
        /* Until a generator has made the catalogue. */
        for (int tries = 0; tries < 1000; tries++) {
          int id = create_whole(p);
          if (id != kRefused)
            return id;
          usleep(100);
        }
        return kRefused;
      });
    for (int g = 0; g < kGenerators; g++)
      processes.push_back([] {
        tour_key_file_init();
        int written = 0;
        for (int i = 0; i < kGenerates; i++) {
          gint32 r = recordedtour_catalogue_generate(0);
          if (r != RECORDED_TOUR_OK && r != RECORDED_TOUR_ERROR_HOLDS_TOURS)
            return 200;
          written += r == RECORDED_TOUR_OK;
        }
        tour_key_file_finalize();
        return written;
      });
    std::vector<int> statuses = run_together(processes);
    for (int g = 0; g < kGenerators; g++) {
      int written = statuses[statuses.size() - 1 - g];
      ASSERT_LE(written, kGenerates) << "a generate failed";
      replaced += written;
      refused += kGenerates - written;
    }
    for (int p = 0; p < kCreators - kGenerators; p++) {
      ASSERT_LT(statuses[p], CATALOGUE_SLOTS) << "creator " << p << " never created";
      gint32 slot = -1;
      ASSERT_EQ(tour_key_file_recorded_tour_find_recorded_tour_id_by_tour(statuses[p], &slot), 0)
          << "the tour of creator " << p << " (id " << statuses[p] << ") was wiped";
      RecordedTourInfo info = sentinel_info();
      ASSERT_EQ(tour_key_file_recorded_tour_fetch_recorded_tour(slot, &info), 0);
      EXPECT_EQ(std::string(info.name), creator_name(p));
    }
  }
  printf("%d generates wrote a catalogue, %d found tours and left it\n", replaced, refused);
  EXPECT_GT(refused, 0) << "no generate ran after a create";
}

} // namespace
} // namespace tour_test
