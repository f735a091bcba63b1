// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

/* Caller text goes into documents that other clients parse, and a tour name
 * is set by whoever reaches the CGI: text that is valid character data is
 * copied as it stands, anything else is made harmless. */
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "expected_response.h"
#include "harness/log_capture.h"
#include "harness/sandbox.h"
#include "recordedtour/cgi.h"
#include "xml_check.h"

namespace {

using ResponseEscaping = tour_test::SandboxTest;

using namespace cgi_test;

// U+FFFD, the replacement character, in UTF-8. As a macro for a string literal it can be joined to
// the literals next to it.
#define FFFD "\xEF\xBF\xBD"

// A caller's text and the exact bytes that must stand for it in the document.
struct EscapeCase {
  const char *text;
  const char *inserted;
};

// A reference is kept only if it is complete and names a valid character; up to eight digits pass
// here, nine do not. A > is escaped only after ]], judged on the output: in "]\x01]>" the control
// character is dropped, which brings the brackets together, so &gt; is needed. A truncated
// sequence such as E2 82 gives one FFFD, while the surrogate ED A0 80 gives one for each byte.
// Some literals are split because a hex escape would swallow a following letter such as the e of
// "esc".
const EscapeCase cases[] = {
    /* valid character data: byte for byte */
    {"Entrance hall", "Entrance hall"},
    {"", ""},
    {"a > b, \"quoted\" and 'single'", "a > b, \"quoted\" and 'single'"},
    {"&amp; &lt; &gt; &quot; &apos;", "&amp; &lt; &gt; &quot; &apos;"},
    {"&#65;&#x42;&#0000067;&#x10FFFF;&#9;", "&#65;&#x42;&#0000067;&#x10FFFF;&#9;"},
    {"tab\tLF\nCR\r DEL\x7f", "tab\tLF\nCR\r DEL\x7f"},
    {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xEF\xBF\xBD", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 " FFFD},
    {"100% %s %n", "100% %s %n"},
    {"a]>b ]] >", "a]>b ]] >"},
    /* markup */
    {"a<b", "a&lt;b"},
    {"<Status>x</Status>", "&lt;Status>x&lt;/Status>"},
    {"Tom & Jerry", "Tom &amp; Jerry"},
    {"&amp", "&amp;amp"},
    {"&nbsp;", "&amp;nbsp;"},
    {"&#;&#x;&#X41;", "&amp;#;&amp;#x;&amp;#X41;"},
    {"&#0;&#x1;&#xD800;&#xFFFE;&#x110000;", "&amp;#0;&amp;#x1;&amp;#xD800;&amp;#xFFFE;&amp;#x110000;"},
    {"&#99999999999999999999;", "&amp;#99999999999999999999;"},
    {"&#65", "&amp;#65"},
    {"&#x0010FFFD;&#00000065;", "&#x0010FFFD;&#00000065;"},
    {"&#x0000000CCC00;&#000000065;", "&amp;#x0000000CCC00;&amp;#000000065;"},
    {"a]]>b", "a]]&gt;b"},
    {"]]]>", "]]]&gt;"},
    {"]\x01]>", "]]&gt;"},
    /* control characters */
    {"bell\x07" "esc\x1b" "end\x1f", "bellescend"},
    /* not UTF-8, or not characters */
    {"\xFF", FFFD},
    {"x\xC3", "x" FFFD},
    {"\xC3(", FFFD "("},
    {"\xC0\xAF", FFFD FFFD},
    {"\xED\xA0\x80", FFFD FFFD FFFD},
    {"\xE2\x82", FFFD},
    {"\xE2\x82\xE2\x82\xAC", FFFD "\xE2\x82\xAC"},
    {"\xF4\x90\x80\x80", FFFD FFFD FFFD FFFD},
    {"\xF0\x9F\x98", FFFD},
    {"\x80\xBF", FFFD FFFD},
    {"\xEF\xBF\xBE\xEF\xBF\xBF", FFFD FFFD},
};

TEST_F(ResponseEscaping, CallerTextCannotBreakTheDocument) {
  for (const auto &c : cases) {
    // Printed in escaped form, since many of the texts hold bytes that would be unreadable in a
    // failure message.
    SCOPED_TRACE(::testing::PrintToString(std::string(c.text)));
    char buf[RESPONSE_BUFFER_SIZE];
    const gint32 length = tour_cgi_http_generate_general_error_message(buf, 5, c.text, 1.0f);
    const std::string expected = body(error_message(5, c.inserted));
    // A negative result would turn into a huge size when cast, so it is compared as an empty
    // string and fails in the ordinary way.
    ASSERT_EQ(std::string(buf, length > 0 ? (size_t)length : 0), response(expected));
    std::string errors;
    EXPECT_TRUE(well_formed(expected, &errors)) << errors;
  }
  EXPECT_TRUE(tour_test::log_lines().empty());
}

// Both texts of an entry mix several kinds of trouble. In the status the control character goes
// and the ]]> behind it becomes ]]&gt;, while the > after the 2 in the name stays, having no ]]
// before it.
TEST_F(ResponseEscaping, NameAndStatusOfAListEntryAreEscapedToo) {
  char name[] = "Hall <2> & \xFF";
  char status[] = "stopped\x02]]>";
  RecordingListEntry entry = {3, name, status, 2, 60};
  GPtrArray *entries = g_ptr_array_new();
  g_ptr_array_add(entries, &entry);
  char buf[RESPONSE_BUFFER_SIZE];
  const gint32 length = tour_cgi_http_generate_list_success_message(buf, entries, 1.0f);
  // Frees only the pointer array; the entry and its texts are locals of this test.
  g_ptr_array_free(entries, TRUE);

  const std::string expected = body("<Success><ListSuccess>" +
                                    list_entry(3, "Hall &lt;2> &amp; " FFFD, "stopped]]&gt;", 2, 60) +
                                    "</ListSuccess></Success>");
  EXPECT_EQ(std::string(buf, (size_t)length), response(expected));
  std::string errors;
  EXPECT_TRUE(well_formed(expected, &errors)) << errors;
}

} // namespace
