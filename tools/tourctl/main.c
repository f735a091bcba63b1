/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

#include <errno.h>
#include <limits.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <syslog.h>

#include "tourctl.h"

static const struct tourctl_command *const tables[] = {
    tourctl_catalogue_commands,
    tourctl_catalogue_lock_commands,
    tourctl_recorded_tour_commands,
    tourctl_statuscache_commands,
    tourctl_recording_commands,
    tourctl_cgi_commands,
    tourctl_events_commands,
    tourctl_demo_commands,
};

int tourctl_fail(int code, const char *format, ...) {
  va_list ap;
  fputs("tourctl: ", stderr);
  va_start(ap, format);
  vfprintf(stderr, format, ap);
  va_end(ap);
  fputc('\n', stderr);
  return code;
}

void tourctl_usage(const struct tourctl_command *cmd, int to_stderr) {
  FILE *out = to_stderr ? stderr : stdout;
  fprintf(out, "usage: tourctl %s%s%s\n  %s\n", cmd->name,
          cmd->args[0] ? " " : "", cmd->args, cmd->summary);
}

int tourctl_parse_int(const char *text, int *value) {
  char *end = NULL;
  errno = 0;
  long v = strtol(text, &end, 10);
  if (text[0] == '\0' || *end != '\0' || errno != 0 || v < INT_MIN || v > INT_MAX)
    return -1;
  *value = (int)v;
  return 0;
}

int tourctl_wants_help(int argc, char **argv) {
  for (int i = 1; i < argc; i++)
    if (strcmp(argv[i], "-h") == 0 || strcmp(argv[i], "--help") == 0)
      return 1;
  return 0;
}

static void print_help(FILE *out) {
  fputs("usage: tourctl COMMAND [ARGS...]\n"
        "       tourctl COMMAND --help\n\ncommands:\n", out);
  for (size_t t = 0; t < sizeof tables / sizeof tables[0]; t++)
    for (const struct tourctl_command *c = tables[t]; c->name; c++)
      fprintf(out, "  %-18s %s\n", c->name, c->summary);
}

/* A command name may have two words ("events watch"). */
static const struct tourctl_command *find(int argc, char **argv, int *words) {
  for (size_t t = 0; t < sizeof tables / sizeof tables[0]; t++)
    for (const struct tourctl_command *c = tables[t]; c->name; c++) {
      const char *space = strchr(c->name, ' ');
      if (space == NULL && strcmp(c->name, argv[1]) == 0) {
        *words = 1;
        return c;
      }
      if (space != NULL && argc > 2 &&
          strncmp(c->name, argv[1], (size_t)(space - c->name)) == 0 &&
          argv[1][space - c->name] == '\0' && strcmp(space + 1, argv[2]) == 0) {
        *words = 2;
        return c;
      }
    }
  return NULL;
}

int main(int argc, char **argv) {
  /* The library logs to syslog; an operator at a terminal sees it too. */
  openlog("tourctl", LOG_PERROR, LOG_USER);
  if (argc < 2) {
    print_help(stderr);
    return TOURCTL_USAGE;
  }
  if (strcmp(argv[1], "-h") == 0 || strcmp(argv[1], "--help") == 0 ||
      strcmp(argv[1], "help") == 0) {
    print_help(stdout);
    return TOURCTL_OK;
  }
  int words = 0;
  const struct tourctl_command *cmd = find(argc, argv, &words);
  if (cmd == NULL)
    return tourctl_fail(TOURCTL_USAGE, "unknown command '%s' (try tourctl --help)",
                        argv[1]);
  int sub_argc = argc - words;
  char **sub_argv = argv + words;
  if (tourctl_wants_help(sub_argc, sub_argv)) {
    tourctl_usage(cmd, 0);
    return TOURCTL_OK;
  }
  return cmd->run(sub_argc, sub_argv);
}
