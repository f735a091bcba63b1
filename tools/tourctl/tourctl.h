/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

/* tourctl: the operator's and developer's command line to the tour library.
 * Each subsystem's commands live in a file of their own and are listed in a
 * table that main.c walks. */
#ifndef TOURCTL_H
#define TOURCTL_H

/* Exit codes. */
#define TOURCTL_OK 0
#define TOURCTL_FAILED 1 /* the operation was refused or failed */
#define TOURCTL_USAGE 2  /* the command line was wrong */

struct tourctl_command {
  const char *name;    /* e.g. "list", or "events watch" for a sub-command */
  const char *args;    /* the synopsis after the name, for --help */
  const char *summary; /* one line */
  /* argv[0] is the command's last word; returns one of the exit codes */
  int (*run)(int argc, char **argv);
};

/* Each table ends with an entry whose name is NULL. */
extern const struct tourctl_command tourctl_catalogue_commands[];
extern const struct tourctl_command tourctl_catalogue_lock_commands[];
extern const struct tourctl_command tourctl_recorded_tour_commands[];
extern const struct tourctl_command tourctl_statuscache_commands[];
extern const struct tourctl_command tourctl_recording_commands[];
extern const struct tourctl_command tourctl_cgi_commands[];
extern const struct tourctl_command tourctl_events_commands[];

/* The arguments of a command on one PTZ head: exactly n_words words (into
 * words[]) and an optional "--index N" (into *index, default 0). TOURCTL_OK,
 * or TOURCTL_USAGE with the usage error printed. */
int tourctl_head_args(const char *command, int argc, char **argv, char **words,
                      int n_words, unsigned *index);

/* Prints "tourctl: <message>" on stderr; returns code. */
int tourctl_fail(int code, const char *format, ...)
    __attribute__((format(printf, 2, 3)));
/* Prints "tourctl: <command>: <message> (try tourctl <command> --help)" on
 * stderr; returns TOURCTL_USAGE. */
int tourctl_usage_error(const char *command, const char *format, ...)
    __attribute__((format(printf, 2, 3)));
/* Prints the usage of cmd, with the exit codes, on stdout. */
void tourctl_usage(const struct tourctl_command *cmd);
/* Parses the argument called what (e.g. "slot", "--camera") as a whole
 * decimal number from min to max. TOURCTL_OK, or TOURCTL_USAGE with the
 * error printed: not a whole number, or out of range. */
int tourctl_parse_number(const char *what, const char *text, int min, int max,
                         int *value);
/* TRUE when argv holds -h or --help. */
int tourctl_wants_help(int argc, char **argv);

#endif
