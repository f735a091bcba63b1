// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

#include "catalogue/catalogue_fixture.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <semaphore.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <sstream>

#include "base/paths.h"

namespace tour_test {

// Builds catalogue text, reads it back, and observes what the library leaves outside the file: log
// lines, semaphores, descriptors and renames. A test gets its sandbox and a short takeover bound
// from SetUp, fills the catalogue with generate() or put(), and checks it with stored(), which
// reads through GLib so that the library does not vouch for itself. A RewriteCounter has to exist
// before the rewrites it is to count.
const char *const kSlotKeys[] = {"name", "status", "id", "camera", "loopdelay",
                                 nullptr};

std::string slot_group(int slot, const std::string &name,
                       const std::string &status, const std::string &id,
                       const std::string &camera,
                       const std::string &loopdelay) {
  // The closing blank line lets groups be joined into a whole catalogue. Empty arguments still
  // give lines such as "id=", so the key is present with an empty value, which is not the same as
  // a missing key.
  return "[recordedtour" + std::to_string(slot) + "]\nname=" + name +
         "\nstatus=" + status + "\nid=" + id + "\ncamera=" + camera +
         "\nloopdelay=" + loopdelay + "\n\n";
}

// Slot and id are independent: tour_group(0, 7) stores id=7 under [recordedtour0].
std::string tour_group(int slot, int id, const std::string &name, int camera) {
  return slot_group(slot, name, "stopped", std::to_string(id),
                    std::to_string(camera), "60");
}

std::string free_group(int slot) { return slot_group(slot, "", "", "", "", ""); }

RecordedTourInfo sentinel_info() {
  RecordedTourInfo info{};
  g_strlcpy(info.name, "sentinel", sizeof info.name);
  g_strlcpy(info.status, "untouched", sizeof info.status);
  info.id = 7777;
  info.camera = 8888;
  info.loopdelay = 9999;
  return info;
}

// Compared by field and not with memcmp, since bytes behind a string's NUL may differ in equal
// records.
bool same_info(const RecordedTourInfo &a, const RecordedTourInfo &b) {
  return g_strcmp0(a.name, b.name) == 0 && g_strcmp0(a.status, b.status) == 0 &&
         a.id == b.id && a.camera == b.camera && a.loopdelay == b.loopdelay;
}

std::string describe(const RecordedTourInfo &info) {
  std::ostringstream s;
  s << "{name '" << info.name << "', id " << info.id << ", camera "
    << info.camera << ", status '" << info.status << "', loopdelay "
    << info.loopdelay << "}";
  return s.str();
}

void CatalogueTest::SetUp() {
  SandboxTest::SetUp();
  tour_lock_override(nullptr, kTestTakeoverMs, TRUE);
}

void CatalogueTest::TearDown() {
  tour_key_file_finalize();
  // The override outlives the test object, so without this call the 100 ms bound would carry over
  // to later tests in the process.
  tour_lock_override(TOUR_SEM_DIR, 0, TRUE);
}

std::string lock_file(const Sandbox &box) {
  return box.etc_dir() + "/" TOUR_LOCK_FILE_NAME;
}

int takeover_warnings(const std::string &sem_name) {
  int n = 0;
  // The waited milliseconds vary, so only the text before and after the number is matched.
  for (const auto &l : log_lines())
    n += l.priority == LOG_WARNING &&
         l.text.rfind("Semaphore '" + sem_name + "' still taken after ", 0) == 0 &&
         g_str_has_suffix(l.text.c_str(), " ms under the catalogue lock; its holder "
                                          "died inside an operation, taking it over");
  return n;
}

int semaphore_value(const std::string &name) {
  // Without O_CREAT a missing semaphore stays missing and gives -1.
  sem_t *sem = sem_open(name.c_str(), 0);
  if (sem == SEM_FAILED)
    return -1;
  int value = -1;
  sem_getvalue(sem, &value);
  sem_close(sem);
  return value;
}

gint32 set_camera(gint32 slot, gint32 camera) {
  // The initialiser follows the struct's order, code, int_value, str_value, slot, so the camera
  // comes before the slot here.
  RecordedTourParam p{RECORDED_TOUR_PARAM_CAMERA, camera, "", slot};
  return tour_key_file_recorded_tour_set_param(&p);
}

std::vector<int> fds_open_on(const std::string &path) {
  std::vector<int> fds;
  DIR *d = opendir("/proc/self/fd");
  if (d == nullptr)
    return fds;
  while (dirent *e = readdir(d)) {
    char link[64], target[PATH_MAX];
    g_snprintf(link, sizeof link, "/proc/self/fd/%s", e->d_name);
    ssize_t n = readlink(link, target, sizeof target - 1);
    // readlink adds no NUL, hence the length. It fails on "." and "..", which are skipped that
    // way. The path must be spelled as the kernel reports it, absolute and with symbolic links
    // resolved.
    if (n > 0 && std::string(target, (size_t)n) == path)
      fds.push_back(atoi(e->d_name));
  }
  closedir(d);
  return fds;
}

void CatalogueTest::generate() {
  // A failed ASSERT leaves only generate(), and the calling test runs on unless it checks for a
  // fatal failure.
  ASSERT_TRUE(tour_key_file_generate_new_key_file("recordedtour",
                                                  CATALOGUE_SLOTS, kSlotKeys));
}

// Loads the file anew on each call, so it sees the latest write. A present but empty value gives
// "", not nullopt; a file that does not load gives nullopt.
std::optional<std::string> CatalogueTest::stored(int slot, const char *key) const {
  g_autoptr(GKeyFile) kf = g_key_file_new();
  if (!g_key_file_load_from_file(kf, box.catalogue_path().c_str(),
                                 G_KEY_FILE_NONE, nullptr))
    return std::nullopt;
  std::string group = "recordedtour" + std::to_string(slot);
  g_autofree char *value = g_key_file_get_value(kf, group.c_str(), key, nullptr);
  if (value == nullptr)
    return std::nullopt;
  return std::string(value);
}

RewriteCounter::RewriteCounter(const std::string &dir) {
  // Nonblocking, so that count() ends when the queue is empty instead of waiting for another
  // rewrite.
  fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd_ < 0 || inotify_add_watch(fd_, dir.c_str(), IN_MOVED_FROM) < 0)
    ADD_FAILURE() << "cannot watch " << dir;
}

RewriteCounter::~RewriteCounter() {
  if (fd_ >= 0)
    close(fd_);
}

// The total runs on between calls: after two rewrites it gives 2, and after one more it gives 3.
int RewriteCounter::count() {
  alignas(inotify_event) char buffer[4096];
  ssize_t n;
  while ((n = read(fd_, buffer, sizeof buffer)) > 0) {
    for (char *p = buffer; p < buffer + n;) {
      auto *event = reinterpret_cast<inotify_event *>(p);
      /* Each rewrite renames a new temporary file of its own name onto the
       * catalogue. Counted by that name, since the kernel folds identical
       * events that follow each other, as the renames onto the one name
       * would be. */
      if (event->len > 0 && g_str_has_prefix(event->name, "recordedtour.conf."))
        seen_++;
      // Events vary in size: len is the padded length of the name behind the header, or 0 without
      // a name.
      p += sizeof(inotify_event) + event->len;
    }
  }
  return seen_;
}

int run_with_unwritable_dir(const Sandbox &box, const std::function<int()> &fn,
                            std::string *why) {
  if (geteuid() == 0) {
    return run_in_mount_namespace(
        [&] {
          int err = make_read_only(box.etc_dir());
          if (err != 0) {
            fprintf(stderr, "read-only bind mount failed: %s\n", g_strerror(err));
            // Differs from the 0 and 1 of child_result(), so a failed mount is not mistaken for a
            // failed check.
            return 99;
          }
          return fn();
        },
        why);
  }
  // Set before the child starts, which then meets the mode, and put back afterwards so that the
  // parent can write there again.
  chmod(box.etc_dir().c_str(), 0555);
  int result = run_in_child(fn);
  chmod(box.etc_dir().c_str(), 0755);
  return result;
}

// A check that fails in a child is recorded only in the child's memory, so fn has to return this
// after its last check for the parent to learn of it.
int child_result() { return ::testing::Test::HasFailure() ? 1 : 0; }

} // namespace tour_test
