#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# SPDX-FileCopyrightText: 2026 librecordedtour developers

# tourctl's man page and bash completion.
#
#   docs.sh manpage TOURCTL_1 TOURCTL    the built page renders without a
#                                        warning and names every command
#                                        that tourctl --help lists
#   docs.sh completion SCRIPT TOURCTL    the completion script, sourced,
#                                        completes commands, sub-commands
#                                        and options, and the keys and
#                                        status words that TOURCTL lists
set -uo pipefail
mode=$1
source "$(dirname "${BASH_SOURCE[0]}")/../harness/assert.sh"

case $mode in
manpage)
  page=$2 tourctl=$3
  if ! command -v man >/dev/null; then
    echo "SKIPPED: man is not installed (package man-db)"
    exit 77
  fi
  # From standard input: man may read the page as another user, who might
  # not be able to enter the build tree.
  warnings=$(MANWIDTH=80 man -l --warnings=w - <"$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man -l warns: $warnings"
  text=$(MANWIDTH=80 man -l - <"$page" 2>/dev/null | sed 's/.\x08//g')
  [ -n "$text" ] || fail "the page renders empty"
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" ENVIRONMENT FILES; do
    grep -qx "$section" <<<"$text" || fail "no section $section"
  done
  # Every command and sub-command of the tool's own list has an entry.
  commands=$(${TOUR_TEST_EMULATOR:-} "$tourctl" --help | sed -n 's/^  \([a-z][a-z-]*\( [a-z][a-z-]*\)\?\)  .*/\1/p')
  [ -n "$commands" ] || fail "tourctl --help lists no commands"
  while IFS= read -r command; do
    grep -qE "^       $command( |$)" <<<"$text" || fail "no entry for '$command'"
  done <<<"$commands"
  for variable in EVENTBUS_ADDRESS STATUSCACHE_SIM_DIR; do
    grep -qF "$variable" <<<"$text" || fail "environment variable $variable missing"
  done
  for file in /etc/recordedtour/recordedtour.conf /etc/recordedtour/rectourN /tmp/rectourN; do
    grep -qF "$file" <<<"$text" || fail "file $file missing"
  done
  ;;
completion)
  script=$2 tool=$3
  # The completion asks "tourctl" on the PATH for the keys and the status
  # words: here the tool of this build (through the emulator in a cross
  # build).
  bin=$(mktemp -d)
  trap 'rm -rf "$bin"' EXIT
  printf '#!/bin/sh\nexec %s "%s" "$@"\n' "${TOUR_TEST_EMULATOR:-}" "$tool" >"$bin/tourctl"
  chmod +x "$bin/tourctl"
  PATH=$bin:$PATH
  # Rows: the command line, with ~ at the cursor | words expected among the
  # completions | words that must not be offered (each at most once).
  table=$(cat <<'TABLE'
tourctl ~               | init check list show create delete get set unlock recording respond position status events sim --help --version | demo
tourctl re~             | recording respond | init list
tourctl recording ~     | ls export import rm --help | list
tourctl respond ~       | list record success schema error | ls
tourctl respond l~      | list | record
tourctl respond list --~ | --version --body --error-response --help |
tourctl respond record 3 --~ | --version --body | --error-response
tourctl events ~        | watch |
tourctl events watch --~ | --channel --count |
tourctl sim ~           | position short-reads event |
tourctl sim event ~     | owner preset move |
tourctl create --~      | --id --name --camera --status --loopdelay --force |
tourctl --l~            | --list-keys --list-statuses | --help
tourctl create --status ~ | stopped playing recording |
tourctl list --~        | --all --help | --force
tourctl init --~        | --force |
tourctl get 3 ~         | name status id camera loopdelay |
tourctl set 3 ~         | name status id camera loopdelay |
tourctl set 3 name x --~ | --force --help |
tourctl status 3 ~      | stopped playing recording |
tourctl position --~    | --index |
TABLE
)
  check_completions() {
    # shellcheck disable=SC1090
    source "$script" || { fail "cannot source $script"; return; }
    complete -p tourctl >/dev/null 2>&1 || fail "no completion registered for tourctl"
    while IFS='|' read -r line want unwanted; do
      line=${line%%~*}
      read -ra COMP_WORDS <<<"$line"
      # A space before the cursor starts a new, empty word.
      [[ $line == *" " ]] && COMP_WORDS+=("")
      COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
      COMP_LINE=$line COMP_POINT=${#line}
      COMPREPLY=()
      _tourctl tourctl "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]:-}"
      got=" ${COMPREPLY[*]} "
      for w in $want; do
        [[ $got == *" $w "* ]] || fail "$1: '$line': '$w' not offered (got:$got)"
        [[ $got == *" $w "*" $w "* ]] && fail "$1: '$line': '$w' offered twice (got:$got)"
      done
      for w in $unwanted; do
        [[ $got == *" $w "* ]] && fail "$1: '$line': '$w' offered (got:$got)"
      done
    done <<<"$table"
    return 0
  }
  # Alone, and as bash-completion loads it.
  check_completions alone
  framework=/usr/share/bash-completion/bash_completion
  if [ -r "$framework" ]; then
    # shellcheck disable=SC1090
    (source "$framework" && check_completions "with bash-completion"; exit "$failures") ||
      failures=$((failures + 1))
  else
    echo "note: $framework not installed: checked without it only"
  fi
  ;;
*)
  echo "usage: docs.sh manpage TOURCTL_1 TOURCTL | completion SCRIPT TOURCTL" >&2
  exit 2
  ;;
esac
[ "$failures" -eq 0 ] && echo "all checks passed"
[ "$failures" -eq 0 ]
