#!/usr/bin/env bash
# The HTML users' guide that ships with the Windows program is one file a
# browser opens from anywhere: in French, every picture inside it, every link
# of its table of contents and its cross-references leading to a heading.
# Usage: check_guide.sh GUIDE.html GUIDE.md
set -euo pipefail
html=$1 md=$2
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

[ -s "$html" ] || { echo "FAIL: $html was not made"; exit 1; }
grep -q '<html[^>]* lang="fr"' "$html" || fail "the page does not say it is in French"
grep -q '<title>Verdane — guide de l' "$html" || fail "no title"

# Pictures: as many in the page as in the guide, each carried inside it.
want=$(grep -o '!\[[^]]*\]([^)]*)' "$md" | wc -l)
got=$(grep -o '<img src="data:image/png;base64,' "$html" | wc -l)
[ "$want" -gt 0 ] || fail "the guide shows no picture"
[ "$got" -eq "$want" ] || fail "$got of the guide's $want pictures are inside the page"

# Nothing that points to a file beside the page: it travels alone.
outside=$(grep -oE '(src|href)="[^"#][^"]*"' "$html" |
  grep -vE '="(data:|https?://|mailto:)' | cut -c1-100 || true)
[ -z "$outside" ] || fail "links to files the page does not carry: $outside"

# Every link inside the page reaches a heading.
ids=$(grep -oE ' id="[^"]+"' "$html" | sed 's/^ id="//; s/"$//' | sort -u)
links=$(grep -oE 'href="#[^"]+"' "$html" | sed 's/^href="#//; s/"$//' | sort -u)
[ -n "$links" ] || fail "no link inside the page (the table of contents is gone)"
while IFS= read -r link; do
  [ -z "$link" ] && continue
  grep -qxF -- "$link" <<<"$ids" || fail "link to #$link, which no heading has"
done <<<"$links"

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "guide: $got pictures inside, $(wc -l <<<"$links") inner links, all found"
