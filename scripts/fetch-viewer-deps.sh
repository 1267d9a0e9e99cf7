#!/usr/bin/env bash
# Fetches the renderer that the page of `vexcld view` embeds: three.js from the npm registry
# at a pinned version, checked against the pinned SHA-512 of its package, and writes into DIR
#   three.js      the minified module with its export list turned into one object, THREE,
#                 so that it runs inline in the page's module script
#   LICENSE       its licence, which the page carries
# Nothing is written unless every step succeeded. Exits 0 at once when DIR holds this
# version already.
# Usage: scripts/fetch-viewer-deps.sh DIR
set -euo pipefail

version=0.160.1
sha512=060976c0f272a43399d6cb40c707d601c2745907fb433969b6cc648d889444fcfe9f99384410cbb2afba7fd63be536319fa6872dc5b3f89366c133975ab41305

[ $# -eq 1 ] || { echo "usage: fetch-viewer-deps.sh DIR" >&2; exit 2; }
dir=$1
if [ -f "$dir/VERSION" ] && [ "$(cat "$dir/VERSION")" = "$version" ]; then exit 0; fi
command -v npm >/dev/null || { echo "fetch-viewer-deps.sh: npm is not installed" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && npm pack "three@$version" --silent >/dev/null) ||
  { echo "fetch-viewer-deps.sh: npm could not fetch three@$version" >&2; exit 1; }
tarball="$work/three-$version.tgz"
echo "$sha512  $tarball" | sha512sum --check --status ||
  { echo "fetch-viewer-deps.sh: three@$version does not match its pinned SHA-512" >&2; exit 1; }
tar -xzf "$tarball" -C "$work" package/build/three.module.min.js package/LICENSE

module="$work/package/build/three.module.min.js"
# The module ends with its one export statement, export{a as A,b as B,...};
[ "$(grep -o 'export{' "$module" | wc -l)" -eq 1 ] ||
  { echo "fetch-viewer-deps.sh: unexpected export statements in three.js" >&2; exit 1; }
list=$(grep -o 'export{[^}]*};*$' "$module") ||
  { echo "fetch-viewer-deps.sh: three.js does not end with its export list" >&2; exit 1; }
names=$(printf '%s' "${list#export\{}" | sed 's/};*$//' | tr ',' '\n' |
  sed -E 's/^([^ ]+) as ([^ ]+)$/\2:\1/' | paste -sd, -)
{
  sed 's/export{[^}]*};*$//' "$module"
  printf '\nconst THREE={%s};\n' "$names"
} > "$work/three.js"
if grep -qi '</script' "$work/three.js"; then
  echo "fetch-viewer-deps.sh: three.js holds </script and cannot be inlined" >&2; exit 1
fi

mkdir -p "$dir"
cp "$work/three.js" "$dir/three.js"
cp "$work/package/LICENSE" "$dir/LICENSE"
echo "$version" > "$dir/VERSION"
