// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

/* Writer processes change the catalogue in a loop (set_param, create with the
 * sets that fill the new slot or a whole-tour create, delete) and are killed
 * with SIGKILL at random moments. Before each rewrite a writer sends the complete new file through a
 * pipe (rewrite_report.h), so after each kill the test knows the only two
 * files the catalogue may hold: the one before the last reported rewrite and
 * the one after it. Most kills hit a writer inside an operation, holding the
 * semaphore: the next writer, a new process, must take it over within the
 * takeover bound (a short one, set through the test seam). A kill inside a
 * rewrite may leave that rewrite's new file beside the catalogue; the next
 * rewrite removes it. */
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <semaphore.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <random>
#include <set>

#include "base/paths.h"
#include "catalogue/catalogue_fixture.h"
#include "crash/rewrite_report.h"
#include "harness/emulation.h"

namespace tour_test {
namespace {

constexpr int kKills = 500;
/* The takeover bound of this test, and how much longer the first operation
 * of the next writer may take before the test calls it hung. */
constexpr gint64 kTakeoverMs = 5;
constexpr auto kMargin = std::chrono::seconds(5);
/* A kill lands up to this long after the writer has started working: long
 * enough for several operations, so that it falls anywhere in them. */
constexpr int kMaxDelayUs = 8000;

const char *const kStatusWords[] = {"stopped", "playing", "recording"};

/* The exit codes of a writer that found something wrong itself. */
enum WriterFault {
  kNotValid = 10,   /* the file the last kill left does not load */
  kDeleteFailed,    /* delete of a slot in use or half-made gave -1 */
  kCreateFailed,    /* create on a catalogue with a free slot gave -1 */
  kSetFailed,       /* set_param on a slot of the catalogue gave -1 */
};

const char *describe_fault(int code) {
  switch (code) {
  case kNotValid:
    return "tour_key_file_valid() is FALSE on the file the last kill left";
  case kDeleteFailed:
    return "delete gave -1";
  case kCreateFailed:
    return "create gave -1 although a slot was free";
  case kSetFailed:
    return "set_param gave -1";
  }
  return "unexpected exit";
}

/* How a writer creates a tour: the create of 1.0 and the three set_params
 * that fill the slot, or the whole-tour create of 1.1. */
enum class CreateRoad { create_and_fill, whole_tour };

/* Every operation rewrites the catalogue once. */
int rewrites_of(const std::string &) { return 1; }

gint32 set_value(gint32 slot, RecordedTourParamCode code, const std::string &text,
                 gint32 number) {
  RecordedTourParam p{};
  p.code = code;
  p.slot = slot;
  g_strlcpy(p.str_value, text.c_str(), sizeof p.str_value);
  p.int_value = number;
  return tour_key_file_recorded_tour_set_param(&p);
}

void check(bool ok, WriterFault fault) {
  if (!ok)
    _exit(fault);
}

/* A writer: picks a slot at random and, as a daemon or an operator would,
 * changes a tour in use or deletes it, deletes a half-made slot, or creates a
 * tour when the slot is free and fills in its name, status and camera. The
 * recording ids it asks for start at first_id and are the run's own. */
[[noreturn]] void writer(int report_fd, unsigned seed, gint32 first_id, CreateRoad road) {
  report_rewrites_to(report_fd);
  tour_lock_override(nullptr, kTakeoverMs, TRUE);
  tour_key_file_init();
  if (!tour_key_file_valid())
    _exit(kNotValid);
  send_report(ReportTag::ready, "");
  std::mt19937 rng(seed);
  const gint32 unset = sentinel_info().id;
  for (gint32 next_id = first_id;;) {
    gint32 slot = (gint32)(rng() % CATALOGUE_SLOTS);
    RecordedTourInfo info = sentinel_info();
    gint32 read = tour_key_file_recorded_tour_fetch_recorded_tour(slot, &info);
    if (read == 0 && rng() % 3 != 0) {
      send_report(ReportTag::op, "set_param");
      gint32 n = (gint32)(rng() % 1000);
      bool ok;
      switch (rng() % 3) {
      case 0:
        ok = set_value(slot, RECORDED_TOUR_PARAM_STATUS, kStatusWords[n % 3], 0) == 0;
        break;
      case 1:
        ok = set_value(slot, RECORDED_TOUR_PARAM_NAME, "renamed" + std::to_string(n), 0) == 0;
        break;
      default:
        ok = set_value(slot, RECORDED_TOUR_PARAM_CAMERA, "", n) == 0;
      }
      check(ok, kSetFailed);
      send_report(ReportTag::done, "");
    } else if (read == 0 || info.id != unset) {
      /* A tour, or a slot whose id a create or a delete left behind when a
       * kill stopped it: the operator's way out is the same delete. */
      send_report(ReportTag::op, "delete");
      check(tour_key_file_recorded_tour_delete_recorded_tour(slot) == 0,
             kDeleteFailed);
      send_report(ReportTag::done, "");
    } else if (road == CreateRoad::whole_tour) {
      std::string name = "tour" + std::to_string(next_id);
      send_report(ReportTag::op, "create_tour");
      check(recordedtour_catalogue_create_tour(next_id, name.c_str(), "stopped",
                                               next_id % 11 + 1, 60, nullptr, nullptr) ==
                RECORDED_TOUR_OK,
            kCreateFailed);
      send_report(ReportTag::done, "");
      next_id++;
    } else {
      gint32 slot_io = next_id;
      send_report(ReportTag::op, "create");
      check(tour_key_file_recorded_tour_create_recorded_tour(&slot_io, -1) == 0,
             kCreateFailed);
      send_report(ReportTag::done, "");
      std::string name = "tour" + std::to_string(next_id++);
      send_report(ReportTag::op, "fill");
      check(set_value(slot_io, RECORDED_TOUR_PARAM_NAME, name, 0) == 0, kSetFailed);
      send_report(ReportTag::done, "");
      send_report(ReportTag::op, "fill");
      check(set_value(slot_io, RECORDED_TOUR_PARAM_STATUS, "stopped", 0) == 0,
             kSetFailed);
      send_report(ReportTag::done, "");
      send_report(ReportTag::op, "fill");
      check(set_value(slot_io, RECORDED_TOUR_PARAM_CAMERA, "", slot_io + 1) == 0,
             kSetFailed);
      send_report(ReportTag::done, "");
    }
  }
}

using Clock = std::chrono::steady_clock;

/* Reads what the writer sends until `until`, or until it has sent
 * `min_bytes` in all, or until the pipe's end (the writer gone). FALSE only at
 * the pipe's end. */
bool read_reports(int fd, std::string *bytes, Clock::time_point until,
                  size_t min_bytes = SIZE_MAX) {
  char buffer[65536];
  while (bytes->size() < min_bytes) {
    auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(until - Clock::now());
    if (left.count() <= 0)
      return true;
    timespec timeout{(time_t)(left.count() / 1000000000), (long)(left.count() % 1000000000)};
    pollfd p{fd, POLLIN, 0};
    if (ppoll(&p, 1, &timeout, nullptr) <= 0)
      continue;
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0)
      return false;
    bytes->append(buffer, (size_t)n);
  }
  return true;
}

void read_to_end(int fd, std::string *bytes) {
  char buffer[65536];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0)
    bytes->append(buffer, (size_t)n);
}

/* The temporary files of interrupted rewrites: the library writes the new
 * file as "<catalogue>.XXXXXX" beside it and renames it onto the catalogue. */
std::set<std::string> temporary_files(const std::string &dir) {
  std::set<std::string> names;
  DIR *d = opendir(dir.c_str());
  if (d == nullptr)
    return names;
  while (dirent *e = readdir(d))
    if (g_str_has_prefix(e->d_name, "recordedtour.conf."))
      names.insert(e->d_name);
  closedir(d);
  return names;
}

/* The file parses as a key file, the way the library loads it, and holds the
 * ten slot groups with their five keys each. */
bool is_whole_catalogue(const std::string &text, std::string *why) {
  g_autoptr(GKeyFile) kf = g_key_file_new();
  g_autoptr(GError) error = nullptr;
  if (!g_key_file_load_from_data(kf, text.data(), text.size(), G_KEY_FILE_KEEP_COMMENTS,
                                 &error)) {
    *why = std::string("does not load: ") + error->message;
    return false;
  }
  for (int slot = 0; slot < CATALOGUE_SLOTS; slot++) {
    std::string group = "recordedtour" + std::to_string(slot);
    for (const char *const *key = kSlotKeys; *key != nullptr; key++)
      if (!g_key_file_has_key(kf, group.c_str(), *key, nullptr)) {
        *why = group + " has no key " + *key;
        return false;
      }
  }
  return true;
}

std::string exit_of(int status) {
  if (WIFSIGNALED(status))
    return "killed by signal " + std::to_string(WTERMSIG(status));
  return "exited with " + std::to_string(WEXITSTATUS(status)) + ": " +
         describe_fault(WEXITSTATUS(status));
}

struct Figures {
  int kills = 0;
  int rewrites = 0;        /* rewrites the writers began */
  int held = 0;            /* kills of a process that held the semaphore */
  int temporary_files = 0; /* left by kills inside a rewrite */
  int removed = 0;         /* of those, removed by a later writer's rewrite */
  int half_filled = 0;     /* kills after which a created slot was not yet filled */
  int half_filled_at_end = 0; /* such slots left when the last writer was killed */
  double slowest_start_ms = 0; /* the longest first operation of a writer */
  std::map<std::string, int> stopped_in; /* kills before an operation's rewrite was done */
};

/* What a slot of the catalogue is. A created slot has its id and loop delay;
 * its caller fills name, status and camera in this order, one set_param
 * each, so a kill may leave it with a prefix of them. Anything else that is
 * neither free nor in use was left half made by a create or a delete. */
enum class SlotState { free, in_use, half_filled, half_made };

SlotState state_of(GKeyFile *kf, int slot) {
  std::string group = "recordedtour" + std::to_string(slot);
  auto value = [&](const char *key) {
    g_autofree char *v = g_key_file_get_value(kf, group.c_str(), key, nullptr);
    return std::string(v ? v : "");
  };
  std::string name = value("name"), status = value("status"), id = value("id"),
              camera = value("camera"), loopdelay = value("loopdelay");
  int set = !name.empty() + !status.empty() + !id.empty() + !camera.empty() + !loopdelay.empty();
  if (set == 0)
    return SlotState::free;
  if (set == 5)
    return SlotState::in_use;
  bool prefix_filled = camera.empty() && (status.empty() || !name.empty());
  if (!id.empty() && loopdelay == "60" && prefix_filled)
    return SlotState::half_filled;
  return SlotState::half_made;
}

/* What one kill left, judged against what the writer reported. */
struct Judge {
  const std::string &before; /* the catalogue when the writer started */
  std::vector<Report> reports;

  /* The last reported rewrite's file and the file it replaced. */
  const std::string &last() const { return nth_last(0); }
  const std::string &previous() const { return nth_last(1); }
  /* The last operation begun and how many of its rewrites were begun. */
  std::pair<std::string, int> last_op() const {
    std::string op;
    int begun = 0;
    for (const Report &r : reports) {
      if (r.tag == ReportTag::op) {
        op = r.payload;
        begun = 0;
      } else if (r.tag == ReportTag::rewrite) {
        begun++;
      }
    }
    return {op, begun};
  }
  /* TRUE when the operation of the last rewrite returned: the rewrite
   * landed, and losing it would lose a completed update. */
  bool last_rewrite_completed() const {
    bool rewrite_seen = false, done = false;
    for (const Report &r : reports) {
      if (r.tag == ReportTag::rewrite) {
        rewrite_seen = true;
        done = false;
      } else if (r.tag == ReportTag::done) {
        done = rewrite_seen;
      }
    }
    return done;
  }
  int rewrites() const {
    int n = 0;
    for (const Report &r : reports)
      n += r.tag == ReportTag::rewrite;
    return n;
  }

private:
  const std::string &nth_last(int n) const {
    for (auto r = reports.rbegin(); r != reports.rend(); ++r)
      if (r->tag == ReportTag::rewrite && n-- == 0)
        return r->payload;
    return before;
  }
};

class CatalogueCrashTest : public CatalogueTest {
protected:
  void kill_writers(CreateRoad road, Figures *fig);
  void TearDown() override {
    if (sem_ != SEM_FAILED)
      sem_close(sem_);
    CatalogueTest::TearDown();
  }
  sem_t *sem_ = SEM_FAILED;
};

/* Kills kKills writers that create tours by road, checking what each kill
 * left; the figures of the run in *fig. */
void CatalogueCrashTest::kill_writers(CreateRoad road, Figures *out) {
  generate();
  /* The sandbox's own semaphore, opened here only to read its value. */
  sem_ = sem_open(box.sem_name().c_str(), O_CREAT, 0700, 1);
  ASSERT_NE(sem_, SEM_FAILED);
  unsigned seed = std::random_device{}();
  printf("seed %u\n", seed);
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> delay_us(0, kMaxDelayUs);

  Figures &fig = *out;
  std::string before = catalogue();
  std::set<std::string> temps_seen;
  for (int k = 0; k < kKills; k++) {
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    unsigned writer_seed = rng();
    fflush(nullptr);
    auto start = Clock::now();
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(fds[0]);
      writer(fds[1], writer_seed, 100000 + 1000 * k, road);
    }
    close(fds[1]);
    std::string bytes;
    /* The writer's first operation (valid) comes after the last kill: it
     * must not hang on what that kill left. */
    auto limit = std::chrono::milliseconds(kTakeoverMs) + kMargin;
    bool alive = read_reports(fds[0], &bytes, start + limit, 5);
    double start_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    fig.slowest_start_ms = std::max(fig.slowest_start_ms, start_ms);
    if (alive && bytes.size() < 5) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      close(fds[0]);
      FAIL() << "kill " << k << ": the next writer's first operation did not complete "
             << "within the takeover bound and " << kMargin.count() << " s";
    }
    /* The kill's moment counts from the writer's start of work. */
    if (alive)
      alive = read_reports(fds[0], &bytes,
                           Clock::now() + std::chrono::microseconds(delay_us(rng)));
    kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    read_to_end(fds[0], &bytes);
    close(fds[0]);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "kill " << k << ": the writer " << exit_of(status);
    fig.kills++;

    Judge judge{before, {}};
    ASSERT_TRUE(parse_reports(bytes, &judge.reports)) << "kill " << k << ": torn report";
    ASSERT_FALSE(judge.reports.empty()) << "kill " << k << ": the writer never started";
    fig.rewrites += judge.rewrites();

    /* The file: whole, and exactly one of the two; the last rewrite kept
     * whenever its operation had returned. */
    const std::string after = catalogue();
    std::string why;
    ASSERT_TRUE(is_whole_catalogue(after, &why))
        << "kill " << k << ": the catalogue " << why << ":\n" << after;
    bool done = after == judge.last();
    ASSERT_TRUE(done || after == judge.previous())
        << "kill " << k << ": the catalogue is neither the file before the last "
        << "rewrite nor the one after it:\n" << after;
    ASSERT_TRUE(done || !judge.last_rewrite_completed())
        << "kill " << k << ": a completed update was lost:\n" << after;

    auto [op, begun] = judge.last_op();
    int completed = done ? begun : begun - 1;
    if (!op.empty() && completed < rewrites_of(op))
      fig.stopped_in[op]++;

    /* The slots: none half made by a create or a delete, and none half
     * filled where the writers create whole tours. */
    g_autoptr(GKeyFile) kf = g_key_file_new();
    ASSERT_TRUE(g_key_file_load_from_data(kf, after.data(), after.size(),
                                          G_KEY_FILE_KEEP_COMMENTS, nullptr));
    bool half_filled = false;
    for (int slot = 0; slot < CATALOGUE_SLOTS; slot++) {
      SlotState state = state_of(kf, slot);
      ASSERT_NE(state, SlotState::half_made)
          << "kill " << k << ": slot " << slot << " half made:\n" << after;
      half_filled |= state == SlotState::half_filled;
      ASSERT_FALSE(road == CreateRoad::whole_tour && state == SlotState::half_filled)
          << "kill " << k << ": slot " << slot << " half filled by a whole-tour create:\n"
          << after;
    }
    fig.half_filled += half_filled;

    /* The semaphore: taken only if the killed writer held it, and then
     * left for the next writer to take over. */
    int value = -1;
    ASSERT_EQ(sem_getvalue(sem_, &value), 0);
    ASSERT_TRUE(value == 0 || value == 1) << "kill " << k << ": semaphore at " << value;
    bool held = value == 0;
    fig.held += held;

    /* A new temporary file is the interrupted rewrite's own: it was begun
     * under the semaphore, never renamed onto the catalogue, and holds the
     * start of the reported file. Each rewrite removes those that earlier
     * kills left, so there is never more than one, and none of before once
     * a rewrite of this writer has returned. */
    std::set<std::string> temps = temporary_files(box.etc_dir());
    EXPECT_LE(temps.size(), 1u) << "kill " << k << ": temporary files pile up";
    for (const std::string &name : temps_seen) {
      if (!temps.count(name))
        fig.removed++;
      else
        EXPECT_FALSE(judge.last_rewrite_completed() || judge.rewrites() > 1)
            << "kill " << k << ": " << name << " outlived a rewrite";
    }
    for (const std::string &name : temps) {
      if (temps_seen.count(name))
        continue;
      fig.temporary_files++;
      EXPECT_TRUE(held) << "kill " << k << ": " << name << " left outside the lock";
      EXPECT_EQ(after, judge.previous()) << "kill " << k << ": " << name;
      std::string partial = read_file(box.etc_dir() + "/" + name);
      EXPECT_EQ(judge.last().compare(0, partial.size(), partial), 0)
          << "kill " << k << ": " << name << " holds what the rewrite did not write:\n"
          << partial;
    }
    temps_seen = std::move(temps);
    before = after;
  }

  /* The last kill's semaphore is taken over here too; then the slots that a
   * kill left half filled are the caller's to delete. */
  tour_lock_override(nullptr, kTakeoverMs, TRUE);
  tour_key_file_init();
  int half_filled_at_end = 0;
  for (int slot = 0; slot < CATALOGUE_SLOTS; slot++) {
    RecordedTourInfo info = sentinel_info();
    if (tour_key_file_recorded_tour_fetch_recorded_tour(slot, &info) == 0)
      continue;
    bool holds_something = false;
    for (const char *const *key = kSlotKeys; *key != nullptr; key++)
      holds_something |= stored(slot, *key).value_or("") != "";
    if (!holds_something)
      continue;
    half_filled_at_end++;
    EXPECT_EQ(tour_key_file_recorded_tour_delete_recorded_tour(slot), 0);
    for (const char *const *key = kSlotKeys; *key != nullptr; key++)
      EXPECT_EQ(stored(slot, *key), "") << "slot " << slot << " key " << *key;
  }
  int value = -1;
  ASSERT_EQ(sem_getvalue(sem_, &value), 0);
  EXPECT_EQ(value, 1) << "every takeover's post left the semaphore at 1";
  /* One more rewrite, and no temporary file is left. */
  generate();
  EXPECT_TRUE(temporary_files(box.etc_dir()).empty());
  fig.removed += (int)temps_seen.size();

  printf("%d kills, %d rewrites begun; %d kills while the semaphore was held, each "
         "taken over by the next writer (slowest first operation %.1f ms); %d temporary "
         "files left, %d of them removed by a later rewrite; 0 half-made slots; after %d "
         "kills a slot stood created but not yet filled by its caller's later set_params, "
         "%d such slots at the end\n",
         fig.kills, fig.rewrites, fig.held, fig.slowest_start_ms, fig.temporary_files,
         fig.removed, fig.half_filled, half_filled_at_end);
  for (const auto &[op, n] : fig.stopped_in)
    printf("  %d kills stopped a %s before its rewrite was done\n", n, op.c_str());
  RecordProperty("kills", fig.kills);
  RecordProperty("temporary_files", fig.temporary_files);

  /* Every temporary file that a kill left was removed by a later rewrite. */
  EXPECT_EQ(fig.removed, fig.temporary_files);
  fig.half_filled_at_end = half_filled_at_end;
}

#define TOUR_SKIP_EMULATED_ASAN()                                                              \
  TOUR_SKIP_UNDER_EMULATION("an AddressSanitizer writer under qemu-user begins a rewrite in "  \
                            "only a few of the kills' 8 ms windows, so the kills never reach " \
                            "the points this test is about (it runs emulated without ASan)")

TEST_F(CatalogueCrashTest, EveryKillLeavesTheFileOfBeforeOrAfterOneWholeRewrite) {
#if defined(__SANITIZE_ADDRESS__)
  TOUR_SKIP_EMULATED_ASAN();
#endif
  Figures fig;
  kill_writers(CreateRoad::create_and_fill, &fig);
  if (HasFatalFailure())
    return;
  /* The run reached what it is about: kills inside a rewrite, kills of the
   * holder, kills inside a create and a delete; and, on this road, slots
   * that a kill left created but not filled. */
  EXPECT_GT(fig.temporary_files, 0);
  EXPECT_GT(fig.held, 0);
  EXPECT_GT(fig.stopped_in["create"], 0);
  EXPECT_GT(fig.stopped_in["delete"], 0);
  EXPECT_GT(fig.half_filled, 0) << "no kill fell between a create and its set_params";
}

/* The same kills of writers that create whole tours: no kill ever leaves a
 * slot half filled, and a create that returned is never lost. */
TEST_F(CatalogueCrashTest, AKilledWholeTourCreateLeavesNoHalfFilledSlot) {
#if defined(__SANITIZE_ADDRESS__)
  TOUR_SKIP_EMULATED_ASAN();
#endif
  Figures fig;
  kill_writers(CreateRoad::whole_tour, &fig);
  if (HasFatalFailure())
    return;
  EXPECT_EQ(fig.half_filled, 0);
  EXPECT_EQ(fig.half_filled_at_end, 0);
  EXPECT_GT(fig.temporary_files, 0);
  EXPECT_GT(fig.held, 0);
  EXPECT_GT(fig.stopped_in["create_tour"], 0) << "no kill fell inside a whole-tour create";
  EXPECT_GT(fig.stopped_in["delete"], 0);
}

} // namespace
} // namespace tour_test
