#!/usr/bin/env bash
# The manual page and the bash completion script against the tool itself:
# every verb and every long option of each verb's help is in both, the page
# reads without roff warnings (where groff is installed), and the completion
# answers a few typical half-typed words.
# Usage: manual-and-completion-test.sh TOOL MANUAL COMPLETION
set -euo pipefail
tool="$1" manual="$2" completion="$3"
failures=0
fail() { echo "$*" >&2; failures=$((failures + 1)); }

verbs="inspect pack unpack export-json check export-gltf import-gltf help"
for verb in $verbs; do
  grep -q "^\.BI\? \"\?$verb\b" "$manual" || grep -q "\"$verb " "$manual" || fail "the manual page lacks the verb $verb"
  grep -qw -- "$verb" "$completion" || fail "the completion lacks the verb $verb"
  for option in $("$tool" "$verb" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
    grep -q -- "${option//-/\\\\-}" "$manual" || fail "the manual page lacks $option of $verb"
    grep -q -- "$option" "$completion" || fail "the completion lacks $option of $verb"
  done
done

if command -v groff > /dev/null; then
  warnings="$(groff -man -Tutf8 -ww -z "$manual" 2>&1 || true)"
  [[ -z "$warnings" ]] || fail "the manual page has roff warnings: $warnings"
fi

# shellcheck source=/dev/null
source "$completion"
complete_words() {  # the words typed, the last one half; prints the answers
  COMP_WORDS=("$@")
  COMP_CWORD=$(($# - 1))
  _norva_velmar
  echo "${COMPREPLY[*]}"
}
check_completion() {  # expected answers, then the words
  local expected="$1"
  shift
  local got
  got="$(complete_words "$@")"
  [[ "$got" == "$expected" ]] || fail "completing '$*' gives '$got', not '$expected'"
}
check_completion "pack" norva-velmar pa
check_completion "export-json export-gltf" norva-velmar ex
check_completion "import-gltf" norva-velmar im
check_completion "--binary" norva-velmar export-gltf lib --bi
check_completion "--force" norva-velmar pack lib --fo
check_completion "--library" norva-velmar export-json blob --li
check_completion "--json" norva-velmar inspect x --js
check_completion "unpack" norva-velmar help unp
check_completion "--version" norva-velmar --vers

if ((failures > 0)); then
  echo "manual and completion: $failures fault(s)" >&2
  exit 1
fi
echo "manual and completion: both cover every verb and option"
