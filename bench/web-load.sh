#!/usr/bin/env bash
# The web edition's loading: the site's size as sent, navigation to the
# first frame on a phone's slow network (bench/web-load.mjs), and
# Lighthouse's mobile performance score (its simulated phone on a slow
# network), run after run, on Debian's Chromium, headless, with the flags
# the web tests give it, on the site as scripts/serve-web.sh serves it on
# the loopback address. Lighthouse is the version pinned in
# bench/lighthouse/. Needs a built site (scripts/web.sh).
# Usage: bench/web-load.sh [first-frame-runs] [lighthouse-runs]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${2:-3}
[ -f build-web/site/index.html ] || { echo "bench/web-load: build the site first: bash scripts/web.sh" >&2; exit 2; }
[ -d web/tests/node_modules ] || (cd web/tests && npm ci --no-audit --no-fund)
[ -d bench/lighthouse/node_modules ] || (cd bench/lighthouse && npm ci --no-audit --no-fund)
node bench/web-load.mjs "${1:-5}"

flags="--headless=new --use-fake-ui-for-media-stream --use-fake-device-for-media-stream --autoplay-policy=no-user-gesture-required --mute-audio"
# Chromium's sandbox refuses to run as root.
[ "$(id -u)" != 0 ] || flags="$flags --no-sandbox"

out=$(mktemp -d)
exec 3< <(exec bash scripts/serve-web.sh 0)
server=$!
trap 'kill "$server" 2>/dev/null; rm -rf "$out"' EXIT
read -r line <&3
url=$(grep -o 'http://[^ ]*/' <<<"$line" | sed 's#//localhost:#//127.0.0.1:#')

scores=()
for run in $(seq "$runs"); do
  CHROME_PATH=${CHROMIUM:-/usr/bin/chromium} bench/lighthouse/node_modules/.bin/lighthouse "$url" \
    --only-categories=performance --chrome-flags="$flags" --output=json --output-path="$out/$run.json" --quiet
  scores+=("$(node -e '
    const r = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8"));
    const a = (id) => r.audits[id].displayValue;
    console.log(`${Math.round(r.categories.performance.score * 100)} (FCP ${a("first-contentful-paint")}, LCP ${a("largest-contentful-paint")}, TBT ${a("total-blocking-time")}, SI ${a("speed-index")}, CLS ${a("cumulative-layout-shift")})`);
  ' "$out/$run.json")")
  echo "run $run: performance ${scores[-1]}"
done
echo "Lighthouse $(bench/lighthouse/node_modules/.bin/lighthouse --version), mobile performance of $runs runs: $(printf '%s\n' "${scores[@]}" | cut -d' ' -f1 | paste -sd' ')"
