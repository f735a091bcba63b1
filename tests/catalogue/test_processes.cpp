// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

/* Several processes change and read the catalogue at once. Each works on
 * values of its own and logs every completed change; afterwards the file
 * must hold exactly what the logs say, and every read must have found a
 * whole catalogue. */
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <syslog.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <map>
#include <sstream>

#include "catalogue/catalogue_fixture.h"

namespace tour_test {
namespace {

// Worker p owns slot p, so this must not exceed the first pool slot: with 9 workers, slot 8 would
// be both a worker's own and open to creates.
constexpr int kWorkers = 8;
constexpr int kOperations = 200;
constexpr int kPoolSlots[] = {8, 9}; /* shared by creates and deletes */

using Values = std::map<std::string, std::string>; /* key -> stored value */

// The state in which slot p starts. The worker's model and the replay both begin here, so it must
// agree with the groups the test writes before the fork; for p = 3: name p3, id 103, camera 3.
Values own_tour(int p) {
  return {{"name", "p" + std::to_string(p)}, {"status", "stopped"},
          {"id", std::to_string(100 + p)}, {"camera", std::to_string(p)},
          {"loopdelay", "60"}};
}

// A pool slot once its creator has filled it. The id and the loop delay of 60 are expected from
// create itself; the worker sets the other three.
Values pool_tour(int p, int id) {
  return {{"name", "c" + std::to_string(p) + "_" + std::to_string(id)},
          {"status", "recording"}, {"id", std::to_string(id)},
          {"camera", std::to_string(p)}, {"loopdelay", "60"}};
}

// Numbers are compared as decimal text, the form the models keep. The map must hold all five keys,
// since at() throws on a missing one.
bool matches(const RecordedTourInfo &info, const Values &v) {
  return info.name == v.at("name") && info.status == v.at("status") &&
         std::to_string(info.id) == v.at("id") &&
         std::to_string(info.camera) == v.at("camera") &&
         std::to_string(info.loopdelay) == v.at("loopdelay");
}

// Any key but name, status and camera ends up as the loop delay, so callers must not pass "id".
gint32 set(gint32 slot, const std::string &key, const std::string &value) {
  RecordedTourParam p{};
  p.slot = slot;
  if (key == "name" || key == "status") {
    p.code = key == "name" ? RECORDED_TOUR_PARAM_NAME : RECORDED_TOUR_PARAM_STATUS;
    g_strlcpy(p.str_value, value.c_str(), sizeof p.str_value);
  } else {
    p.code = key == "camera" ? RECORDED_TOUR_PARAM_CAMERA : RECORDED_TOUR_PARAM_LOOPDELAY;
    p.int_value = atoi(value.c_str());
  }
  return tour_key_file_recorded_tour_set_param(&p);
}

/* One worker: slot p is its own; the pool slots it takes with create are its
 * own until it deletes them. Every completed change goes to its log. */
int worker(int p, const std::string &log_path) {
  // Called after the fork, so that each worker opens the lock for itself: an flock taken on a
  // descriptor inherited from the parent would be shared, and would not exclude the siblings.
  tour_key_file_init();
  std::ofstream log(log_path);
  // A fixed seed per worker repeats its sequence of draws from run to run; only the interleaving
  // of the processes varies.
  unsigned seed = 1234u + (unsigned)p;
  Values mine = own_tour(p);
  int pool_slot = -1, pool_id = -1;
  int failures = 0;
  auto fail = [&](const std::string &what) {
    fprintf(stderr, "worker %d: %s\n", p, what.c_str());
    failures++;
  };
  for (int i = 0; i < kOperations; i++) {
    int choice = rand_r(&seed) % 10;
    // Of ten draws, four set, three fetch, one fetches all, one creates and one deletes. A create
    // while a pool slot is held, or a delete without one, does nothing.
    if (choice < 4) {
      static const char *const keys[] = {"name", "status", "camera", "loopdelay"};
      std::string key = keys[rand_r(&seed) % 4];
      // The round number makes values differ over time, so a lost change shows up as an older
      // value. They hold no spaces, because the replay splits the log at whitespace.
      std::string value = key == "name"     ? "p" + std::to_string(p) + "n" + std::to_string(i)
                          : key == "status" ? "s" + std::to_string(i)
                                            : std::to_string(i);
      if (set(p, key, value) != 0)
        fail("set " + key);
      mine[key] = value;
      log << "set " << key << " " << value << "\n" << std::flush;
    } else if (choice < 7) {
      RecordedTourInfo info{};
      if (tour_key_file_recorded_tour_fetch_recorded_tour(p, &info) != 0 || !matches(info, mine))
        fail("fetch of its own slot: " + describe(info));
    } else if (choice == 7) {
      RecordedTourInfo infos[CATALOGUE_SLOTS] = {};
      if (tour_key_file_recorded_tour_fetch_all_recorded_tours(infos, CATALOGUE_SLOTS) != 0 ||
          !matches(infos[p], mine))
        fail("fetch all: " + describe(infos[p]));
      if (pool_slot >= 0 && !matches(infos[pool_slot], pool_tour(p, pool_id)))
        fail("fetch all of its pool slot: " + describe(infos[pool_slot]));
    } else if (choice == 8 && pool_slot < 0) {
      // Goes in as the new tour's id and comes back as the slot. Worker 2 in round 17 asks for id
      // 3017; ids stay distinct between workers while there are at most 1000 rounds.
      gint32 slot_io = 1000 * (p + 1) + i;
      gint32 r = tour_key_file_recorded_tour_create_recorded_tour(&slot_io, -1);
      if (r == -1 && slot_io == -1)
        continue; /* both pool slots taken by others */
      if (r != 0 || (slot_io != kPoolSlots[0] && slot_io != kPoolSlots[1])) {
        fail("create gave " + std::to_string(r) + ", slot " + std::to_string(slot_io));
        continue;
      }
      pool_slot = slot_io;
      pool_id = 1000 * (p + 1) + i;
      // One line is enough for the replay, which rebuilds the whole tour from worker and id; the
      // sets that fill the slot are therefore not logged.
      log << "create " << pool_slot << " " << pool_id << "\n" << std::flush;
      for (const auto &[key, value] : pool_tour(p, pool_id))
        if (key != "id" && key != "loopdelay" && set(pool_slot, key, value) != 0)
          fail("fill of the created slot");
    } else if (choice == 9 && pool_slot >= 0) {
      if (tour_key_file_recorded_tour_delete_recorded_tour(pool_slot) != 0)
        fail("delete");
      // Another worker may get the slot before this line is written. That does no harm, as each
      // log is replayed on its own and only the final holdings are compared.
      log << "delete " << pool_slot << "\n" << std::flush;
      pool_slot = -1;
    }
  }
  for (const auto &l : log_lines())
    if (l.text.find("Failed") != std::string::npos)
      fail("logged: " + l.text);
  tour_key_file_finalize();
  // Reduced to 0 or 1 because an exit status keeps only eight bits: 256 failures would read as
  // success.
  return failures == 0 ? 0 : 1;
}

/* Reads the file as any reader would, without the lock, until stopped:
 * counts the reads that did not find the whole catalogue. */
int observer(const std::string &path, const std::string &stop_path) {
  int broken = 0, reads = 0;
  // The second condition guarantees one read even if the stop file is already there.
  while (!file_exists(stop_path) || reads == 0) {
    g_autoptr(GKeyFile) kf = g_key_file_new();
    reads++;
    if (!g_key_file_load_from_file(kf, path.c_str(), G_KEY_FILE_NONE, nullptr)) {
      broken++;
      continue;
    }
    for (int slot = 0; slot < CATALOGUE_SLOTS; slot++) {
      std::string group = "recordedtour" + std::to_string(slot);
      gsize n = 0;
      g_auto(GStrv) keys = g_key_file_get_keys(kf, group.c_str(), &n, nullptr);
      // Free slots must have their five keys too. A missing group leaves n at 0 and so counts as
      // broken.
      broken += n != 5;
    }
  }
  fprintf(stderr, "observer: %d reads, %d broken\n", reads, broken);
  return broken == 0 ? 0 : 1;
}

/* A child that starts once go[1] is closed in the parent. */
pid_t spawn(const std::function<int()> &fn, const int go[2]) {
  // Empties the stdio buffers, so that the child cannot print the parent's pending output a second
  // time.
  fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    // The read below ends only when no write end is open; the child's own copy would keep it
    // waiting forever.
    close(go[1]);
    char c;
    (void)!read(go[0], &c, 1);
    // Leaves without running the parent's destructors and exit handlers, which the child
    // inherited.
    _exit(fn());
  }
  return pid;
}

int exit_code(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by a signal gives 128 plus its number, 137 for SIGKILL, so a crash also fails
  // the comparison with 0.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

using ManyProcesses = CatalogueTest;

TEST_F(ManyProcesses, LoseNoCompletedChangeAndAlwaysReadAWholeCatalogue) {
  std::string text;
  for (int slot = 0; slot < CATALOGUE_SLOTS; slot++)
    text += slot < kWorkers ? slot_group(slot, "p" + std::to_string(slot), "stopped",
                                         std::to_string(100 + slot),
                                         std::to_string(slot), "60")
                            : free_group(slot);
  put(text);

  int go[2];
  ASSERT_EQ(pipe(go), 0);
  std::vector<pid_t> workers;
  for (int p = 0; p < kWorkers; p++)
    workers.push_back(spawn([&, p] { return worker(p, box.root() + "/log." + std::to_string(p)); },
                            go));
  std::string stop = box.root() + "/stop";
  pid_t watcher = spawn([&] { return observer(box.catalogue_path(), stop); }, go);
  close(go[1]); /* every child's read returns: go */
  for (int p = 0; p < kWorkers; p++)
    EXPECT_EQ(exit_code(workers[p]), 0) << "worker " << p;
  // Written only after every worker has been reaped, so the observer reads throughout their run
  // and the logs are complete for the replay.
  write_file(stop, "");
  EXPECT_EQ(exit_code(watcher), 0) << "a read found a partial catalogue";
  close(go[0]);

  /* Replay the logs: own slots, and the pool slots still held. */
  std::map<int, Values> expected;
  int creates = 0, deletes = 0;
  for (int p = 0; p < kWorkers; p++) {
    Values mine = own_tour(p);
    std::map<int, int> held; /* pool slot -> id */
    std::istringstream log(read_file(box.root() + "/log." + std::to_string(p)));
    std::string op;
    while (log >> op) {
      if (op == "set") {
        std::string key, value;
        log >> key >> value;
        mine[key] = value;
      } else if (op == "create") {
        int slot, id;
        log >> slot >> id;
        held[slot] = id;
        creates++;
      } else if (op == "delete") {
        int slot;
        log >> slot;
        held.erase(slot);
        deletes++;
      }
    }
    expected[p] = mine;
    for (const auto &[slot, id] : held) {
      // Two workers left holding one slot would mean that create gave it out twice.
      EXPECT_EQ(expected.count(slot), 0u) << "slot " << slot << " held twice";
      expected[slot] = pool_tour(p, id);
    }
  }
  // Keeps the test from passing on a run that hardly used the pool.
  EXPECT_GT(creates, 10);
  EXPECT_GT(deletes, 10);
  for (int slot = 0; slot < CATALOGUE_SLOTS; slot++) {
    // A slot that no log leaves held must read as empty in all five keys, so remains of a deleted
    // tour are caught.
    Values want = expected.count(slot) ? expected[slot]
                                       : Values{{"name", ""}, {"status", ""}, {"id", ""},
                                                {"camera", ""}, {"loopdelay", ""}};
    for (const auto &[key, value] : want)
      EXPECT_EQ(stored(slot, key.c_str()), value) << "slot " << slot << " " << key;
  }
}

} // namespace
} // namespace tour_test
