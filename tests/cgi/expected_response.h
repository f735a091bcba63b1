/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* The responses as the CGI's clients expect them, written out from the
 * document layout independently of the library's code. */
#pragma once

#include <string>

namespace cgi_test {

// Builds expected responses from nested strings: a message goes into body, and response puts a
// header with the body's byte count in front. Nothing here escapes its arguments, so a name or
// description with markup characters must be passed in already escaped. The functions share no
// state and each returns a new string.
inline std::string namespace_uri() {
  return "http://" TOUR_CGI_NAMESPACE_HOST "/qelva/http_cgi/recordedtour1";
}

inline std::string body_start(const std::string &version = "1.0") {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><RecordedTourResponse xmlns=\"" +
         namespace_uri() +
         "\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
         "xsi:schemaLocation=\"" +
         namespace_uri() + "\" SchemaVersion=\"" + version + "\">";
}

inline std::string body(const std::string &message, const std::string &version = "1.0") {
  return body_start(version) + message + "</RecordedTourResponse>";
}

// The status is 200 whatever the body holds, error messages included. The fixed text takes 61
// bytes, so header(5) is 62 bytes long.
inline std::string header(long content_length) {
  return "HTTP/1.0 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " +
         std::to_string(content_length) + "\r\n\r\n";
}

// size() counts bytes, not characters, as Content-Length does: a two-byte UTF-8 letter in a name
// adds 2.
inline std::string response(const std::string &body) {
  return header((long)body.size()) + body;
}

inline std::string error_message(long code, const std::string &description) {
  return "<Error><GeneralError><ErrorCode>" + std::to_string(code) +
         "</ErrorCode><ErrorDescription>" + description +
         "</ErrorDescription></GeneralError></Error>";
}

inline std::string list_entry(long id, const std::string &name, const std::string &status,
                              long camera, long loop_delay) {
  return "<RecordingInformation><RecordingId>" + std::to_string(id) +
         "</RecordingId><NiceName>" + name + "</NiceName><Status>" + status +
         "</Status><Camera>" + std::to_string(camera) + "</Camera><DefaultLoopDelay>" +
         std::to_string(loop_delay) + "</DefaultLoopDelay></RecordingInformation>";
}

} // namespace cgi_test
