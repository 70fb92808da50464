#!/usr/bin/env bash
# The bash completion as bash-completion runs it: "--" completes to every
# option --help names, and an option's value to what the option takes.
#   check_completion.sh MIMLOW COMPLETION_FILE
set -euo pipefail
mimlow=$1
export PATH="$(dirname "$mimlow"):$PATH"
source /usr/share/bash-completion/bash_completion
source "$2"

complete_line() {
  COMP_LINE=$1
  COMP_POINT=${#COMP_LINE}
  read -ra COMP_WORDS <<<"$COMP_LINE"
  [[ $COMP_LINE == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _mimlow mimlow "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  printf '%s\n' "${COMPREPLY[@]}" | sort
}

expected=$("$mimlow" --help | grep -o -- '--[a-z][a-z-]*' | sort -u)
offered=$(complete_line "mimlow --" | sort -u)
if [[ $expected != "$offered" ]]; then
  echo "completion of -- differs from --help:" >&2
  diff <(echo "$expected") <(echo "$offered") >&2 || true
  exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/folder"
touch "$work/a.wav" "$work/b.mp4" "$work/c.txt"
cd "$work"
[[ $(complete_line "mimlow --speaker ") == "a.wav"*"folder"* ]] || { echo "--speaker does not offer .wav files" >&2; exit 1; }
[[ $(complete_line "mimlow --screen ") != *"a.wav"* ]] || { echo "--screen offers a .wav file" >&2; exit 1; }
[[ $(complete_line "mimlow --res ") == "folder" ]] || { echo "--res does not offer only folders" >&2; exit 1; }
# An option whose help gives one short range of whole numbers for its value
# is offered each of them, and no other.
ranges=0
while read -r option line; do
  mapfile -t found < <(grep -o '\b[0-9]\+ to [0-9]\+\b' <<<"$line")
  [[ ${#found[@]} -eq 1 ]] || continue
  read -r low _ high <<<"${found[0]}"
  ((high - low <= 64)) || continue
  ranges=$((ranges + 1))
  offered=$(complete_line "mimlow $option " | sort -n | xargs)
  [[ $offered == "$(seq -s ' ' "$low" "$high")" ]] ||
    { echo "$option offers '$offered', but --help says $low to $high" >&2; exit 1; }
done < <("$mimlow" --help | sed -n 's/^ *\(--[a-z-]*\) [A-Z]/\1 /p')
[[ $ranges -gt 0 ]] || { echo "--help gives no short range; --scale's was expected" >&2; exit 1; }
