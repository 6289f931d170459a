#!/bin/bash
# 100 scanned pages (JPEG, 150 dpi, made from TeX documentation with
# pdftoppm -jpeg) in a ZIP: the pass-through template against img2pdf, and
# the default template (JPEG coded again as PNG) against img2pdf and against
# ImageMagick's convert to PNG on one core (ONE_CORE, default 0).
source "$(dirname "$0")/common.sh"
need img2pdf imagemagick poppler-utils zip texlive-latex-base-doc
pages=$scratch/pages
mkdir -p "$pages"
for pdf in $(find /usr/share/doc/texlive-doc -name '*.pdf' | sort); do
  count=$(ls "$pages" | wc -l)
  [ "$count" -ge 100 ] && break
  pdftoppm -jpeg -r 150 -l $((100 - count)) "$pdf" "$pages/$(basename "$pdf" .pdf)"
done
(cd "$pages" && zip -q -0 "$scratch/scans.zip" *.jpg)
cat > "$scratch/img2pdf.sh" <<'INNER'
#!/bin/sh
# img2pdf over the pages of the ZIP, unpacked first as the suite reads them.
mkdir -p "$2.d" && cd "$2.d" && unzip -q "$1" && img2pdf --output "$2.pdf" *.jpg
INNER
cat > "$scratch/convert.sh" <<'INNER'
#!/bin/sh
# ImageMagick's convert to PNG, a page at a time (all pages at once exceed its cache limits).
mkdir -p "$2.d" && cd "$2.d" && unzip -q "$1" || exit 1
for page in *.jpg; do MAGICK_THREAD_LIMIT=1 /usr/bin/convert "$page" "${page%.jpg}.png" || exit 1; done
INNER
chmod +x "$scratch/img2pdf.sh" "$scratch/convert.sh"
template=$(pass_through_template)
compare --label "scans, pass-through against img2pdf" \
  --ours "$jobrunner -c -i {src} -o {out}.quir -tp $template" \
  --peer "$scratch/img2pdf.sh {src} {out}" "$scratch/scans.zip"
compare --label "scans, default template against img2pdf" \
  --ours "$jobrunner -c -i {src} -o {out}.quir" \
  --peer "$scratch/img2pdf.sh {src} {out}" "$scratch/scans.zip"
compare --label "scans, default template on one core against convert to PNG" \
  --ours "taskset -c ${ONE_CORE:-0} $jobrunner -c -i {src} -o {out}.quir" \
  --peer "taskset -c ${ONE_CORE:-0} $scratch/convert.sh {src} {out}" "$scratch/scans.zip"
