// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

#define G_LOG_DOMAIN "tour_cgi_http"

#include <string.h>
#include <syslog.h>

#include "base/status.h"
#include "base/tour_api.h"
#include "cgi/response_writer.h"
#include "recordedtour/cgi.h"

namespace {

using tour_cgi::ResponseWriter;

/* A response that cannot be built: the part that did not fit is logged
 * here, and nowhere else. */
tour::Status too_long(const char *message) {
  syslog(LOG_ERR, "%s", message);
  return tour::Status::failure(RECORDED_TOUR_ERROR_RESPONSE_TOO_LONG);
}

/* Every response is built the same way: the body first, at the start of the
 * buffer, because the header carries its length; then the body is set aside
 * and put back behind the header. write_message appends the builder's own
 * part between the body's start and end. On success *length receives the
 * number of bytes to send. */
template <class WriteMessage>
tour::Status compose(char *buf, float version, gint32 *length,
                     const WriteMessage &write_message) {
  char *const buffer_end = buf + RESPONSE_BUFFER_SIZE;

  const gint32 start = tour_cgi_http_generate_body_start(buf, version);
  if (start < 0 || start >= RESPONSE_BUFFER_SIZE)
    return too_long("Failed to generate body start");

  ResponseWriter message(buf + start, buffer_end);
  if (!write_message(message))
    return too_long("Failed to generate message");

  char *end = message.position();
  if (buffer_end - end < RESPONSE_BODY_END_SIZE)
    return too_long("Failed to generate body end");
  end += tour_cgi_http_generate_body_end(end);
  const gint32 body_length = (gint32)(end - buf);

  const tour::owned_str body(g_strdup(buf));
  const gint32 header = tour_cgi_http_generate_header(buf, body_length);
  if (header < 0 || header + body_length + 1 > RESPONSE_BUFFER_SIZE)
    return too_long("Failed to generate header");
  memcpy(buf + header, body.get(), (size_t)body_length + 1);
  *length = header + body_length;
  return {};
}

/* Each builder's result, from the one place where it is decided: the bytes
 * to send, or the cause of the failure. */
template <class WriteMessage>
gint32 build(char *buf, float version, const WriteMessage &write_message) {
  gint32 length = 0;
  const tour::Status built = compose(buf, version, &length, write_message);
  return built.ok() ? length : built.result();
}

/* A text field of a record, NUL-terminated within a copy of its own. */
class FieldText {
public:
  template <size_t N> explicit FieldText(const char (&field)[N]) {
    static_assert(N < sizeof text_, "room for every text field");
    size_t n = strnlen(field, N);
    memcpy(text_, field, n);
    text_[n] = '\0';
  }
  const char *c_str() const { return text_; }

private:
  char text_[RECORDED_TOUR_NAME_SIZE + 1];
};

/* One tour of the list response. */
void write_recording(ResponseWriter &w, gint32 id, const char *name, const char *status,
                     gint32 camera, gint32 loopdelay) {
  w.literal("<RecordingInformation><RecordingId>");
  w.decimal(id);
  w.literal("</RecordingId><NiceName>");
  w.text(name);
  w.literal("</NiceName><Status>");
  w.text(status);
  w.literal("</Status><Camera>");
  w.decimal(camera);
  w.literal("</Camera><DefaultLoopDelay>");
  w.decimal(loopdelay);
  w.literal("</DefaultLoopDelay></RecordingInformation>");
}

} // namespace

TOUR_API gint32 tour_cgi_http_generate_general_success_message(char *buf,
                                                               float version) {
  tour_assert(buf != NULL);
  return build(buf, version, [](ResponseWriter &w) {
    w.literal("<Success><GeneralSuccess/></Success>");
    return w.ok();
  });
}

TOUR_API gint32 tour_cgi_http_generate_record_success_message(char *buf,
                                                              gint32 recording_id,
                                                              float version) {
  tour_assert(buf != NULL);
  return build(buf, version, [recording_id](ResponseWriter &w) {
    w.literal("<Success><RecordSuccess><RecordingId>");
    w.decimal(recording_id);
    w.literal("</RecordingId></RecordSuccess></Success>");
    return w.ok();
  });
}

TOUR_API gint32 tour_cgi_http_generate_list_success_message(char *buf,
                                                            GPtrArray *entries,
                                                            float version) {
  tour_assert(buf != NULL);
  tour_assert(entries != NULL);
  for (guint i = 0; i < entries->len; i++) {
    const auto *entry = static_cast<const RecordingListEntry *>(entries->pdata[i]);
    tour_assert(entry != NULL);
    tour_assert(entry->nice_name != NULL);
    tour_assert(entry->status != NULL);
  }
  return build(buf, version, [entries](ResponseWriter &w) {
    w.literal("<Success><ListSuccess>");
    for (guint i = 0; i < entries->len && w.ok(); i++) {
      const auto *entry = static_cast<const RecordingListEntry *>(entries->pdata[i]);
      write_recording(w, entry->recording_id, entry->nice_name, entry->status, entry->camera,
                      entry->default_loop_delay);
    }
    w.literal("</ListSuccess></Success>");
    return w.ok();
  });
}

/* The same document from the catalogue's records, without the caller
 * copying them into entries: the slots that hold no tour (id -1) are left
 * out. */
TOUR_API gint32 recordedtour_cgi_generate_list_response(char *buf,
                                                        const RecordedTourInfo *infos,
                                                        gint32 count, float version) {
  tour_assert(buf != NULL);
  tour_assert(count <= 0 || infos != NULL);
  return build(buf, version, [infos, count](ResponseWriter &w) {
    w.literal("<Success><ListSuccess>");
    for (gint32 i = 0; i < count && w.ok(); i++) {
      const RecordedTourInfo &info = infos[i];
      if (info.id == -1)
        continue;
      /* The records are the caller's: their texts are read within their
       * fields even when a NUL is missing. */
      FieldText name(info.name), status(info.status);
      write_recording(w, info.id, name.c_str(), status.c_str(), info.camera, info.loopdelay);
    }
    w.literal("</ListSuccess></Success>");
    return w.ok();
  });
}

TOUR_API gint32 tour_cgi_http_generate_gsv_success_message(char *buf, float version) {
  tour_assert(buf != NULL);
  return build(buf, version, [](ResponseWriter &w) {
    w.literal("<Success><GetSchemaVersionsSuccess><SchemaVersion><VersionNumber>");
    w.one_decimal(schema_versions[0]);
    w.literal("</VersionNumber><Deprecated>");
    w.bytes(schema_deprecated[0], strlen(schema_deprecated[0]));
    w.literal("</Deprecated></SchemaVersion></GetSchemaVersionsSuccess></Success>");
    return w.ok();
  });
}

TOUR_API gint32 tour_cgi_http_generate_general_error_message(char *buf,
                                                             gint32 error_code,
                                                             const char *description,
                                                             float version) {
  tour_assert(buf != NULL);
  tour_assert(description != NULL);
  return build(buf, version, [error_code, description](ResponseWriter &w) {
    w.literal("<Error><GeneralError><ErrorCode>");
    w.decimal(error_code);
    w.literal("</ErrorCode><ErrorDescription>");
    w.text(description);
    w.literal("</ErrorDescription></GeneralError></Error>");
    return w.ok();
  });
}
