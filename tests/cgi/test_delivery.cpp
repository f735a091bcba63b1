// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

/* Delivery over real sockets: a socketpair and a TCP connection on the
 * loopback address, read by the standard HTTP client of another language. */
#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <syslog.h>
#include <unistd.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "harness/log_capture.h"
#include "recordedtour/cgi.h"
#include "write_injection.h"

namespace {

using cgi_test::watch_writes;
using cgi_test::watched_writes;
using tour_test::LogLine;

// Checks what tour_cgi_http_send_response does to the bytes, the descriptor and the log. A case
// makes a connected socket, starts watch_writes on it where single write calls matter, sends, and
// then compares the watched calls, the bytes the peer reads and the captured log lines. After a
// complete delivery the descriptor must be closed; after one cut short it must still be open, so
// the cases ask for its state right after the call, before a new descriptor can take the same
// number. The log and the write watch are shared by the whole process, and the Delivery fixture
// resets them around each case.
bool is_open(int fd) { return fcntl(fd, F_GETFD) != -1 || errno != EBADF; }
bool is_non_blocking(int fd) { return (fcntl(fd, F_GETFL) & O_NONBLOCK) != 0; }

struct SocketPair {
  int ours = -1, peer = -1;
  SocketPair() {
    int sv[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0) << strerror(errno);
    ours = sv[0];
    peer = sv[1];
  }
  // A complete delivery has already closed ours, so it is closed here only if it is still open. A
  // case that closes peer itself must set it to -1, or this would close that number a second time.
  ~SocketPair() {
    if (ours >= 0 && is_open(ours))
      close(ours);
    if (peer >= 0)
      close(peer);
  }
};

/* Everything the peer receives until end of file, or until nothing more
 * comes within a fifth of a second on a descriptor left open. */
std::string read_all(int fd) {
  std::string got;
  char chunk[65536];
  for (;;) {
    pollfd p = {fd, POLLIN, 0};
    if (poll(&p, 1, 200) <= 0)
      break;
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n <= 0)
      break;
    got.append(chunk, (size_t)n);
  }
  return got;
}

/* A listening TCP socket on the loopback address, on a port of its own. */
struct Listener {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  // The zeroed address leaves the port at 0, which makes bind pick a free one; getsockname then
  // writes the real port back into addr for port() and for connect.
  sockaddr_in addr = {};
  Listener() {
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    EXPECT_EQ(bind(fd, (sockaddr *)&addr, sizeof addr), 0) << strerror(errno);
    EXPECT_EQ(listen(fd, 1), 0) << strerror(errno);
    EXPECT_EQ(getsockname(fd, (sockaddr *)&addr, &len), 0) << strerror(errno);
  }
  ~Listener() { close(fd); }
  int port() const { return ntohs(addr.sin_port); }
};

class Delivery : public ::testing::Test {
protected:
  void SetUp() override { tour_test::clear_log(); }
  // Runs even when a failed ASSERT leaves the case early, so no watch carries over into the next
  // one.
  void TearDown() override { cgi_test::stop_watching_writes(); }
};

std::string list_response() {
  static char names[3][16] = {"Entrance", "Loading bay", "Roof"};
  static char status[] = "stopped";
  // The entries only borrow the names and status, which are static and writable arrays. The
  // records themselves live on this stack frame, which is enough because the response is built
  // before the function returns.
  RecordingListEntry records[3] = {{0, names[0], status, 1, 60},
                                   {5, names[1], status, 2, 30},
                                   {9, names[2], status, 11, 90}};
  GPtrArray *entries = g_ptr_array_new();
  for (auto &r : records)
    g_ptr_array_add(entries, &r);
  char buf[RESPONSE_BUFFER_SIZE];
  const gint32 n = tour_cgi_http_generate_list_success_message(buf, entries, 1.0f);
  // TRUE frees the array's own storage; without a free function set, the records on the stack are
  // not touched.
  g_ptr_array_free(entries, TRUE);
  EXPECT_GT(n, 0);
  return std::string(buf, n > 0 ? (size_t)n : 0);
}

/* Runs the HTTP client with args; when pass_fd >= 0 it becomes the client's
 * descriptor 3. serve runs while the client does. Returns what the client
 * printed as key -> value, with "exit" its exit status. */
std::map<std::string, std::string> run_client(const std::vector<std::string> &args, int pass_fd,
                                              const std::function<void()> &serve) {
  std::vector<const char *> argv = {TOUR_PYTHON3, TOUR_CGI_TEST_SOURCE_DIR "/http_client.py"};
  for (const auto &a : args)
    argv.push_back(a.c_str());
  argv.push_back(nullptr);
  const int target = 3;
  GPid pid = 0;
  int out = -1;
  GError *error = nullptr;
  // Only the client's standard output is piped back. G_SPAWN_DO_NOT_REAP_CHILD keeps the child for
  // the waitpid below, which would otherwise have no exit status to collect.
  const gboolean spawned = g_spawn_async_with_pipes_and_fds(
      nullptr, argv.data(), nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, -1, -1, -1,
      pass_fd >= 0 ? &pass_fd : nullptr, pass_fd >= 0 ? &target : nullptr, pass_fd >= 0 ? 1 : 0,
      &pid, nullptr, &out, nullptr, &error);
  std::map<std::string, std::string> result;
  if (!spawned) {
    ADD_FAILURE() << error->message;
    g_error_free(error);
    return result;
  }
  // Must come before the output is read: a client that waits for its response prints nothing until
  // serve has sent it, and the read loop would wait for ever.
  serve();
  std::string printed;
  char chunk[4096];
  ssize_t n;
  // Reads to end of file before waitpid, so a client with much to print cannot block on a full
  // pipe while this process waits for its exit.
  while ((n = read(out, chunk, sizeof chunk)) > 0)
    printed.append(chunk, (size_t)n);
  close(out);
  int status = 0;
  waitpid(pid, &status, 0);
  // A client killed by a signal gets 128 plus the signal's number, as in a shell: SIGKILL, 9,
  // gives "137".
  result["exit"] = std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
  std::istringstream lines(printed);
  std::string line;
  while (std::getline(lines, line)) {
    // Splits at the first space only, so values may hold spaces: "names Entrance|Loading bay|Roof"
    // gives the key names and the rest as its value. A line without a space becomes a key with an
    // empty value.
    const size_t space = line.find(' ');
    result[line.substr(0, space)] = space == std::string::npos ? "" : line.substr(space + 1);
  }
  return result;
}

void expect_client_agrees(const std::map<std::string, std::string> &seen, const std::string &response) {
  // The body starts 4 bytes after the start of the blank-line mark. Both the announced length and
  // the number of bytes really read must equal this size.
  const size_t body = response.size() - (response.find("\r\n\r\n") + 4);
  EXPECT_EQ(seen.at("exit"), "0");
  EXPECT_EQ(seen.at("status"), "200");
  EXPECT_EQ(seen.at("reason"), "OK");
  // Python's http.client reports HTTP/1.0 as 10. The entry count and names further down are those
  // of list_response, so the two must change together.
  EXPECT_EQ(seen.at("version"), "10");
  EXPECT_EQ(seen.at("content-type"), "text/xml");
  EXPECT_EQ(seen.at("content-length"), std::to_string(body));
  EXPECT_EQ(seen.at("body-bytes"), std::to_string(body));
  EXPECT_EQ(seen.at("root"), "{http://" TOUR_CGI_NAMESPACE_HOST "/qelva/http_cgi/recordedtour1}RecordedTourResponse");
  EXPECT_EQ(seen.at("schema-version"), "1.0");
  EXPECT_EQ(seen.at("entries"), "3");
  EXPECT_EQ(seen.at("names"), "Entrance|Loading bay|Roof");
}

TEST_F(Delivery, AClientOnASocketPairReadsTheWholeResponse) {
  const std::string response = list_response();
  SocketPair pair;
  // The whole response goes into the socket's buffer before any client runs. That works because it
  // is small, and because data already queued stays readable after the sending end is closed.
  tour_cgi_http_send_response(pair.ours, response.data(), (gint32)response.size());
  EXPECT_FALSE(is_open(pair.ours)) << "the descriptor was not closed after the last byte";
  const auto seen = run_client({"fd", "3"}, pair.peer, [] {});
  expect_client_agrees(seen, response);
  EXPECT_TRUE(tour_test::log_lines().empty());
}

TEST_F(Delivery, AClientOverTcpReadsTheWholeResponse) {
  Listener listener;
  const std::string response = list_response();
  std::string request;
  const auto seen = run_client({"tcp", "127.0.0.1", std::to_string(listener.port())}, -1, [&] {
    // Waits with a limit, so a client that never connects fails the case instead of blocking
    // accept. ASSERT leaves only this lambda; run_client still collects the client afterwards.
    pollfd p = {listener.fd, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 10000), 1) << "the client did not connect";
    const int client = accept(listener.fd, nullptr, nullptr);
    ASSERT_GE(client, 0);
    char chunk[1024];
    // The request is read up to its blank line before answering, since closing a TCP socket with
    // unread input can send a reset that costs the client the response.
    while (request.find("\r\n\r\n") == std::string::npos) {
      const ssize_t n = read(client, chunk, sizeof chunk);
      if (n <= 0)
        break;
      request.append(chunk, (size_t)n);
    }
    tour_cgi_http_send_response(client, response.data(), (gint32)response.size());
    EXPECT_FALSE(is_open(client)) << "the descriptor was not closed after the last byte";
  });
  EXPECT_EQ(request.rfind("GET /tour/list HTTP/1.1\r\n", 0), 0u) << request;
  expect_client_agrees(seen, response);
  EXPECT_TRUE(tour_test::log_lines().empty());
}

TEST_F(Delivery, PartialWritesResumeAtTheFirstUnsentByte) {
  const std::string response = list_response();
  SocketPair pair;
  watch_writes(pair.ours, {7, 0, 1, 300});
  tour_cgi_http_send_response(pair.ours, response.data(), (gint32)response.size());
  const auto calls = watched_writes();
  EXPECT_FALSE(is_open(pair.ours)) << "the descriptor was not closed after the last byte";

  size_t sent = 0;
  // Each call must point into the caller's buffer at the first unsent byte and offer all that is
  // left. If the first calls take 7, 0 and 1 bytes, the second and third both start at offset 7
  // and the fourth at offset 8; a result of 0 is neither an error nor the end.
  for (const auto &call : calls) {
    ASSERT_GE(call.result, 0) << strerror(call.error);
    EXPECT_EQ(call.data, response.data() + sent);
    EXPECT_EQ(call.count, response.size() - sent);
    sent += (size_t)call.result;
  }
  EXPECT_EQ(sent, response.size());
  EXPECT_EQ(calls.back().result, (ssize_t)calls.back().count) << "wrote on after the last byte";
  EXPECT_EQ(read_all(pair.peer), response);
  EXPECT_TRUE(tour_test::log_lines().empty());
}

/* The delivery never waits: when the client stops reading, the write that
 * would block ends it, the rest is logged with its size, and the descriptor
 * is left open (and non-blocking) to the caller. */
TEST_F(Delivery, AReaderThatStopsEndsTheDeliveryWithTheUnsentRestLogged) {
  SocketPair pair;
  const int small = 4096;
  setsockopt(pair.ours, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  setsockopt(pair.peer, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  // 64 KiB is far more than the two reduced buffers hold, so the delivery must meet a full queue.
  // The repeating alphabet shows lost or repeated bytes: a slip of 4096 bytes moves it by 14
  // letters.
  std::string payload(64 * 1024, ' ');
  for (size_t i = 0; i < payload.size(); i++)
    payload[i] = (char)('a' + i % 26);
  // Shares the open file description with ours, so it shows whether O_NONBLOCK was set there. It
  // also keeps the connection open, so read_all ends by its timeout.
  const int duplicate = dup(pair.ours);

  watch_writes(pair.ours);
  alarm(30); /* a delivery that waits for the reader ends the test here */
  tour_cgi_http_send_response(pair.ours, payload.data(), (gint32)payload.size());
  alarm(0);
  const auto calls = watched_writes();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back().result, -1);
  EXPECT_EQ(calls.back().error, EAGAIN);

  const std::string received = read_all(pair.peer);
  ASSERT_LT(received.size(), payload.size()) << "the socket took the whole payload";
  EXPECT_EQ(received, payload.substr(0, received.size()));
  // What the peer received is exactly what the writes accepted. With 5000 bytes received, 60536
  // are unsent, and the log shows 256 and counts 60280 as left out. Letters need no escape, so 256
  // characters are 256 bytes here; the next check keeps the subtraction from wrapping.
  const size_t unsent = payload.size() - received.size();
  ASSERT_GT(unsent, 256u);
  const std::vector<LogLine> expected = {
      {LOG_ERR, "failure: write would block, consider send queues!"},
      {LOG_ERR, "send(" + std::to_string(pair.ours) + ", \"" +
                    payload.substr(received.size(), 256) + "...(" + std::to_string(unsent - 256) +
                    " bytes left out)\", " + std::to_string(unsent) + ")"}};
  EXPECT_TRUE(tour_test::log_lines() == expected) << "log lines differ";
  EXPECT_TRUE(is_open(pair.ours));
  EXPECT_TRUE(is_non_blocking(pair.ours));
  EXPECT_TRUE(is_non_blocking(duplicate)) << "the flag belongs to the shared file description";
  close(duplicate);
}

/* Fills the socket's send queue until a write of one byte would block. */
void fill_send_queue(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  const std::string filler(4096, '.');
  // Large writes fill most of the queue, then single bytes take up whatever room is left. Each
  // loop ends at the first write that fails. The old flags go back afterwards, so the delivery
  // starts from a blocking descriptor.
  while (write(fd, filler.data(), filler.size()) > 0) {
  }
  while (write(fd, ".", 1) > 0) {
  }
  fcntl(fd, F_SETFL, flags);
}

/* Whatever the unsent rest holds, its log line stays one line of bounded
 * length: the rest is escaped as a C string literal and cut after 256
 * characters of escaped text, which never split an escape or a character,
 * with the count of the bytes left out. */
TEST_F(Delivery, TheUnsentRestIsLoggedEscapedAndCut) {
  // Holds a NUL in the middle, so its length has to come from sizeof; a conversion from a plain C
  // string would stop there.
  static const char forged[] = "ok\r\nMay 1 evil: root\x1b[2K\0\"q\" C:\\x\t\x7f";
  const std::string a255(255, 'a'), e_acute = "\xc3\xa9";
  // The bound counts bytes of escaped text. A NUL is written as four characters, so 64 of 100 fit
  // and 36 are left out; after 255 letters one place remains, too few for the two of an escaped
  // line feed or of é. In the UTF-8 case a surrogate, a cut-off sequence, a value above U+10FFFF
  // and an overlong form are escaped byte by byte. So is \xc2\x9b, which is valid but a control
  // character, while the euro sign passes unchanged.
  const struct {
    const char *name;
    std::string rest, logged;
  } cases[] = {
      {"header", "HTTP/1.0 200 OK\r\nContent-Length: 3\r\n\r\n",
       "HTTP/1.0 200 OK\\r\\nContent-Length: 3\\r\\n\\r\\n"},
      {"forged line, escape sequence, NUL, quote, backslash",
       std::string(forged, sizeof forged - 1),
       "ok\\r\\nMay 1 evil: root\\x1b[2K\\x00\\\"q\\\" C:\\\\x\\t\\x7f"},
      {"invalid UTF-8 beside valid",
       "\xff|\xc3(|" + e_acute + "|\xed\xa0\x80|\xe2\x82|\xf4\x90\x80\x80|\xc0\xaf|\xc2\x9b|\xe2\x82\xac",
       "\\xff|\\xc3(|" + e_acute + "|\\xed\\xa0\\x80|\\xe2\\x82|\\xf4\\x90\\x80\\x80|\\xc0\\xaf|"
       "\\xc2\\x9b|\xe2\x82\xac"},
      {"exactly the bound", std::string(256, 'a'), std::string(256, 'a')},
      {"one past the bound", std::string(257, 'a'), std::string(256, 'a') + "...(1 byte left out)"},
      {"a whole response", std::string(4000, 'b'),
       std::string(256, 'b') + "...(3744 bytes left out)"},
      {"escapes count as what they write", std::string(100, '\0'),
       [] {
         std::string s;
         for (int i = 0; i < 64; i++)
           s += "\\x00";
         return s + "...(36 bytes left out)";
       }()},
      {"an escape is not split", a255 + "\n", a255 + "...(1 byte left out)"},
      {"a character that fits", std::string(254, 'a') + e_acute, std::string(254, 'a') + e_acute},
      {"a character is not split", a255 + e_acute, a255 + "...(2 bytes left out)"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    tour_test::clear_log();
    SocketPair pair;
    const int small = 4096;
    setsockopt(pair.ours, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    fill_send_queue(pair.ours);
    // Starts after the filling, so the filler's own writes are not among the watched calls. The
    // one call expected below is the delivery's only attempt, which leaves the whole text unsent;
    // the size logged at the end is that of the raw bytes, not of the escaped text.
    watch_writes(pair.ours);
    tour_cgi_http_send_response(pair.ours, c.rest.data(), (gint32)c.rest.size());
    const auto calls = watched_writes();
    ASSERT_EQ(calls.size(), 1u);
    ASSERT_EQ(calls[0].error, EAGAIN) << "the queue was not full";
    const std::vector<LogLine> expected = {
        {LOG_ERR, "failure: write would block, consider send queues!"},
        {LOG_ERR, "send(" + std::to_string(pair.ours) + ", \"" + c.logged + "\", " +
                      std::to_string(c.rest.size()) + ")"}};
    EXPECT_EQ(tour_test::log_lines(), expected);
    EXPECT_TRUE(is_open(pair.ours));
  }
}

TEST_F(Delivery, APeerThatHasGoneIsNotLogged) {
  struct sigaction ignore = {}, previous = {};
  // Writing to a closed peer raises SIGPIPE, whose default action would end the test process
  // before EPIPE could be seen.
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &previous);
  const std::string response = list_response();

  { /* closed socketpair: EPIPE at once */
    SocketPair pair;
    close(pair.peer);
    pair.peer = -1;
    watch_writes(pair.ours);
    tour_cgi_http_send_response(pair.ours, response.data(), (gint32)response.size());
    const auto calls = watched_writes();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].error, EPIPE);
    EXPECT_TRUE(is_open(pair.ours));
    EXPECT_TRUE(is_non_blocking(pair.ours));
  }
  { /* TCP peer that closes with a zero linger time: a reset */
    Listener listener;
    const int client = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(connect(client, (const sockaddr *)&listener.addr, sizeof listener.addr), 0);
    const int server = accept(listener.fd, nullptr, nullptr);
    ASSERT_GE(server, 0);
    // Lingering switched on with a time of zero makes close send a reset instead of an orderly
    // end.
    const linger abort_on_close = {1, 0};
    setsockopt(server, SOL_SOCKET, SO_LINGER, &abort_on_close, sizeof abort_on_close);
    close(server);
    pollfd p = {client, POLLIN, 0};
    // The reset has to be in before the write: until then the socket still accepts data and the
    // write would succeed.
    ASSERT_EQ(poll(&p, 1, 5000), 1) << "the reset did not arrive";

    watch_writes(client);
    tour_cgi_http_send_response(client, response.data(), (gint32)response.size());
    const auto calls = watched_writes();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].error, ECONNRESET);
    EXPECT_TRUE(is_open(client));
    close(client);
  }
  EXPECT_TRUE(tour_test::log_lines().empty());
  sigaction(SIGPIPE, &previous, nullptr);
}

TEST_F(Delivery, NothingToSendClosesTheDescriptorAndWritesNothing) {
  const struct {
    const char *data;
    // Every length of zero or less counts as nothing to send, with or without data. INT_MIN is the
    // extreme: it has no positive counterpart in an int, and taken as an unsigned size it would be
    // huge.
    gint32 length;
  } cases[] = {{"unsent", 0}, {nullptr, 0}, {"unsent", -1}, {"unsent", INT_MIN}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.length);
    SocketPair pair;
    watch_writes(pair.ours);
    tour_cgi_http_send_response(pair.ours, c.data, c.length);
    EXPECT_TRUE(watched_writes().empty());
    // This is what proves the close; the empty read below would look the same after a timeout on
    // an open descriptor.
    EXPECT_FALSE(is_open(pair.ours));
    EXPECT_EQ(read_all(pair.peer), "");
  }
  EXPECT_TRUE(tour_test::log_lines().empty());
}

TEST_F(Delivery, ADescriptorThatIsNotOpenIsLeftAlone) {
  SocketPair pair;
  // Gives a number that was valid a moment ago and is closed now, beside -1, which never is valid.
  // The pair stays open to show that the calls neither close it nor make it non-blocking.
  const int closed = dup(pair.ours);
  close(closed);
  for (int fd : {closed, -1}) {
    watch_writes(fd);
    tour_cgi_http_send_response(fd, "data", 4);
    EXPECT_TRUE(watched_writes().empty());
  }
  EXPECT_TRUE(is_open(pair.ours));
  EXPECT_FALSE(is_non_blocking(pair.ours));
  EXPECT_TRUE(tour_test::log_lines().empty());
}

TEST(DeliveryDeathTest, NullDataWithALengthEndsTheProcess) {
  // EXPECT_DEATH runs the call in a child process and matches the pattern against its error
  // output. The descriptor is -1, which the case above shows is ignored when there is data, so the
  // null check applies even without an open descriptor.
  EXPECT_DEATH(tour_cgi_http_send_response(-1, nullptr, 5), "tour_cgi_http.*data != NULL");
}

} // namespace
