#!/bin/bash
# A one-page PDF (the first page of a TeX documentation PDF) against
# `mutool convert`: what the start of a conversion costs.
source "$(dirname "$0")/common.sh"
need mupdf-tools qpdf texlive-latex-base-doc
source_pdf=$(find /usr/share/doc/texlive-doc -name "*.pdf" | sort | sed -n 1p)
qpdf --empty --pages "$source_pdf" 1 -- "$scratch/one.pdf"
runs=${RUNS:-11}
compare --label "one page" \
  --ours "$jobrunner -c -i {src} -o {out}.quir" \
  --peer "mutool convert -o {out}.pdf {src}" "$scratch/one.pdf"
