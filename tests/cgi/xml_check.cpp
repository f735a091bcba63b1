// SPDX-License-Identifier: LGPL-2.1-or-later
// SPDX-FileCopyrightText: 2026 librecordedtour developers

#include "xml_check.h"

#include <glib.h>
#include <glib/gstdio.h>
#include <sys/wait.h>

namespace cgi_test {

bool well_formed(const std::string &document, std::string *errors) {
  GError *error = nullptr;
  char *path = nullptr;
  const int fd = g_file_open_tmp("cgi-body-XXXXXX.xml", &path, &error);
  if (fd < 0) {
    *errors = error->message;
    g_error_free(error);
    return false;
  }
  // Only the unique name is needed from here on, since g_file_set_contents opens the file by path
  // itself.
  close(fd);
  bool ok = false;
  if (!g_file_set_contents(path, document.data(), (gssize)document.size(), &error)) {
    *errors = error->message;
    g_clear_error(&error);
  } else {
    const char *argv[] = {TOUR_XMLLINT, "--noout", "--nonet", path, nullptr};
    char *out = nullptr, *err = nullptr;
    int status = 0;
    // TRUE means only that xmllint was started and waited for; its verdict is in status and err.
    if (!g_spawn_sync(nullptr, const_cast<char **>(argv), nullptr, G_SPAWN_DEFAULT,
                      nullptr, nullptr, &out, &err, &status, &error)) {
      *errors = error->message;
      g_clear_error(&error);
    } else {
      // A warning printed with exit code 0 still counts as a complaint, because stderr must be
      // empty too.
      ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && err[0] == '\0';
      *errors = err;
    }
    // Both are still null if the spawn failed, which g_free accepts.
    g_free(out);
    g_free(err);
  }
  g_unlink(path);
  g_free(path);
  return ok;
}

} // namespace cgi_test
