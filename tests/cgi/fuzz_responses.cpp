/* Fuzz target of the CGI responses: arbitrary text, numbers and list sizes
 * into the builders, the piece writers and the schema-version check. Each
 * successful response must fit its exactly sized buffer (the sanitizers see
 * any overrun), carry a Content-Length equal to its body, and have a body
 * that libxml2 parses; each refused one must say so in exactly one line.
 *
 * Input: a selector byte, a float (4 bytes), an int32 (4 bytes), then
 * NUL-separated texts. */
#include <libxml/parser.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "recordedtour/cgi.h"

namespace {

int logged_lines;

#define CHECK(cond)                                                            \
  do {                                                                         \
    if (!(cond)) {                                                             \
      fprintf(stderr, "check failed: %s (line %d)\n", #cond, __LINE__);       \
      abort();                                                                 \
    }                                                                          \
  } while (0)

struct Input {
  const uint8_t *p, *end;
  template <class T> T take() {
    T value{};
    const size_t n = (size_t)(end - p) < sizeof value ? (size_t)(end - p) : sizeof value;
    memcpy(&value, p, n);
    p += n;
    return value;
  }
  std::vector<std::string> texts() {
    std::vector<std::string> out;
    while (p < end) {
      const uint8_t *nul = static_cast<const uint8_t *>(memchr(p, 0, (size_t)(end - p)));
      const uint8_t *stop = nul ? nul : end;
      out.emplace_back(reinterpret_cast<const char *>(p), (size_t)(stop - p));
      p = nul ? nul + 1 : end;
    }
    return out;
  }
};

/* Text that is copied unchanged: printable ASCII without markup. */
bool plain(const std::string &text) {
  for (unsigned char c : text)
    if (c < 0x20 || c >= 0x7F || c == '<' || c == '&' || c == '>')
      return false;
  return true;
}

void check_response(const char *buf, gint32 result, const std::vector<std::string> &verbatim) {
  if (result < 0) {
    CHECK(result == -100);
    CHECK(logged_lines == 1);
    return;
  }
  CHECK(logged_lines == 0);
  CHECK(result < RESPONSE_BUFFER_SIZE);
  CHECK(buf[result] == '\0');
  CHECK(strlen(buf) == (size_t)result);

  static const char prefix[] = "HTTP/1.0 200 OK\r\nContent-Type: text/xml\r\nContent-Length: ";
  CHECK(strncmp(buf, prefix, sizeof prefix - 1) == 0);
  char *after = nullptr;
  const long content_length = strtol(buf + sizeof prefix - 1, &after, 10);
  CHECK(strncmp(after, "\r\n\r\n", 4) == 0);
  const char *body = after + 4;
  CHECK(content_length == result - (body - buf));

  xmlDocPtr doc = xmlReadMemory(body, (int)content_length, "body.xml", nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  CHECK(doc != nullptr);
  const xmlNode *root = xmlDocGetRootElement(doc);
  CHECK(root != nullptr && strcmp((const char *)root->name, "RecordedTourResponse") == 0);
  xmlFreeDoc(doc);

  const std::string document(body, (size_t)content_length);
  for (const auto &text : verbatim)
    if (plain(text))
      CHECK(document.find(">" + text + "<") != std::string::npos);
}

} // namespace

extern "C" {
/* The builders log a refusal; count it instead of reaching a system log. */
void vsyslog(int, const char *, va_list) { logged_lines++; }
void syslog(int, const char *, ...) { logged_lines++; }
void __vsyslog_chk(int, int, const char *, va_list) { logged_lines++; }
void __syslog_chk(int, int, const char *, ...) { logged_lines++; }

int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static bool initialised = [] {
    xmlInitParser();
    return true;
  }();
  (void)initialised;
  Input in{data, data + size};
  const uint8_t selector = in.take<uint8_t>();
  const float version = in.take<float>();
  const gint32 number = in.take<gint32>();
  const std::vector<std::string> texts = in.texts();
  const std::string first = texts.empty() ? std::string() : texts[0];

  /* Exactly the buffer's size, so that an overrun is a sanitizer report. */
  std::vector<char> buffer(RESPONSE_BUFFER_SIZE);
  char *buf = buffer.data();
  logged_lines = 0;

  switch (selector % 7) {
  case 0:
    check_response(buf, tour_cgi_http_generate_general_success_message(buf, version), {});
    break;
  case 1:
    check_response(buf, tour_cgi_http_generate_record_success_message(buf, number, version), {});
    break;
  case 2: {
    /* Pairs of texts are name and status; the number picks the rest. */
    std::vector<RecordingListEntry> records;
    std::vector<std::string> strings(texts);
    if (strings.size() % 2)
      strings.emplace_back();
    records.reserve(strings.size() / 2);
    for (size_t i = 0; i + 1 < strings.size(); i += 2)
      records.push_back({(gint32)((guint32)number + (guint32)i), strings[i].data(), strings[i + 1].data(),
                         number % 12, number / 7});
    GPtrArray *entries = g_ptr_array_new();
    for (auto &r : records)
      g_ptr_array_add(entries, &r);
    check_response(buf, tour_cgi_http_generate_list_success_message(buf, entries, version),
                   texts);
    g_ptr_array_free(entries, TRUE);
    break;
  }
  case 3:
    check_response(buf, tour_cgi_http_generate_gsv_success_message(buf, version), {});
    break;
  case 4:
    check_response(buf,
                   tour_cgi_http_generate_general_error_message(buf, number, first.c_str(), version),
                   {first});
    break;
  case 5: {
    float supported = -1.0f;
    const gint32 r = tour_cgi_http_verify_schema_version(texts.empty() ? nullptr : first.c_str(),
                                                         &supported);
    CHECK(r == 0 || r == -70);
    CHECK(supported == 1.0f);
    break;
  }
  case 6: {
    char header[RESPONSE_HEADER_SIZE];
    const gint32 h = tour_cgi_http_generate_header(header, number);
    CHECK(h == (gint32)(61 + std::to_string(number).size()) && header[h] == '\0');
    const gint32 s = tour_cgi_http_generate_body_start(buf, version);
    CHECK(s > 0 && s < RESPONSE_BUFFER_SIZE && buf[s] == '\0');
    break;
  }
  }
  CHECK(logged_lines <= 1);
  return 0;
}
}
