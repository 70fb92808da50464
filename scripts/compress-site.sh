#!/usr/bin/env bash
# Puts a Brotli and a gzip copy beside each file of a site (FILE.br, FILE.gz),
# for servers that send a file's copy to a browser that takes it, as
# scripts/serve-web.sh does. A copy newer than its file is kept.
#   scripts/compress-site.sh SITE_DIR
set -euo pipefail
site=${1:?usage: compress-site.sh SITE_DIR}
[ -d "$site" ] || { echo "compress-site: no folder $site" >&2; exit 2; }
command -v brotli >/dev/null || { echo "compress-site: needs brotli (bash scripts/install-deps.sh web)" >&2; exit 2; }
while IFS= read -r -d '' file; do
  # Each copy carries its file's time, which the server compares.
  [ -f "$file.br" ] && ! [ "$file.br" -ot "$file" ] || brotli --best --force --output="$file.br" -- "$file"
  [ -f "$file.gz" ] && ! [ "$file.gz" -ot "$file" ] || gzip --best --no-name --keep --force -- "$file"
  touch --reference="$file" -- "$file.br" "$file.gz"
done < <(find "$site" -type f ! -name '*.br' ! -name '*.gz' -print0)
