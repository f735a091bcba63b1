/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* SPDX-FileCopyrightText: 2026 librecordedtour developers */

#include <errno.h>
#include <limits.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <syslog.h>

#include <recordedtour/version.h>

#include "catalogue_common.h"
#include "tourctl.h"

/* Finds the command named on the command line in these tables and runs it, with help, version and
   word lists answered on the way. A name has one word or two, the first of two being a group such
   as "recording", and the helpers below split and match names on that space. The tables are walked
   in this order up to their NULL name, and the first match wins. Handlers get the arguments with
   their last command word in argv[0], and their return value becomes the exit status. A table must
   be listed here to be reachable. */
static const struct tourctl_command *const tables[] = {
    tourctl_catalogue_commands,
    tourctl_catalogue_lock_commands,
    tourctl_recorded_tour_commands,
    tourctl_statuscache_commands,
    tourctl_recording_commands,
    tourctl_cgi_commands,
    tourctl_events_commands,
};

/* A macro, so that the compiler can join the text to a leading newline literal. */
#define EXIT_CODES                                                             \
  "exit status: 0 success, 1 the operation failed or was refused, 2 the "     \
  "command line was wrong\n"

/* Returns the code it was given, so that a caller can report and return in one statement. It adds
   the program name and the newline itself, so formats carry neither. */
int tourctl_fail(int code, const char *format, ...) {
  va_list ap;
  fputs("tourctl: ", stderr);
  va_start(ap, format);
  vfprintf(stderr, format, ap);
  va_end(ap);
  fputc('\n', stderr);
  return code;
}

/* Like tourctl_fail, but names the command, points to its help and returns the usage code in every
   case. */
int tourctl_usage_error(const char *command, const char *format, ...) {
  va_list ap;
  fprintf(stderr, "tourctl: %s: ", command);
  va_start(ap, format);
  vfprintf(stderr, format, ap);
  va_end(ap);
  fprintf(stderr, " (try tourctl %s --help)\n", command);
  return TOURCTL_USAGE;
}

static void print_usage_line(FILE *out, const struct tourctl_command *cmd) {
  /* The middle %s drops the space before empty args, as for "recording ls". */
  fprintf(out, "usage: tourctl %s%s%s\n  %s\n", cmd->name,
          cmd->args[0] ? " " : "", cmd->args, cmd->summary);
}

void tourctl_usage(const struct tourctl_command *cmd) {
  print_usage_line(stdout, cmd);
  /* The keys are the library's. */
  if (strstr(cmd->args, "KEY") != NULL) {
    char *keys = catalogue_key_names(", ");
    printf("  KEY: one of %s\n", keys);
    g_free(keys);
  }
  fputs(EXIT_CODES, stdout);
}

/* Parses a whole decimal number; 0 on success, -1 if text is not one, -2 if
 * it is out of the range of an int32. */
static int parse_int(const char *text, int *value) {
  char *end = NULL;
  errno = 0;
  long long v = strtoll(text, &end, 10);
  /* strtoll skips leading blanks by itself, so a space or tab is refused here. "12x" leaves end at
     the x, and an empty text is no number either. */
  if (text[0] == '\0' || *end != '\0' || text[0] == ' ' || text[0] == '\t')
    return -1;
  /* 3000000000 fits a long long and fails the int limits; a number too long even for that sets
     ERANGE. */
  if (errno == ERANGE || v < INT_MIN || v > INT_MAX)
    return -2;
  *value = (int)v;
  return 0;
}

/* Turns the codes of parse_int into messages and applies the caller's inclusive range. *value is
   written on success alone, so a caller's default survives an error. With min 0, "-1" is reported
   as out of range. */
int tourctl_parse_number(const char *what, const char *text, int min, int max,
                         int *value) {
  int v = 0;
  int rc = parse_int(text, &v);
  if (rc == -1)
    return tourctl_fail(TOURCTL_USAGE, "%s '%s' is not a whole number", what, text);
  if (rc == -2 || v < min || v > max)
    return tourctl_fail(TOURCTL_USAGE, "%s '%s' is out of range (%d to %d)", what,
                        text, min, max);
  *value = v;
  return TOURCTL_OK;
}

/* Looks at the arguments after argv[0], wherever the option stands, so help wins even over
   arguments that are otherwise wrong. */
int tourctl_wants_help(int argc, char **argv) {
  for (int i = 1; i < argc; i++)
    if (strcmp(argv[i], "-h") == 0 || strcmp(argv[i], "--help") == 0)
      return 1;
  return 0;
}

static void print_help(FILE *out) {
  fputs("usage: tourctl COMMAND [ARGS...]\n"
        "       tourctl COMMAND --help\n"
        "       tourctl --version\n"
        "       tourctl --list-keys | --list-statuses\n\ncommands:\n", out);
  for (size_t t = 0; t < sizeof tables / sizeof tables[0]; t++)
    for (const struct tourctl_command *c = tables[t]; c->name; c++)
      fprintf(out, "  %-18s %s\n", c->name, c->summary);
  fputs("\n" EXIT_CODES, out);
}

/* The length of the group word of a two-word command name ("events watch"),
 * or 0 for a one-word name. */
static size_t group_length(const struct tourctl_command *c) {
  const char *space = strchr(c->name, ' ');
  return space != NULL ? (size_t)(space - c->name) : 0;
}

static int in_group(const struct tourctl_command *c, const char *group) {
  size_t n = group_length(c);
  /* The group must match in full: "rec" already differs within the 9 bytes of "recording", and
     "recordings" matches those but has an s at index 9. Since strncmp comes first, group[n] is not
     read past the end of a shorter word. */
  return n > 0 && strncmp(c->name, group, n) == 0 && group[n] == '\0';
}

/* The commands of a group, e.g. "ls, export, import, rm" for "recording";
 * NULL if the group has none (newly allocated, free). */
static char *group_members(const char *group) {
  /* One byte for the terminator. A member then adds its full name and two bytes for the separator,
     which is more than is used, since the group word is left out of the list: "recording ls"
     reserves 14 bytes and needs at most 4. */
  size_t size = 1;
  for (size_t t = 0; t < sizeof tables / sizeof tables[0]; t++)
    for (const struct tourctl_command *c = tables[t]; c->name; c++)
      if (in_group(c, group))
        size += strlen(c->name) + 2;
  if (size == 1)
    return NULL;
  /* Zeroed memory makes the list an empty string, which strcat and the test of list[0] depend on. */
  char *list = calloc(1, size);
  if (list == NULL)
    return NULL;
  for (size_t t = 0; t < sizeof tables / sizeof tables[0]; t++)
    for (const struct tourctl_command *c = tables[t]; c->name; c++)
      if (in_group(c, group)) {
        if (list[0])
          strcat(list, ", ");
        strcat(list, c->name + group_length(c) + 1);
      }
  return list;
}

static void print_group_help(const char *group) {
  int first = 1;
  for (size_t t = 0; t < sizeof tables / sizeof tables[0]; t++)
    for (const struct tourctl_command *c = tables[t]; c->name; c++)
      if (in_group(c, group)) {
        /* Puts an empty line between the entries, but none before the first. */
        if (!first)
          putchar('\n');
        print_usage_line(stdout, c);
        first = 0;
      }
  fputs("\n" EXIT_CODES, stdout);
}

/* A command name may have two words ("events watch"). */
static const struct tourctl_command *find(int argc, char **argv, int *words) {
  for (size_t t = 0; t < sizeof tables / sizeof tables[0]; t++)
    for (const struct tourctl_command *c = tables[t]; c->name; c++) {
      if (group_length(c) == 0 && strcmp(c->name, argv[1]) == 0) {
        *words = 1;
        return c;
      }
      /* The count is tested first because argv[2] is an argument only when argc is above 2. */
      if (argc > 2 && in_group(c, argv[1]) &&
          strcmp(c->name + group_length(c) + 1, argv[2]) == 0) {
        *words = 2;
        return c;
      }
    }
  return NULL;
}

/* tourctl's own version is that of the headers it was compiled with; the
 * library it runs with may be another. */
static int print_version(void) {
  const char *library = recordedtour_version(NULL, NULL, NULL);
  printf("tourctl %s\nlibrecordedtour %s", RECORDEDTOUR_VERSION_STRING, library);
  if (strcmp(library, RECORDEDTOUR_VERSION_STRING) != 0)
    printf(" (differs from the headers that tourctl was compiled with, %s)",
           RECORDEDTOUR_VERSION_STRING);
  putchar('\n');
  return TOURCTL_OK;
}

/* The catalogue's keys or the status words, one a line, as the library
 * knows them: for scripts and the shell completion. */
static int print_words(const char *option) {
  /* main passes one of two options, so the other branch means --list-statuses. */
  if (strcmp(option, "--list-keys") == 0) {
    gint32 count = 0;
    const RecordedTourKey *keys = recordedtour_catalogue_keys(&count);
    for (gint32 k = 0; k < count; k++)
      puts(keys[k].name);
  } else {
    for (const char *const *w = catalogue_status_words; *w; w++)
      puts(*w);
  }
  return TOURCTL_OK;
}

/* Answers the options that stand in place of a command first, then looks up the command. An
   unknown name may still be a group, which is why the group's members are fetched before the error
   is chosen. */
int main(int argc, char **argv) {
  /* The library logs to syslog; an operator at a terminal sees it too. */
  openlog("tourctl", LOG_PERROR, LOG_USER);
  if (argc < 2)
    return tourctl_fail(TOURCTL_USAGE, "no command given (try tourctl --help)");
  if (strcmp(argv[1], "-h") == 0 || strcmp(argv[1], "--help") == 0 ||
      strcmp(argv[1], "help") == 0) {
    print_help(stdout);
    return TOURCTL_OK;
  }
  if (strcmp(argv[1], "-V") == 0 || strcmp(argv[1], "--version") == 0)
    return print_version();
  if (strcmp(argv[1], "--list-keys") == 0 || strcmp(argv[1], "--list-statuses") == 0)
    return print_words(argv[1]);
  int words = 0;
  const struct tourctl_command *cmd = find(argc, argv, &words);
  if (cmd == NULL) {
    char *members = group_members(argv[1]);
    int rc;
    if (members == NULL)
      rc = tourctl_fail(TOURCTL_USAGE, "unknown command '%s' (try tourctl --help)",
                        argv[1]);
    else if (argc > 2 && tourctl_wants_help(argc - 1, argv + 1)) {
      print_group_help(argv[1]);
      rc = TOURCTL_OK;
    } else if (argc == 2)
      rc = tourctl_usage_error(argv[1], "a sub-command is needed (one of %s)", members);
    else
      rc = tourctl_usage_error(argv[1], "unknown sub-command '%s' (one of %s)", argv[2],
                               members);
    /* The list is NULL for an unknown group, which free accepts. */
    free(members);
    return rc;
  }
  int sub_argc = argc - words;
  /* For "tourctl recording export 3 out" words is 2, so the handler gets argc 3 and argv "export",
     "3", "out". */
  char **sub_argv = argv + words;
  /* Answered before the handler runs, so asking for help does not start the operation. */
  if (tourctl_wants_help(sub_argc, sub_argv)) {
    tourctl_usage(cmd);
    return TOURCTL_OK;
  }
  return cmd->run(sub_argc, sub_argv);
}
