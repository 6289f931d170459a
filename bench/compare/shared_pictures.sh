#!/bin/bash
# A PDF whose pages share pictures (conference slides: one background and
# the same soft-masked pictures on every page) against `mutool convert`,
# with the sizes of source and book.
source "$(dirname "$0")/common.sh"
need mupdf-tools texlive-latex-base-doc
pdf=${PDF:-/usr/share/doc/texlive-doc/dvipdfmx/tug2005.pdf}
[ -f "$pdf" ] || { echo "missing $pdf" >&2; exit 1; }
compare --label "shared pictures" \
  --ours "$jobrunner -c -i {src} -o {out}.quir" \
  --peer "mutool convert -o {out}.pdf {src}" "$pdf"
"$jobrunner" -c -i "$pdf" -o "$scratch/book.quir" >/dev/null
echo "SIZE source $(stat -c %s "$pdf") book $(stat -c %s "$scratch/book.quir")"
