#!/usr/bin/env bash
# The mutation check: puts each named fault of scripts/mutants.txt into the
# product, one at a time, builds incrementally, runs only the tests that
# should catch it, and puts the code back. A fault no test catches is a
# behaviour no test guards: the check fails if any survives, if a fault no
# longer matches the code it was written for, or if the chosen tests fail
# without any fault.
#   bash scripts/mutants.sh [NAME-PATTERN]
# With a pattern (an extended regular expression), only the faults whose
# names match. Native faults use the plain build (build/); faults in the
# web page or the browser backend use the web build (build-web/) and
# Debian's Chromium.
set -uo pipefail
cd "$(dirname "$0")/.." || exit 2
pattern=${1:-}
table=scripts/mutants.txt
jobs=$(nproc)

# name, file, from, to, tests: one fault a block; blocks end at a blank line.
# The fault replaces the one place in the file that holds "from" with "to".
names=() files=() froms=() tos=() tests=()
add_block() {
  [ -n "$name" ] || return 0
  if [ -z "$pattern" ] || [[ $name =~ $pattern ]]; then
    names+=("$name") files+=("$file") froms+=("$from") tos+=("$to") tests+=("$test")
  fi
  name="" file="" from="" to="" test="" to_set=""
}
name="" file="" from="" to="" test="" to_set=""
while IFS= read -r line || [ -n "$line" ]; do
  case $line in
    "#"*) ;;
    "") add_block ;;
    "name: "*) name=${line#name: } ;;
    "file: "*) file=${line#file: } ;;
    # Repeated, "from:" and "to:" lines make a text of several lines.
    "from: "*) from+=${from:+$'\n'}${line#from: } ;;
    "to: "*) to+=${to_set:+$'\n'}${line#to: } to_set=1 ;;
    "to:") to+=${to_set:+$'\n'} to_set=1 ;;
    "tests: "*) test=${line#tests: } ;;
    *) echo "mutants: $table: cannot read: $line" >&2; exit 2 ;;
  esac
done <"$table"
add_block
[ ${#names[@]} -gt 0 ] || { echo "mutants: no fault matches '$pattern'" >&2; exit 2; }

is_web() { [[ $1 == web/* || $1 == host/web/* ]]; }
needs_web=0 needs_native=0
for f in "${files[@]}"; do if is_web "$f"; then needs_web=1; else needs_native=1; fi; done

saved=$(mktemp -d)
restore() {
  # Written anew rather than copied back with its old time, so that the
  # build sees the change and compiles the original again.
  if [ -n "${current:-}" ]; then
    cat "$saved/original" >"$current"
    current=""
  fi
}
trap 'restore; rm -rf "$saved"' EXIT
trap 'exit 130' INT TERM

build_native() { cmake --build build >"$saved/build.log" 2>&1; }
build_web() { cmake --build --preset web >"$saved/build.log" 2>&1; }
# Runs the tests of one fault; the names of those that failed go to $saved/failed.
run_tests() {
  local file=$1 selection=$2
  : >"$saved/failed"
  if is_web "$file"; then
    # "FILE.test.mjs: PATTERN" names another file of web/tests.
    local tests=browser.test.mjs
    if [[ $selection =~ ^([a-z.-]+\.test\.mjs):\ (.*)$ ]]; then
      tests=${BASH_REMATCH[1]} selection=${BASH_REMATCH[2]}
    fi
    (cd web/tests && node --test --test-concurrency=1 --test-name-pattern="$selection" "$tests") >"$saved/tests.log" 2>&1
    local status=$?
    # The failed tests themselves, indented under the suites that hold them.
    sed -n 's/^[[:space:]]\{2,\}not ok [0-9]* - //p' "$saved/tests.log" >"$saved/failed"
    grep -q "^# pass 0$" "$saved/tests.log" && [ $status -eq 0 ] && return 3
    return $status
  fi
  ctest --test-dir build -R "$selection" -j"$jobs" --timeout 300 >"$saved/tests.log" 2>&1
  local status=$?
  sed -n 's/^[[:space:]]*[0-9]* - \(.*\) (.*)$/\1/p' "$saved/tests.log" >"$saved/failed"
  # A selection that names no test would pass for nothing.
  grep -q "No tests were found" "$saved/tests.log" && return 3
  return $status
}

echo "mutants: building"
if [ $needs_native = 1 ]; then
  bash scripts/install-deps.sh >/dev/null
  [ -f build/build.ninja ] || cmake --preset default >/dev/null
  build_native || { cat "$saved/build.log" >&2; echo "mutants: the build fails without any fault" >&2; exit 1; }
fi
if [ $needs_web = 1 ]; then
  bash scripts/web.sh >"$saved/build.log" 2>&1 || { cat "$saved/build.log" >&2; exit 1; }
  (cd web/tests && npm ci --no-audit --no-fund --loglevel=error) >/dev/null
fi

# Every selection passes on the code as it is, or a kill would mean nothing.
echo "mutants: the chosen tests without any fault"
declare -A checked=()
for i in "${!names[@]}"; do
  key="$(is_web "${files[$i]}" && echo web || echo native):${tests[$i]}"
  [ -n "${checked[$key]:-}" ] && continue
  checked[$key]=1
  if ! run_tests "${files[$i]}" "${tests[$i]}"; then
    echo "mutants: tests '${tests[$i]}' fail (or name nothing) without any fault:" >&2
    # Each failure with its reason, then the end of the run.
    grep -A12 '^[[:space:]]*not ok' "$saved/tests.log" | grep -E 'not ok|error|expected|actual|Failure|Expected|Which is' >&2 || true
    tail -30 "$saved/tests.log" >&2
    exit 1
  fi
done

survived=0 broken=0
report=()
for i in "${!names[@]}"; do
  name=${names[$i]} file=${files[$i]} from=${froms[$i]} to=${tos[$i]}
  start=$SECONDS
  content=$(cat "$file"; printf x)
  content=${content%x}
  rest=${content#*"$from"}
  if [ "$rest" = "$content" ]; then
    report+=("STALE     $name: no longer found in $file")
    broken=$((broken + 1))
    continue
  fi
  if [[ $rest == *"$from"* ]]; then
    report+=("STALE     $name: found more than once in $file")
    broken=$((broken + 1))
    continue
  fi
  cp "$file" "$saved/original"
  current=$file
  printf '%s' "${content/"$from"/"$to"}" >"$file"
  if is_web "$file"; then build_web; else build_native; fi
  built=$?
  if [ $built -ne 0 ]; then
    verdict="NO BUILD  $name"
    broken=$((broken + 1))
  elif run_tests "$file" "${tests[$i]}"; then
    verdict="SURVIVED  $name"
    survived=$((survived + 1))
  else
    killer=$(head -1 "$saved/failed")
    verdict="killed    $name  by ${killer:-the chosen tests}"
  fi
  restore
  report+=("$verdict  ($((SECONDS - start)) s)")
  echo "${report[-1]}"
done

echo "mutants: putting the code back"
[ $needs_native = 1 ] && build_native
[ $needs_web = 1 ] && build_web

echo "=== mutants"
printf '%s\n' "${report[@]}"
echo "${#names[@]} faults: $((${#names[@]} - survived - broken)) killed, $survived survived, $broken stale or not building"
[ $survived -eq 0 ] && [ $broken -eq 0 ]
