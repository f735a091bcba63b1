// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

/* Every operation that changes the catalogue has the change on storage when
 * it returns: the new file flushed before its rename, the directory after
 * it. A rewrite under the lock also removes the new files that killed
 * rewrites left beside the catalogue, and nothing else, before that last
 * flush. Seen through the table of the writes' system calls. */
#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "catalogue/catalogue_fixture.h"
#include "catalogue/replace_file.h"
#include "catalogue/write_faults.h"

namespace tour_test {
namespace {

/* What the writes did, in order: "flush file", "rename", "flush directory";
 * a flush of the directory also notes the planted files still there. */
std::vector<std::string> events;
std::vector<std::string> planted; /* paths */

bool is_directory(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
}

int noting_fsync(int fd) {
  if (!is_directory(fd)) {
    events.push_back("flush file");
  } else {
    std::string note = "flush directory";
    for (const std::string &path : planted) {
      struct stat st;
      if (lstat(path.c_str(), &st) == 0)
        note += " (" + path.substr(path.rfind('/') + 1) + " still there)";
    }
    events.push_back(note);
  }
  return fsync(fd);
}

int noting_rename(const char *from, const char *to) {
  events.push_back("rename");
  return rename(from, to);
}

std::string joined(const std::vector<std::string> &list) {
  std::string all;
  for (const std::string &e : list)
    all += "\n  " + e;
  return all.empty() ? " (none)" : all;
}

class CatalogueDurability : public CatalogueTest {
protected:
  void SetUp() override {
    CatalogueTest::SetUp();
    watch();
  }
  void TearDown() override {
    fail_file_writes({});
    planted.clear();
    CatalogueTest::TearDown();
  }
  void watch() {
    fail_file_writes({});
    tour_catalogue_calls().fsync = noting_fsync;
    tour_catalogue_calls().rename = noting_rename;
    events.clear();
  }
  std::string beside(const std::string &name) const { return box.etc_dir() + "/" + name; }
  /* A tour in slot 0, the other slots free. */
  void put_tour() const {
    std::string text = tour_group(0, 3);
    for (int slot = 1; slot < CATALOGUE_SLOTS; slot++)
      text += free_group(slot);
    put(text);
  }
};

/* The catalogue's operations that write. */
struct Operation {
  const char *what;
  bool catalogue_before; /* else there is no file at the name */
  std::function<bool()> call; /* TRUE: it succeeded */
};

const Operation kOperations[] = {
    {"generate of a new catalogue", false,
     [] { return tour_key_file_generate_new_key_file("recordedtour", 10, kSlotKeys) != FALSE; }},
    {"generate over a catalogue", true,
     [] { return tour_key_file_generate_new_key_file("recordedtour", 10, kSlotKeys) != FALSE; }},
    {"set_param", true, [] { return set_camera(0, 5) == 0; }},
    {"create", true,
     [] {
       gint32 slot_io = 0;
       return tour_key_file_recorded_tour_create_recorded_tour(&slot_io, 0) == 0;
     }},
    {"delete", true, [] { return tour_key_file_recorded_tour_delete_recorded_tour(0) == 0; }},
};

/* Each operation flushes the new file, renames it, and flushes the
 * directory, once each and in this order, before it returns: with or
 * without the lock, with or without a file before. */
TEST_F(CatalogueDurability, EveryWriteFlushesTheFileThenTheDirectoryAfterItsRename) {
  const std::vector<std::string> expected = {"flush file", "rename", "flush directory"};
  for (bool locked : {false, true}) {
    if (locked)
      tour_key_file_init();
    for (const Operation &op : kOperations) {
      SCOPED_TRACE(std::string(op.what) + (locked ? ", after init" : ", before init"));
      std::remove(box.catalogue_path().c_str());
      if (op.catalogue_before)
        put_tour();
      const std::string before = catalogue();
      events.clear();
      ASSERT_TRUE(op.call());
      EXPECT_EQ(events, expected) << joined(events);
      EXPECT_NE(catalogue(), before);
    }
  }
  EXPECT_TRUE(log_lines().empty()) << log_lines().size() << " lines logged";
}

/* A writer that neither owns the directory nor is root may not open it
 * without touching its access time: it opens it as it may, and still
 * flushes it. */
TEST_F(CatalogueDurability, AWriterThatDoesNotOwnTheDirectoryStillFlushesIt) {
  if (geteuid() != 0)
    GTEST_SKIP() << "needs root, to write as user nobody into root's directory";
  constexpr int kNoSetuid = 98, kUnreachable = 99;
  put_tour();
  for (const std::string &dir : {box.root(), box.root() + "/etc"})
    chmod(dir.c_str(), 0755);
  chmod(box.etc_dir().c_str(), 0777);
  int result = run_in_child([&] {
    if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)
      return kNoSetuid;
    if (access(box.catalogue_path().c_str(), R_OK) != 0)
      return kUnreachable;
    events.clear();
    EXPECT_EQ(set_camera(0, 7), 0);
    EXPECT_EQ(events, std::vector<std::string>({"flush file", "rename", "flush directory"}))
        << joined(events);
    EXPECT_TRUE(log_lines().empty()) << log_lines().size() << " lines logged";
    return child_result();
  });
  if (result == kNoSetuid || result == kUnreachable)
    GTEST_SKIP() << "user nobody cannot be this process's, or cannot reach " << box.root();
  EXPECT_EQ(result, 0);
  EXPECT_EQ(stored(0, "camera"), "7");
}

/* What may stand beside the catalogue under a name of the library's new
 * files, or near it. */
enum class Kind { file, empty_file, symlink, directory, fifo, hard_link, other_users };

struct Planted {
  const char *name;
  Kind kind;
  bool removed;
};

const Planted kPlanted[] = {
    {"recordedtour.conf.aB3dE9", Kind::file, true},        /* part of a catalogue */
    {"recordedtour.conf.000000", Kind::empty_file, true},  /* killed before its write */
    {"recordedtour.conf.Zz9Yy8", Kind::symlink, false},    /* to a file of ours */
    {"recordedtour.conf.dirABC", Kind::directory, false},
    {"recordedtour.conf.fifo12", Kind::fifo, false},
    {"recordedtour.conf.linked", Kind::hard_link, false},  /* a second name of a file */
    {"recordedtour.conf.nobody", Kind::other_users, false},
    {"recordedtour.conf.bak", Kind::file, false},          /* three characters */
    {"recordedtour.conf.abcdefg", Kind::file, false},      /* seven */
    {"recordedtour.conf.ab-def", Kind::file, false},       /* not mkstemp's alphabet */
    {"recordedtour.conf.ab.def", Kind::file, false},
    {"recordedtour.confXabcdef", Kind::file, false},       /* no dot */
    {"recordedtour.lock.abcdef", Kind::file, false},       /* another file's */
    {"xrecordedtour.conf.abcdef", Kind::file, false},
};

/* The lock file of the sandbox, its own catalogue and the planted entries
 * aside, a rewrite under the lock removes exactly the leftovers of killed
 * rewrites, before the flush of the directory. */
TEST_F(CatalogueDurability, ARewriteUnderTheLockRemovesOnlyTheLeftoversOfKilledRewrites) {
  const bool root = geteuid() == 0;
  if (!root)
    printf("note: not root, so no file of another user is planted\n");
  const std::string outside = box.root() + "/outside";
  auto plant = [&] {
    write_file(outside, "a file elsewhere");
    planted.clear();
    for (const Planted &p : kPlanted) {
      const std::string path = beside(p.name);
      planted.push_back(path);
      switch (p.kind) {
      case Kind::file:
        write_file(path, "[recordedtour0]\nname=\n");
        break;
      case Kind::empty_file:
        write_file(path, "");
        break;
      case Kind::symlink:
        ASSERT_EQ(symlink(outside.c_str(), path.c_str()), 0);
        break;
      case Kind::directory:
        ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
        break;
      case Kind::fifo:
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        break;
      case Kind::hard_link:
        ASSERT_EQ(link(outside.c_str(), path.c_str()), 0);
        break;
      case Kind::other_users:
        write_file(path, "another user's");
        if (root) {
          ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
        }
        break;
      }
    }
  };
  auto clear = [&] {
    for (const std::string &path : planted) {
      struct stat st;
      if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        rmdir(path.c_str());
      else
        std::remove(path.c_str());
    }
  };

  tour_key_file_init();
  for (const Operation &op : kOperations) {
    SCOPED_TRACE(op.what);
    std::remove(box.catalogue_path().c_str());
    if (op.catalogue_before)
      put_tour();
    plant();
    events.clear();
    ASSERT_TRUE(op.call());
    for (const Planted &p : kPlanted) {
      const bool removed = p.removed || (p.kind == Kind::other_users && !root);
      struct stat st;
      EXPECT_EQ(lstat(beside(p.name).c_str(), &st) != 0, removed) << p.name;
    }
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().find("flush directory"), 0u) << joined(events);
    for (const Planted &p : kPlanted) {
      if (p.removed) {
        EXPECT_EQ(events.back().find(p.name), std::string::npos)
            << p.name << " removed after the flush:" << joined(events);
      }
    }
    EXPECT_EQ(read_file(outside), "a file elsewhere") << "a link's file is left alone";
    clear();
  }

  /* The catalogue's owner's leftover goes too, when the writer is another
   * user (root keeps the catalogue another user's). */
  if (root) {
    put_tour();
    ASSERT_EQ(chown(box.catalogue_path().c_str(), 65534, 65534), 0);
    const std::string theirs = beside("recordedtour.conf.Theirs");
    const std::string stranger = beside("recordedtour.conf.Strngr");
    write_file(theirs, "the owner's");
    ASSERT_EQ(chown(theirs.c_str(), 65534, 65534), 0);
    write_file(stranger, "a third user's");
    ASSERT_EQ(chown(stranger.c_str(), 65533, 65533), 0);
    ASSERT_EQ(set_camera(0, 6), 0);
    EXPECT_FALSE(file_exists(theirs));
    EXPECT_TRUE(file_exists(stranger));
    std::remove(stranger.c_str());
  }
  EXPECT_TRUE(log_lines().empty()) << log_lines().size() << " lines logged";
}

/* Without either cross-process lock (before init, as the caller chose) a
 * live rewrite of another process could own the file: it stays. A write
 * that fails after the removals still flushes them. */
int rename_fails(const char *, const char *) {
  errno = EIO;
  return -1;
}

TEST_F(CatalogueDurability, OnlyAWriterUnderTheLockRemovesAndAFailedOneStillFlushes) {
  put_tour();
  const std::string leftover = beside("recordedtour.conf.Kild01");
  planted = {leftover};
  write_file(leftover, "[recordedtour0]\n");
  ASSERT_EQ(set_camera(0, 5), 0);
  EXPECT_TRUE(file_exists(leftover)) << "removed without the lock";

  tour_key_file_init();
  events.clear();
  tour_catalogue_calls().rename = rename_fails;
  EXPECT_EQ(set_camera(0, 6), -1);
  EXPECT_FALSE(file_exists(leftover));
  EXPECT_EQ(events, std::vector<std::string>({"flush file", "flush directory"})) << joined(events);
  EXPECT_EQ(stored(0, "camera"), "5");
  EXPECT_EQ(log_count(LOG_ERR, "Failed writing to file '" + box.catalogue_path() + "', " +
                                   g_strerror(EIO)),
            1);
}

} // namespace
} // namespace tour_test
