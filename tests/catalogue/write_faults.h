/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* Injected faults for the catalogue's writes, where no real one can be made
 * on demand: this test program replaces GLib's whole-file writes with
 * versions that fail when told to and otherwise do the real work. */
#pragma once

#include <set>
#include <string>

namespace tour_test {

/* From now on, the calls of g_file_set_contents and g_file_set_contents_full
 * numbered in failing
 * (counting from 1) fail with the message "injected fault". */
void fail_file_writes(std::set<int> failing);
/* How many times either was called since fail_file_writes. */
int file_write_calls();

} // namespace tour_test
