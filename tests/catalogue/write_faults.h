/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* Injected faults for the catalogue's writes, where no real one can be made
 * on demand, through the table of system calls of the catalogue's writes
 * (catalogue/replace_file.h): a whole write that fails when told to, and a
 * chosen step of every write that fails. */
#pragma once

#include <set>
#include <string>

namespace tour_test {

/* From now on, the writes of the catalogue numbered in failing (counting
 * from 1) fail with ENOSPC before they begin. Puts back the table's other
 * calls too. */
void fail_file_writes(std::set<int> failing);
/* How many writes of the catalogue began since fail_file_writes. */
int file_write_calls();

} // namespace tour_test
