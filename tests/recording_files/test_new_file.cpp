// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "recording_fixture.h"

namespace recording_test {
namespace {

using tour_test::log_count;
using tour_test::log_lines;
using tour_test::read_file;
using tour_test::write_file;

using NewFileTest = RecordingFilesTest;

/* What a call stored, starting from values it would never store itself. */
struct Out {
  void *ptp = reinterpret_cast<void *>(0x1);
  gint32 fd = -7;
  gint32 size = -7;
  gint32 call(gint32 number, gint32 filesize) {
    return get_mmap_of_new_file(&ptp, &fd, &size, number, filesize);
  }
};

/* Fakes for the system-call table. */
int lseek_calls, lseek_fail_at;
off_t lseek_failing_with_enomem(int fd, off_t offset, int whence) {
  if (++lseek_calls == lseek_fail_at) {
    errno = ENOMEM;
    return -1;
  }
  return lseek(fd, offset, whence);
}
int open_out_of_memory(const char *, int, mode_t) {
  errno = ENOMEM;
  return -1;
}
/* The nth allocation fails (the reservation's is the first for a new
 * number, the temporary file's the second). */
int fallocate_calls, fallocate_fail_at, fallocate_result, fallocate_errno;
int fallocate_failing(int fd, off_t offset, off_t length) {
  if (++fallocate_calls != fallocate_fail_at)
    return posix_fallocate(fd, offset, length);
  errno = fallocate_errno; /* what errno happens to hold: must not decide */
  return fallocate_result;
}
void fail_allocation(int at, int result, int errno_then) {
  fallocate_calls = 0, fallocate_fail_at = at;
  fallocate_result = result, fallocate_errno = errno_then;
}
int renameat2_refused(int, const char *, int, const char *, unsigned int) {
  errno = EIO;
  return -1;
}
int mmap_fd;
void *mmap_out_of_memory(void *, size_t, int, int, int fd, off_t) {
  mmap_fd = fd;
  errno = ENOMEM;
  return MAP_FAILED;
}

TEST_F(NewFileTest, RecordingWrittenThroughTheMapIsCopiedAndMappedBack) {
  mode_t old_umask = umask(0); /* the modes must come from the library alone */
  const gint32 length = 5000;
  int before = open_descriptors();
  Out out;
  ASSERT_EQ(out.call(7, length), 0);
  umask(old_umask);
  EXPECT_EQ(out.size, length);
  ASSERT_NE(out.ptp, MAP_FAILED);
  ASSERT_GE(out.fd, 0);
  EXPECT_EQ(mapping_perms(out.ptp), "-w-s");
  EXPECT_EQ(read_file(recording(7)), std::string(length, '\0'));
  EXPECT_EQ(file_mode(recording(7)), 0600);
  EXPECT_EQ(file_mode(temp(7)), 0600);
  EXPECT_EQ(file_size(temp(7)), length);
  struct stat st;
  ASSERT_EQ(fstat(out.fd, &st), 0);
  EXPECT_GE(st.st_blocks * 512, length) << "the temporary file's blocks are not allocated";
  ASSERT_EQ(stat(recording(7).c_str(), &st), 0);
  EXPECT_GE(st.st_blocks * 512, length) << "the reservation's blocks are not allocated";

  std::string data(length, '\0');
  for (gint32 i = 0; i < length; i++)
    data[i] = static_cast<char>('a' + i % 23);
  memcpy(out.ptp, data.data(), length);
  ASSERT_EQ(recorded_tour_file_copy(7, out.fd), 0);
  EXPECT_EQ(munmap(out.ptp, out.size), 0);
  EXPECT_EQ(close(out.fd), 0);
  EXPECT_EQ(remove_recorded_temp_file(7), 0);
  EXPECT_FALSE(tour_test::file_exists(temp(7)));

  Out back;
  ASSERT_EQ(get_mmap_of_existing_file(&back.ptp, &back.fd, &back.size, 7), 0);
  EXPECT_EQ(back.size, length);
  EXPECT_EQ(mapping_perms(back.ptp), "r--s");
  EXPECT_EQ(std::string(static_cast<const char *>(back.ptp), length), data);
  EXPECT_EQ(munmap(back.ptp, back.size), 0);
  EXPECT_EQ(close(back.fd), 0);
  EXPECT_EQ(open_descriptors(), before);
  EXPECT_TRUE(staging_files().empty());
  EXPECT_TRUE(log_lines().empty());
}

/* For a number without a recording: until the reservation of zeros is
 * renamed in, nothing is stored for the caller, no temporary file is made,
 * nothing is left at the recording's name and the staging file is removed.
 * A failed flush of the directory comes after the rename, with the
 * reservation in place. */
TEST_F(NewFileTest, ReservationFailuresForANewNumberLeaveNothing) {
  struct Case {
    const char *what;
    std::function<void()> arrange;
    gint32 filesize;
    const char *message; /* nullptr: nothing is logged */
    gint32 result;
    bool reserved; /* the zeros stand at the name afterwards */
  } cases[] = {
      {"filesize 0 cannot be reserved", [] {}, 0, "Failed seeking in file", -100, false},
      {"out of memory at the create", [&] { inject().open = open_out_of_memory; }, 10,
       "Out of memory", -40, false},
      {"out of memory at the allocation",
       [&] {
         fail_allocation(1, ENOMEM, 0);
         inject().posix_fallocate = fallocate_failing;
       },
       10, "Failed writing in file", -40, false},
      {"no room for the blocks",
       [&] {
         fail_allocation(1, ENOSPC, 0);
         inject().posix_fallocate = fallocate_failing;
       },
       10, "Failed writing in file", -100, false},
      {"the zeros cannot be flushed",
       [&] {
         fail_fsync_at(1); /* the zeros' */
         inject().fsync = fsync_failing;
       },
       10, "Failed to sync etc file: 5", -100, false},
      {"rename refused", [&] { inject().renameat2 = renameat2_refused; }, 10,
       "Failed to rename etc file: 5", -100, false},
      {"the directory cannot be flushed after the rename",
       [&] {
         fail_fsync_at(2); /* the directory's */
         inject().fsync = fsync_failing;
       },
       10, "Failed to sync etc file: 5", -100, true},
      {"missing directory (last: the others need it)",
       [&] { std::filesystem::remove_all(box.etc_dir()); }, 10, nullptr, -100, false},
  };
  gint32 number = 0;
  for (auto &c : cases) {
    SCOPED_TRACE(c.what);
    number++;
    tour_test::clear_log();
    int before = open_descriptors();
    c.arrange();
    Out out;
    EXPECT_EQ(out.call(number, c.filesize), c.result);
    inject() = tour::file_io::real_syscalls();
    EXPECT_EQ(out.ptp, reinterpret_cast<void *>(0x1));
    EXPECT_EQ(out.fd, -7);
    EXPECT_EQ(out.size, -7);
    EXPECT_FALSE(tour_test::file_exists(temp(number)));
    EXPECT_EQ(open_descriptors(), before);
    EXPECT_EQ(file_size(recording(number)), c.reserved ? c.filesize : -1);
    EXPECT_TRUE(staging_files().empty());
    if (c.message)
      EXPECT_EQ(log_count(LOG_ERR, c.message), 1);
    else
      EXPECT_TRUE(log_lines().empty());
  }
}

/* A stored recording is not touched: the same file, the same bytes, the same
 * length, until the copy replaces it. What a reservation would refuse is
 * refused all the same, before the temporary file is made. */
TEST_F(NewFileTest, AStoredRecordingIsLeftInPlace) {
  const std::string earlier = "an earlier recording";
  write_file(recording(1), earlier);
  chmod(recording(1).c_str(), 0640);
  struct stat before, after;
  ASSERT_EQ(lstat(recording(1).c_str(), &before), 0);
  Out out;
  ASSERT_EQ(out.call(1, 4096), 0);
  ASSERT_EQ(lstat(recording(1).c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(read_file(recording(1)), earlier);
  EXPECT_EQ(file_mode(recording(1)), 0640);
  EXPECT_TRUE(recorded_tour_file_exists(1));
  EXPECT_EQ(file_size(temp(1)), 4096);
  memset(out.ptp, 'n', 4096);
  ASSERT_EQ(recorded_tour_file_copy(1, out.fd), 0);
  EXPECT_EQ(read_file(recording(1)), std::string(4096, 'n'));
  EXPECT_EQ(file_mode(recording(1)), 0640);
  munmap(out.ptp, out.size);
  close(out.fd);

  struct Case {
    const char *what;
    std::function<int(const std::function<int()> &fn, std::string *why)> run;
    const char *message; /* nullptr: nothing is logged */
  } cases[] = {
      {"filesize 0", [](const std::function<int()> &fn, std::string *) { return fn(); },
       "Failed seeking in file"},
      {"a read-only recording directory",
       [&](const std::function<int()> &fn, std::string *why) {
         return tour_test::run_in_mount_namespace(
             [&] { return tour_test::make_read_only(box.etc_dir()) == 0 ? fn() : 90; }, why);
       },
       nullptr},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.what);
    write_file(recording(2), earlier);
    const gint32 filesize = c.message ? 0 : 64;
    std::string why;
    int status = c.run(
        [&] {
          tour_test::clear_log();
          Out refused;
          if (refused.call(2, filesize) != -100)
            return 1;
          if (refused.fd != -7 || refused.size != -7 || tour_test::file_exists(temp(2)))
            return 2;
          if (c.message ? log_count(LOG_ERR, c.message) != 1 : !log_lines().empty())
            return 3;
          return read_file(recording(2)) == earlier ? 0 : 4;
        },
        &why);
    if (status == -1) {
      printf("skipped: %s: %s\n", c.what, why.c_str());
      continue;
    }
    EXPECT_EQ(status, 0);
  }
}

/* A recording stored by another writer between the look at the name and the
 * rename of the zeros is kept; where the filesystem has no rename that
 * refuses to replace, the zeros are renamed in the plain way. */
int renameat2_loses_the_race(int from_dir, const char *from, int to_dir, const char *to,
                             unsigned int flags) {
  write_file(to, "stored meanwhile");
  return renameat2(from_dir, from, to_dir, to, flags);
}
int renameat2_unsupported(int, const char *, int, const char *, unsigned int) {
  errno = EINVAL;
  return -1;
}

TEST_F(NewFileTest, ReservationNeverReplacesARecordingThatArrivedMeanwhile) {
  struct Case {
    const char *what;
    int (*renameat2)(int, const char *, int, const char *, unsigned int);
    std::string left;
  } cases[] = {
      {"another writer stored one", renameat2_loses_the_race, "stored meanwhile"},
      {"no rename that refuses", renameat2_unsupported, std::string(10, '\0')},
  };
  gint32 number = 60;
  for (auto &c : cases) {
    SCOPED_TRACE(c.what);
    number++;
    inject().renameat2 = c.renameat2;
    Out out;
    ASSERT_EQ(out.call(number, 10), 0);
    inject() = tour::file_io::real_syscalls();
    EXPECT_EQ(read_file(recording(number)), c.left);
    EXPECT_EQ(file_size(temp(number)), 10);
    EXPECT_TRUE(staging_files().empty());
    EXPECT_TRUE(log_lines().empty());
    munmap(out.ptp, out.size);
    close(out.fd);
  }
}

/* Each of these fails after the temporary file was opened: the caller's fd
 * must not keep the number of the descriptor closed on the way out, and both
 * files stay on disk. */
TEST_F(NewFileTest, TemporaryFileFailuresCloseAndForgetTheDescriptor) {
  const gint32 length = 3000;
  struct Case {
    const char *what;
    std::function<void(gint32 number)> arrange;
    const char *message;
    gint32 result;
    off_t temp_size;  /* the temporary file left behind; -1: not created */
    bool size_stored; /* the length was stored before the failure */
  } cases[] = {
      {"a directory stands at the name",
       [&](gint32 n) { ASSERT_EQ(mkdir(temp(n).c_str(), 0700), 0); },
       "Failed opening file", -100, -1, false},
      {"out of memory at the seek",
       [&](gint32) {
         lseek_calls = 0, lseek_fail_at = 1; /* the reservation has no seek */
         inject().lseek = lseek_failing_with_enomem;
       },
       "Failed seeking in file", -40, 0, false},
      {"allocation out of memory, errno unrelated",
       [&](gint32) {
         fail_allocation(2, ENOMEM, EBADF);
         inject().posix_fallocate = fallocate_failing;
       },
       "Failed writing in file", -40, length, false},
      {"allocation out of room, errno says ENOMEM",
       [&](gint32) {
         fail_allocation(2, ENOSPC, ENOMEM);
         inject().posix_fallocate = fallocate_failing;
       },
       "Failed writing in file", -100, length, false},
      {"map refused", [&](gint32) { inject().mmap = mmap_out_of_memory; },
       "Failed to mmap file, 12, fd: %d", -100, length, true},
  };
  gint32 number = 20;
  for (auto &c : cases) {
    SCOPED_TRACE(c.what);
    number++;
    tour_test::clear_log();
    int before = open_descriptors();
    mmap_fd = -1;
    c.arrange(number);
    Out out;
    EXPECT_EQ(out.call(number, length), c.result);
    inject() = tour::file_io::real_syscalls();
    EXPECT_EQ(out.fd, -1);
    EXPECT_EQ(open_descriptors(), before);
    EXPECT_EQ(out.size, c.size_stored ? length : -7);
    EXPECT_EQ(out.ptp, c.size_stored ? MAP_FAILED : reinterpret_cast<void *>(0x1));
    std::string message = c.message;
    if (mmap_fd >= 0) {
      g_autofree char *with_fd = g_strdup_printf(c.message, mmap_fd);
      message = with_fd;
    }
    EXPECT_EQ(log_count(LOG_ERR, message), 1) << message;
    EXPECT_EQ(file_size(recording(number)), length);
    if (c.temp_size >= 0) {
      EXPECT_EQ(file_size(temp(number)), c.temp_size) << "the temporary file was removed";
    }
  }
}

/* Whatever someone planted at the temporary file's name is replaced by a new
 * file of the caller's own; what it pointed to is left as it was. */
TEST_F(NewFileTest, PlantedLinksAtTheTemporaryNameAreNeverFollowed) {
  const std::string victim = box.root() + "/victim";
  const std::string nowhere = box.root() + "/nowhere";
  struct Case {
    const char *what;
    std::function<int(const std::string &at)> plant;
  } cases[] = {
      {"symbolic link to a file", [&](const std::string &at) { return symlink(victim.c_str(), at.c_str()); }},
      {"hard link to a file", [&](const std::string &at) { return link(victim.c_str(), at.c_str()); }},
      {"dangling symbolic link", [&](const std::string &at) { return symlink(nowhere.c_str(), at.c_str()); }},
  };
  gint32 number = 30;
  for (auto &c : cases) {
    SCOPED_TRACE(c.what);
    number++;
    write_file(victim, "someone else's data");
    ASSERT_EQ(c.plant(temp(number)), 0);
    Out out;
    ASSERT_EQ(out.call(number, 100), 0);
    EXPECT_EQ(read_file(victim), "someone else's data");
    EXPECT_FALSE(tour_test::file_exists(nowhere));
    struct stat st;
    ASSERT_EQ(lstat(temp(number).c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_nlink, 1u);
    EXPECT_EQ(st.st_size, 100);
    struct stat through_fd;
    ASSERT_EQ(fstat(out.fd, &through_fd), 0);
    EXPECT_EQ(through_fd.st_ino, st.st_ino) << "the descriptor is not the file at the name";
    munmap(out.ptp, out.size);
    close(out.fd);
  }
}

/* A reservation beyond what the process may write fails at the allocation
 * of the recording file's replacement, which is removed again. */
TEST_F(NewFileTest, RecordingFileWriteFailureIsReported) {
  int status = tour_test::run_in_child([&] {
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {1000, 1000};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
      return 10;
    Out out;
    if (out.call(2, 4096) != -100)
      return 11;
    if (log_count(LOG_ERR, "Failed writing in file") != 1)
      return 12;
    if (out.fd != -7 || tour_test::file_exists(temp(2)))
      return 13;
    if (tour_test::file_exists(recording(2)) || !staging_files().empty())
      return 14;
    return 0;
  });
  EXPECT_EQ(status, 0);
}

/* A full temporary directory must fail the call; it must not leave a map whose
 * first write kills the process with SIGBUS. */
TEST_F(NewFileTest, FullTemporaryFilesystemFailsInsteadOfRaisingSigbus) {
  const long room = 256 * 1024;
  std::string why;
  int status = tour_test::run_in_mount_namespace(
      [&] {
        if (tour_test::mount_tmpfs(box.tmp_dir(), room) != 0)
          return 20;
        Out big;
        if (big.call(5, 1024 * 1024) != -100)
          return 21;
        if (log_count(LOG_ERR, "Failed writing in file") != 1 || big.fd != -1)
          return 22;
        Out fits;
        if (fits.call(6, room / 2) != 0)
          return 23;
        memset(fits.ptp, 'x', fits.size); /* every page, no SIGBUS */
        if (recorded_tour_file_copy(6, fits.fd) != 0)
          return 24;
        if (read_file(recording(6)) != std::string(room / 2, 'x'))
          return 25;
        return 0;
      },
      &why);
  if (status == -1)
    GTEST_SKIP() << why;
  EXPECT_EQ(status, 0) << "128 + 7 is SIGBUS";
}

/* A player that maps the reservation of a new number reads zeros from every
 * page, also when the recording directory is a tmpfs with less room than the
 * reservation needs: the call fails instead, and leaves nothing at the name. */
TEST_F(NewFileTest, FullRecordingFilesystemFailsInsteadOfRaisingSigbusInAPlayer) {
  std::string why;
  int status = tour_test::run_in_mount_namespace(
      [&] {
        if (tour_test::mount_tmpfs(box.etc_dir(), 2 * 1024 * 1024) != 0)
          return 20;
        write_file(recording(1), filled(400 * 1024, 1)); /* about 1.6 MiB left */
        struct Case {
          gint32 number, filesize, result;
        } cases[] = {{5, 3000 * 1024, -100}, {6, 1024 * 1024, 0}};
        for (const Case &c : cases) {
          tour_test::clear_log();
          Out out;
          gint32 result = out.call(c.number, c.filesize);
          if (result == 0) {
            munmap(out.ptp, out.size);
            close(out.fd);
            int played = run_bounded(10, [&] {
              Out player;
              if (get_mmap_of_existing_file(&player.ptp, &player.fd, &player.size, c.number) != 0)
                return 1;
              const volatile char *bytes = static_cast<const char *>(player.ptp);
              for (gint32 i = 0; i < player.size; i += 4096)
                if (bytes[i] != 0)
                  return 2;
              return 0;
            });
            if (played != 0) {
              fprintf(stderr, "player of %d bytes: %d (128 + 7 is SIGBUS)\n", c.filesize, played);
              return 21;
            }
          }
          if (result != c.result) {
            fprintf(stderr, "%d bytes gave %d\n", c.filesize, result);
            return 22;
          }
          if (result != 0 && (tour_test::file_exists(recording(c.number)) ||
                              log_count(LOG_ERR, "Failed writing in file") != 1 ||
                              !staging_files().empty()))
            return 23;
        }
        return 0;
      },
      &why);
  if (status == -1)
    GTEST_SKIP() << why;
  EXPECT_EQ(status, 0);
}

/* Where the filesystem cannot allocate blocks without writing them (the C
 * library says EOPNOTSUPP), the zeros of both files are written out. */
int fallocate_unsupported(int, off_t, off_t) { return EOPNOTSUPP; }

TEST_F(NewFileTest, WithoutBlockAllocationTheZerosAreWrittenOut) {
  const gint32 length = 200 * 1000; /* not a multiple of any block */
  inject().posix_fallocate = fallocate_unsupported;
  Out out;
  ASSERT_EQ(out.call(3, length), 0);
  inject() = tour::file_io::real_syscalls();
  for (const std::string &file : {recording(3), temp(3)}) {
    SCOPED_TRACE(file);
    struct stat st;
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, length);
    EXPECT_GE(st.st_blocks * 512, length) << "holes are left";
    EXPECT_EQ(read_file(file), std::string(length, '\0'));
  }
  munmap(out.ptp, out.size);
  close(out.fd);
  EXPECT_TRUE(log_lines().empty());
}

/* In the sandbox, so that a missing check could not reach the real paths. */
using RecordingFilesDeathTest = RecordingFilesTest;

TEST_F(RecordingFilesDeathTest, ArgumentChecksNameTheModuleAndExpression) {
  void *ptp = nullptr;
  gint32 fd = -1, size = 0;
  EXPECT_DEATH(get_mmap_of_new_file(nullptr, &fd, &size, 1, 10),
               "tour_file_io.*get_mmap_of_new_file.*ptp != NULL");
  EXPECT_DEATH(get_mmap_of_new_file(&ptp, nullptr, &size, 1, 10),
               "tour_file_io.*get_mmap_of_new_file.*fd != NULL");
  EXPECT_DEATH(get_mmap_of_new_file(&ptp, &fd, &size, 1, -1),
               "tour_file_io.*get_mmap_of_new_file.*filesize >= 0");
  EXPECT_DEATH(get_mmap_of_existing_file(nullptr, &fd, &size, 1),
               "tour_file_io.*get_mmap_of_existing_file.*ptp != NULL");
  EXPECT_DEATH(get_mmap_of_existing_file(&ptp, nullptr, &size, 1),
               "tour_file_io.*get_mmap_of_existing_file.*fd != NULL");
}

} // namespace
} // namespace recording_test
