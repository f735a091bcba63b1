/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* Shared support of the catalogue tests: a sandboxed catalogue written and
 * read back directly, a sentinel record that shows which fields a read
 * touched, and a counter of whole-file rewrites. */
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "harness/log_capture.h"
#include "harness/sandbox.h"
#include "recordedtour/catalogue.h"

namespace tour_test {

/* The five keys of a slot, in the order of a generated catalogue. */
extern const char *const kSlotKeys[];

/* The text of one slot group as a generated catalogue lays it out. */
std::string slot_group(int slot, const std::string &name,
                       const std::string &status, const std::string &id,
                       const std::string &camera, const std::string &loopdelay);
/* A slot in use: every value set. */
std::string tour_group(int slot, int id, const std::string &name = "Morning",
                       int camera = 1);
/* A free slot: every value empty. */
std::string free_group(int slot);

/* A record whose every field differs from anything the tests store. */
RecordedTourInfo sentinel_info();
bool same_info(const RecordedTourInfo &a, const RecordedTourInfo &b);
std::string describe(const RecordedTourInfo &info);

/* The takeover bound of the catalogue tests, far below the shipped one. */
constexpr gint64 kTestTakeoverMs = 100;

class CatalogueTest : public SandboxTest {
protected:
  void SetUp() override;
  void TearDown() override;

  /* A fresh ten-slot catalogue, made by the library. */
  void generate();
  std::string catalogue() const { return read_file(box.catalogue_path()); }
  void put(const std::string &text) const { write_file(box.catalogue_path(), text); }
  /* The raw stored value, read with GLib; nullopt when group or key is missing. */
  std::optional<std::string> stored(int slot, const char *key) const;
};

/* The catalogue lock's file of the sandbox, beside its catalogue. */
std::string lock_file(const Sandbox &box);
/* The warnings of a takeover of the semaphore named sem_name. */
int takeover_warnings(const std::string &sem_name);
/* The value of the named semaphore, or -1 when it cannot be opened. */
int semaphore_value(const std::string &name);
/* set_param of a slot's camera. */
gint32 set_camera(gint32 slot, gint32 camera);

/* The descriptors of this process open on path. */
std::vector<int> fds_open_on(const std::string &path);

/* Counts the times the catalogue file was replaced as a whole (a temporary
 * file renamed onto it) since construction. */
class RewriteCounter {
public:
  explicit RewriteCounter(const std::string &dir);
  ~RewriteCounter();
  int count();

private:
  int fd_ = -1;
  int seen_ = 0;
};

/* Runs fn in a child process whose catalogue directory cannot be written: a
 * read-only bind mount in a private mount namespace as root (root writes
 * into a mode 0555 directory regardless), mode 0555 otherwise. Returns fn's
 * result, or -1 with the reason in *why. */
int run_with_unwritable_dir(const Sandbox &box, const std::function<int()> &fn,
                            std::string *why);

/* For a child's result: nonzero when a check of this test failed in it. */
int child_result();

} // namespace tour_test
