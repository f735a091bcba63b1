/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* Where the files of the library lie, as tourctl needs to know for what it
 * reads itself (the library's own operations find them on their own). The
 * tool has one definition, from the build's settings; the sandboxed test
 * build of tourctl has another. */
#ifndef TOURCTL_PATHS_H
#define TOURCTL_PATHS_H

/* The directory of the catalogue and of the recording files. */
const char *tourctl_etc_dir(void);
/* The directory of the temporary recording files. */
const char *tourctl_tmp_dir(void);
/* The name of the catalogue semaphore (without the leading slash). */
const char *tourctl_sem_name(void);

#endif
