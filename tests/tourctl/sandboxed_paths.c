/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* The sandboxed build of tourctl, for its tests only: the same commands,
 * linked with the library's objects and tests/harness/tool_sandbox.c, which
 * sets the library's paths and semaphore name from the environment and
 * prints its log lines on stderr. tourctl finds its paths where the library
 * has them. The shipped tourctl has no such file and reads no environment. */
#include "base/paths.h"

