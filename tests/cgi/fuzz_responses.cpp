// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

/* Fuzz target of the CGI responses: arbitrary text, numbers and list sizes
 * into the builders, the piece writers and the schema-version check. Each
 * successful response must fit its exactly sized buffer (the sanitizers see
 * any overrun), carry a Content-Length equal to its body, and have a body
 * that libxml2 parses; each refused one must say so in exactly one line.
 * Caller texts must come back out of the parsed document as elements of
 * their own (one NiceName and Status per list entry, one ErrorDescription),
 * and, where they are valid character data, unchanged once decoded. A
 * version that is not finite must refuse every response at its start. The
 * pieces also feed the escape of the delivery's log line: its text must be
 * one line of valid UTF-8 without control characters, within its room, that
 * decodes back to the bytes it claims to show.
 *
 * Input: a selector byte, a float (4 bytes), an int32 (4 bytes), then
 * NUL-separated texts. */
#include <libxml/parser.h>
#include <math.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "base/log_text.h"
#include "harness/fuzz_support.h"
#include "recordedtour/cgi.h"

namespace {

/* Text that is copied unchanged: printable ASCII without markup. */
bool plain(const std::string &text) {
  for (unsigned char c : text)
    if (c < 0x20 || c >= 0x7F || c == '<' || c == '&' || c == '>')
      return false;
  return true;
}

/* Text that an XML parser gives back unchanged after escaping: valid UTF-8
 * without references, characters XML forbids or carriage returns (which
 * parsers turn into line feeds). */
bool round_trips(const std::string &text) {
  if (!g_utf8_validate(text.data(), (gssize)text.size(), nullptr))
    return false;
  for (const char *p = text.c_str(); *p != '\0'; p = g_utf8_next_char(p)) {
    const gunichar c = g_utf8_get_char(p);
    if (c == '&' || c == '\r' || c == 0xFFFE || c == 0xFFFF || (c < 0x20 && c != '\t' && c != '\n'))
      return false;
  }
  return true;
}

/* The texts of the elements called name, in document order. */
void collect(const xmlNode *node, const char *name, std::vector<std::string> &out) {
  for (; node != nullptr; node = node->next) {
    if (node->type != XML_ELEMENT_NODE)
      continue;
    if (strcmp((const char *)node->name, name) == 0) {
      xmlChar *content = xmlNodeGetContent(node);
      out.emplace_back(content ? (const char *)content : "");
      xmlFree(content);
    }
    collect(node->children, name, out);
  }
}

struct Expected {
  const char *element;
  std::vector<std::string> texts;
};

void check_response(const char *buf, gint32 result, float version,
                    const std::vector<std::string> &verbatim,
                    const std::vector<Expected> &expected = {}) {
  if (!isfinite(version)) {
    FUZZ_CHECK(result == -100);
    FUZZ_CHECK(tour_fuzz::last_logged() == "Failed to generate body start");
  }
  if (result < 0) {
    FUZZ_CHECK(result == -100);
    FUZZ_CHECK(tour_fuzz::logged_lines() == 1);
    return;
  }
  FUZZ_CHECK(tour_fuzz::logged_lines() == 0);
  FUZZ_CHECK(result < RESPONSE_BUFFER_SIZE);
  FUZZ_CHECK(buf[result] == '\0');
  FUZZ_CHECK(strlen(buf) == (size_t)result);

  static const char prefix[] = "HTTP/1.0 200 OK\r\nContent-Type: text/xml\r\nContent-Length: ";
  FUZZ_CHECK(strncmp(buf, prefix, sizeof prefix - 1) == 0);
  char *after = nullptr;
  const long content_length = strtol(buf + sizeof prefix - 1, &after, 10);
  FUZZ_CHECK(strncmp(after, "\r\n\r\n", 4) == 0);
  const char *body = after + 4;
  FUZZ_CHECK(content_length == result - (body - buf));

  xmlDocPtr doc = xmlReadMemory(body, (int)content_length, "body.xml", nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  FUZZ_CHECK(doc != nullptr);
  const xmlNode *root = xmlDocGetRootElement(doc);
  FUZZ_CHECK(root != nullptr && strcmp((const char *)root->name, "RecordedTourResponse") == 0);
  for (const Expected &e : expected) {
    std::vector<std::string> found;
    collect(root, e.element, found);
    FUZZ_CHECK(found.size() == e.texts.size());
    for (size_t i = 0; i < found.size(); i++)
      if (round_trips(e.texts[i]))
        FUZZ_CHECK(found[i] == e.texts[i]);
  }
  xmlFreeDoc(doc);

  const std::string document(body, (size_t)content_length);
  for (const auto &text : verbatim)
    if (plain(text))
      FUZZ_CHECK(document.find(">" + text + "<") != std::string::npos);
}

/* The bytes that the escaped text stands for, or false when it holds what
 * the escape never writes. */
bool unescape(const std::string &text, std::string *bytes) {
  for (size_t i = 0; i < text.size(); i++) {
    const unsigned char c = (unsigned char)text[i];
    if (c < 0x20 || c == 0x7F || c == '"')
      return false;
    if (c != '\\') {
      bytes->push_back((char)c);
      continue;
    }
    if (++i == text.size())
      return false;
    switch (text[i]) {
    case 'r': bytes->push_back('\r'); break;
    case 'n': bytes->push_back('\n'); break;
    case 't': bytes->push_back('\t'); break;
    case '"': case '\\': bytes->push_back(text[i]); break;
    case 'x': {
      if (i + 2 >= text.size() || !g_ascii_isxdigit(text[i + 1]) || !g_ascii_isxdigit(text[i + 2]))
        return false;
      bytes->push_back((char)(g_ascii_xdigit_value(text[i + 1]) * 16 + g_ascii_xdigit_value(text[i + 2])));
      i += 2;
      break;
    }
    default:
      return false;
    }
  }
  return true;
}

void check_log_text(const std::string &raw, size_t room) {
  std::vector<char> dst(room);
  size_t shown = 0;
  const size_t n = tour_log_text(dst.data(), room, raw.data(), raw.size(), &shown);
  FUZZ_CHECK(n < room && dst[n] == '\0' && strlen(dst.data()) == n);
  FUZZ_CHECK(shown <= raw.size());
  /* Nothing is left out that would have fitted: the longest escape of one
   * character, a C1 control, takes 8 bytes. */
  FUZZ_CHECK(shown == raw.size() || room - 1 - n < 8);
  const std::string text(dst.data(), n);
  FUZZ_CHECK(g_utf8_validate(text.data(), (gssize)n, nullptr));
  for (const char *p = text.c_str(); *p != '\0'; p = g_utf8_next_char(p)) {
    const gunichar c = g_utf8_get_char(p);
    FUZZ_CHECK(c >= 0x20 && (c < 0x7F || c > 0x9F));
  }
  std::string bytes;
  FUZZ_CHECK(unescape(text, &bytes));
  FUZZ_CHECK(bytes == raw.substr(0, shown));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static bool initialised = [] {
    xmlInitParser();
    return true;
  }();
  (void)initialised;
  tour_fuzz::Input in{data, data + size};
  const uint8_t selector = in.take<uint8_t>();
  const float version = in.take<float>();
  const gint32 number = in.take<gint32>();
  const std::vector<std::string> texts = in.texts();
  const std::string first = texts.empty() ? std::string() : texts[0];

  /* Exactly the buffer's size, so that an overrun is a sanitizer report. */
  std::vector<char> buffer(RESPONSE_BUFFER_SIZE);
  char *buf = buffer.data();
  tour_fuzz::reset_log();

  switch (selector % 7) {
  case 0:
    check_response(buf, tour_cgi_http_generate_general_success_message(buf, version), version, {});
    break;
  case 1:
    check_response(buf, tour_cgi_http_generate_record_success_message(buf, number, version), version,
                   {});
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
    Expected names{"NiceName", {}}, statuses{"Status", {}};
    for (auto &r : records) {
      g_ptr_array_add(entries, &r);
      names.texts.emplace_back(r.nice_name);
      statuses.texts.emplace_back(r.status);
    }
    check_response(buf, tour_cgi_http_generate_list_success_message(buf, entries, version),
                   version, texts, {names, statuses});
    g_ptr_array_free(entries, TRUE);
    break;
  }
  case 3:
    check_response(buf, tour_cgi_http_generate_gsv_success_message(buf, version), version, {});
    break;
  case 4:
    check_response(buf,
                   tour_cgi_http_generate_general_error_message(buf, number, first.c_str(), version),
                   version, {first}, {{"ErrorDescription", {first}}});
    break;
  case 5: {
    float supported = -1.0f;
    const gint32 r = tour_cgi_http_verify_schema_version(texts.empty() ? nullptr : first.c_str(),
                                                         &supported);
    FUZZ_CHECK(r == 0 || r == -70);
    FUZZ_CHECK(supported == 1.0f);
    break;
  }
  case 6: {
    char header[RESPONSE_HEADER_SIZE];
    const gint32 h = tour_cgi_http_generate_header(header, number);
    FUZZ_CHECK(h == (gint32)(61 + std::to_string(number).size()) && header[h] == '\0');
    const gint32 s = tour_cgi_http_generate_body_start(buf, version);
    if (isfinite(version))
      FUZZ_CHECK(s > 0 && s < RESPONSE_BUFFER_SIZE && buf[s] == '\0');
    else
      FUZZ_CHECK(s == -1 && buf[0] == '\0');
    std::string raw;
    for (size_t i = 0; i < texts.size(); i++)
      raw += (i > 0 ? std::string(1, '\0') : std::string()) + texts[i];
    check_log_text(raw, 1 + (guint32)number % 512);
    break;
  }
  }
  FUZZ_CHECK(tour_fuzz::logged_lines() <= 1);
  return 0;
}
