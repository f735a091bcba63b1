/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* The channel through which a writer process tells the test what it is
 * doing: each write of the catalogue first sends the whole new catalogue
 * (through the table of the writes' system calls, catalogue/replace_file.h),
 * then does the real work. Every message is a
 * single write of at most PIPE_BUF bytes to a pipe, so a SIGKILL never leaves
 * half a message: the reader sees a message whole or not at all. */
#pragma once

#include <string>
#include <vector>

namespace tour_test {

enum class ReportTag : char {
  ready = 'Y',   /* the writer has opened the catalogue and starts */
  op = 'O',      /* an operation starts; the payload names it */
  rewrite = 'W', /* the catalogue is about to be replaced by the payload */
  done = 'D',    /* the operation begun last has returned */
};

struct Report {
  ReportTag tag;
  std::string payload;
};

/* From now on this process reports every write of the catalogue to fd (-1:
 * no more reports). */
void report_rewrites_to(int fd);
/* Sends one message to the fd set above; aborts if it cannot go whole. */
void send_report(ReportTag tag, const std::string &payload);

/* Splits what was read from the pipe into messages. FALSE if the bytes end
 * inside a message or hold an unknown tag. */
bool parse_reports(const std::string &bytes, std::vector<Report> *reports);

} // namespace tour_test
