// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

// The power-cut test's replay: rebuilds every crash state of a write log
// (crash_states.h), mounts each (ext4 replays its journal, as at the next
// boot), runs the probe on it, judges it against what the workload saw
// (verdict.h) and prints a table per operation. Runs inside the test's guest,
// as root (it attaches a loop device and mounts).
//
//   powercut_replay --log DEV --device-bytes N --versions FILE --image FILE
//                   --mount DIR [--start-mark NAME] [--seed S] [--subsets K]
//                   [--fstype ext4] -- PROBE ARGS...
//
// Marks "opN" tell that operation N had returned; the probe's output is
// compared with version N of the versions file. Exit status: 0 when no
// acknowledged operation was lost or torn, no operation under way tore a
// file and every state mounted; 1 otherwise; 2 for a wrong command line or a
// log that cannot be read.
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/loop.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "crash_states.h"
#include "verdict.h"
#include "write_log.h"

namespace {

using namespace powercut;

struct Options {
  std::string log, versions, image, mount_dir, fstype = "ext4";
  std::uint64_t device_bytes = 0;
  WalkOptions walk;
  // Element 0 is the program's path, passed to execv, which does not search PATH.
  std::vector<std::string> probe;
};

[[noreturn]] void usage(const std::string &why) {
  std::fprintf(stderr, "powercut_replay: %s\n", why.c_str());
  std::exit(2);
}

Options parse(int argc, char **argv) {
  Options o;
  // Unless --start-mark says otherwise, no state is given for cuts before the mark "ready".
  o.walk.start_mark = "ready";
  for (int i = 1; i < argc; i++) {
    std::string a = argv[i];
    if (a == "--") {
      // Everything after "--" belongs to the probe as it stands, even words that look like options
      // of this program.
      for (i++; i < argc; i++) o.probe.push_back(argv[i]);
      break;
    }
    // Each option before "--" takes a value, so one that comes last on the line is refused here,
    // before argv is read past its end.
    if (i + 1 >= argc) usage(a + " needs a value");
    std::string v = argv[++i];
    if (a == "--log") o.log = v;
    else if (a == "--versions") o.versions = v;
    else if (a == "--image") o.image = v;
    else if (a == "--mount") o.mount_dir = v;
    else if (a == "--fstype") o.fstype = v;
    else if (a == "--start-mark") o.walk.start_mark = v;
    else if (a == "--device-bytes") o.device_bytes = std::stoull(v);
    else if (a == "--seed") o.walk.seed = std::stoull(v);
    else if (a == "--subsets") o.walk.subsets = std::stoull(v);
    else usage("unknown option " + a);
  }
  // A device size of 0 counts as not given, since 0 is the field's initial value.
  if (o.log.empty() || o.versions.empty() || o.image.empty() || o.mount_dir.empty() ||
      o.device_bytes == 0 || o.probe.empty())
    usage("--log, --versions, --image, --mount, --device-bytes and a probe command are needed");
  return o;
}

// To be called right after the call that failed, because a later library call may change errno.
std::string errno_text(const std::string &what) { return what + ": " + std::strerror(errno); }

// One loop device over the image file, attached for each state and detached
// after it, so that nothing of one state stays cached for the next.
class LoopMount {
 public:
  LoopMount(const Options &o) : o_(o) {
    int control = open("/dev/loop-control", O_RDWR | O_CLOEXEC);
    if (control < 0) throw std::runtime_error(errno_text("/dev/loop-control"));
    // This only names a free device. The image is attached to it in mount(), and the descriptor
    // opened below is kept for all states.
    int number = ioctl(control, LOOP_CTL_GET_FREE);
    close(control);
    if (number < 0) throw std::runtime_error(errno_text("no free loop device"));
    device_ = "/dev/loop" + std::to_string(number);
    loop_fd_ = open(device_.c_str(), O_RDWR | O_CLOEXEC);
    if (loop_fd_ < 0) throw std::runtime_error(errno_text(device_));
  }
  // Only the descriptor is closed here. Whoever got "" from mount() must call unmount() before the
  // object goes away; a failed mount has already detached the device.
  ~LoopMount() { close(loop_fd_); }
  LoopMount(const LoopMount &) = delete;
  LoopMount &operator=(const LoopMount &) = delete;

  void write_image(const std::vector<std::uint8_t> &image) {
    // Truncating first means nothing of the previous state's image remains. The file is rewritten
    // while no loop device is attached to it, so this comes before mount().
    int fd = open(o_.image.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error(errno_text(o_.image));
    std::size_t done = 0;
    while (done < image.size()) {
      // A write may take fewer bytes than asked for, so the loop goes on at the offset reached so
      // far.
      ssize_t n = pwrite(fd, image.data() + done, image.size() - done, static_cast<off_t>(done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) throw std::runtime_error(errno_text("writing " + o_.image));
      done += static_cast<std::size_t>(n);
    }
    close(fd);
  }

  // "" once mounted, else why not.
  std::string mount() {
    int fd = open(o_.image.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error(errno_text(o_.image));
    int rc = ioctl(loop_fd_, LOOP_SET_FD, fd);
    // The attached loop device holds its own reference to the file, so this descriptor is not
    // needed any longer.
    close(fd);
    if (rc != 0) throw std::runtime_error(errno_text("attaching " + device_));
    // A file system that does not mount is a result about the state and is returned as text.
    // Trouble with the image file or the loop device throws instead, which ends the run.
    if (::mount(device_.c_str(), o_.mount_dir.c_str(), o_.fstype.c_str(), 0, nullptr) != 0) {
      // The text is taken before detach(), whose own calls may overwrite errno.
      std::string why = std::strerror(errno);
      detach();
      return why;
    }
    return "";
  }

  void unmount() {
    if (umount2(o_.mount_dir.c_str(), 0) != 0) throw std::runtime_error(errno_text("unmounting"));
    detach();
  }

 private:
  void detach() {
    // Drops the device's cached blocks, so that the next image is not read through those of this
    // one.
    ioctl(loop_fd_, BLKFLSBUF, 0);
    // The device may stay busy for a moment after unmounting. EBUSY is retried every 10 ms, for
    // about a second in all; another error throws at once.
    for (int tries = 0; ioctl(loop_fd_, LOOP_CLR_FD, 0) != 0; tries++) {
      if (errno != EBUSY || tries > 100) throw std::runtime_error(errno_text("detaching " + device_));
      usleep(10000);
    }
  }

  // A reference, so the options must outlive this object.
  const Options &o_;
  std::string device_;
  int loop_fd_ = -1;
};

// Runs the probe; its standard output, or throws.
std::string run_probe(const std::vector<std::string> &argv) {
  int out[2];
  // Both pipe ends close by themselves on exec. The copy that dup2 puts on descriptor 1 does not,
  // and it is the one the probe writes to.
  if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error(errno_text("pipe"));
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error(errno_text("fork"));
  if (pid == 0) {
    dup2(out[1], 1);
    std::vector<char *> args;
    for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    // Reached only if execv failed. _exit leaves alone the stdio buffers copied from the parent,
    // which would otherwise be printed twice.
    _exit(127);
  }
  // The parent's write end has to go, or read() below would never see the end of the output.
  close(out[1]);
  std::string text;
  char buffer[4096];
  // The output is drained before waitpid: a probe that filled the pipe would block, and waiting
  // for it first would never end.
  for (;;) {
    ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  close(out[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // The message carries the raw wait status, not the exit code: exit code 127 shows as 127 * 256 =
  // 32512.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error("the probe failed (status " + std::to_string(status) + ")");
  return text;
}

// The number of the last acknowledged operation: the highest N of the marks "opN".
std::size_t acknowledged(const std::vector<std::string> &marks) {
  std::size_t acked = 0;
  // Other marks, such as "ready", are passed over, so {"ready", "op1", "op2"} gives 2. Without any
  // "opN" mark the result is 0.
  for (const std::string &m : marks)
    if (m.size() > 2 && m.compare(0, 2, "op") == 0) acked = std::max<std::size_t>(acked, std::stoul(m.substr(2)));
  return acked;
}

// The counts for one operation over all states. For acknowledged ones checked = found + lost +
// torn; states where the operation was under way are counted apart.
struct Row {
  std::size_t checked = 0, found = 0, lost = 0, torn = 0, torn_under_way = 0, under_way = 0;
};

const char *outcome_name(Outcome o) {
  return o == Outcome::kLost ? "LOST" : o == Outcome::kTorn ? "TORN" : "found";
}

}  // namespace

int main(int argc, char **argv) {
  Options o = parse(argc, argv);
  auto started = std::chrono::steady_clock::now();
  WriteLog log;
  std::vector<Version> versions;
  try {
    log = read_write_log(o.log);
    versions = read_versions(o.versions);
  } catch (const std::exception &e) {
    std::fprintf(stderr, "powercut_replay: %s\n", e.what());
    return 2;
  }
  std::size_t marks = 0, flushes = 0, fuas = 0, writes = 0;
  // The kinds overlap: an FUA write with data counts both as FUA and as a write, so the numbers
  // need not add up to the entries.
  for (const LogEntry &e : log.entries) {
    marks += e.is_mark();
    flushes += e.is_flush();
    fuas += e.is_fua();
    writes += e.has_data();
  }
  // Version 0 is what was seen before the first operation, so there is one operation fewer than
  // versions.
  std::printf("powercut: log of %zu entries (%zu writes, %zu flushes, %zu FUA, %zu marks), "
              "sector size %u; %zu operations; seed %llu, %zu subsets per cut\n",
              log.entries.size(), writes, flushes, fuas, marks, log.sector_size, versions.size() - 1,
              static_cast<unsigned long long>(o.walk.seed), o.walk.subsets);
  std::fflush(stdout);

  // Indexed by operation number; row 0 stays unused, as operations count from 1.
  std::vector<Row> rows(versions.size());
  std::size_t failed_states = 0, unmountable = 0, printed = 0;
  constexpr std::size_t kPrintLimit = 40;
  // Groups equal failures by operation, outcome, part and value read, so that one fault seen in
  // many states becomes one line with a count.
  std::map<std::tuple<std::size_t, std::string, std::string, std::string>, std::size_t> kinds;
  std::size_t states = 0;
  try {
    LoopMount target(o);
    states = walk_crash_states(log, o.device_bytes, o.walk, [&](const CrashState &state,
                                                                 const std::vector<std::uint8_t> &image) {
      target.write_image(image);
      std::size_t acked = acknowledged(state.marks);
      std::string why = target.mount();
      bool failed = false;
      std::string report;
      if (!why.empty()) {
        unmountable++;
        failed = true;
        report = " the file system does not mount: " + why;
      } else {
        std::string text;
        // A failing probe ends the whole run, but the image is unmounted and detached first so
        // that the loop device is not left in use.
        try {
          text = run_probe(o.probe);
        } catch (...) {
          target.unmount();
          throw;
        }
        target.unmount();
        for (const OpVerdict &v : judge(versions, acked, parse_parts(text))) {
          Row &row = rows[v.op];
          // An operation that had not returned may show its old or its new values, so only a torn
          // outcome counts against it. An acknowledged one has to be found.
          if (v.in_flight) {
            row.under_way++;
            if (v.outcome != Outcome::kTorn) continue;
            row.torn_under_way++;
          } else {
            row.checked++;
            (v.outcome == Outcome::kFound ? row.found : v.outcome == Outcome::kLost ? row.lost : row.torn)++;
            if (v.outcome == Outcome::kFound) continue;
          }
          failed = true;
          std::string what = std::string(outcome_name(v.outcome)) + (v.in_flight ? " while under way" : "");
          kinds[{v.op, what, v.part, v.seen}]++;
          report += " op " + std::to_string(v.op) + " (" + versions[v.op].label + ") " + what + ": " +
                    v.part + " " + v.detail + ";";
        }
      }
      if (failed) {
        // A state counts once here however many operations fail in it, while the rows above count
        // each operation.
        failed_states++;
        // printed goes on counting past the limit, so the rest can be reported after the walk: 45
        // failed states give 40 lines and "5 more".
        if (printed++ < kPrintLimit)
          std::printf("powercut: FAIL state %zu (%s; operations 1 to %zu acknowledged):%s\n", state.number,
                      state.describe(log).c_str(), acked, report.c_str());
      }
      if (state.number % 50 == 0) {
        std::printf("powercut: %zu states checked, %zu failed\n", state.number, failed_states);
        std::fflush(stdout);
      }
    });
  } catch (const std::exception &e) {
    std::fprintf(stderr, "powercut_replay: %s\n", e.what());
    return 2;
  }
  if (printed > kPrintLimit) std::printf("powercut: ... and %zu more failed states\n", printed - kPrintLimit);

  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf("\npowercut: table (a state counts for every operation acknowledged before its cut)\n");
  std::printf("powercut: | operation | states checked | found | lost | torn | states under way | torn under way |\n");
  std::printf("powercut: |---|---|---|---|---|---|---|\n");
  for (std::size_t op = 1; op < versions.size(); op++) {
    const Row &r = rows[op];
    std::printf("powercut: | %zu %s | %zu | %zu | %zu | %zu | %zu | %zu |\n", op, versions[op].label.c_str(),
                r.checked, r.found, r.lost, r.torn, r.under_way, r.torn_under_way);
  }
  if (!kinds.empty()) {
    std::printf("\npowercut: what failed, by operation and what was read:\n");
    // The expected text comes from the operation's own version, also for one torn while under way.
    // It is empty if that version does not list the part.
    for (const auto &[key, count] : kinds) {
      const auto &[op, what, part, seen] = key;
      std::printf("powercut:   op %zu (%s) %s in %zu states: %s read \"%s\", expected \"%s\"\n", op,
                  versions[op].label.c_str(), what.c_str(), count, part.c_str(), seen.c_str(),
                  versions[op].parts.count(part) ? versions[op].parts.at(part).c_str() : "");
    }
  }
  std::printf("\npowercut: %zu states checked in %.0f s, %zu failed, %zu did not mount\n", states, seconds,
              failed_states, unmountable);
  // A walk without states fails too: if the start mark never occurs in the log, nothing was
  // checked. States that did not mount are already among the failed ones.
  return failed_states == 0 && states > 0 ? 0 : 1;
}
