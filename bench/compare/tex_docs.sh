#!/bin/bash
# The TeX documentation PDFs that Debian ships, converted one by one: the
# release JobRunner against `mutool convert -o`. COUNT (default 40) files,
# the first in name order.
source "$(dirname "$0")/common.sh"
# TEX_DOC_PACKAGES: the documentation packages to install first.
need mupdf-tools ${TEX_DOC_PACKAGES:-texlive-latex-base-doc texlive-latex-recommended-doc texlive-pictures-doc}
mapfile -t files < <(find /usr/share/doc/texlive-doc -name '*.pdf' | sort | head -n "${COUNT:-40}")
compare --label "TeX documentation" \
  --ours "$jobrunner -c -i {src} -o {out}.quir" \
  --peer "mutool convert -o {out}.pdf {src}" "${files[@]}"
