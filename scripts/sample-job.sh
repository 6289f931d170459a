#!/usr/bin/env bash
# Converts a sample image into a QUIR book the way the main program runs a job:
# it writes a job file and starts `JobRunner -j <job file>`.
#
#   scripts/sample-job.sh <folder of the built programs> [<output folder>]
#
# The sample (a small PNG picture), the job file, the work folder and the book
# go into the output folder (default: build/sample). Exits with the runner's
# status: 0 when the book was made.
set -euo pipefail
bin=$(cd "${1:?usage: sample-job.sh BIN_FOLDER [OUTPUT_FOLDER]}" && pwd)
mkdir -p "${2:-build/sample}"
out=$(cd "${2:-build/sample}" && pwd)
book="$out/sample.quir"
rm -f "$book"

python3 - "$out" <<'PY'
import os, struct, sys, zlib
from xml.sax.saxutils import escape

out = sys.argv[1]
width, height = 240, 160

def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

rows = b"".join(b"\0" + bytes(v for x in range(width) for v in (x * 255 // width, y * 255 // height, 160))
                for y in range(height))
with open(os.path.join(out, "sample.png"), "wb") as f:
    f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"pHYs", struct.pack(">IIB", 3780, 3780, 1))  # 96 dots per inch
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))

os.makedirs(os.path.join(out, "work"), exist_ok=True)
job = ('<?xml version="1.0" encoding="UTF-8"?>\n<Convert><ZIDItem>'
       '<ZIDFile Type="true">%s</ZIDFile><PSFile>%s</PSFile></ZIDItem>'
       '<WorkDir>%s</WorkDir><JobID>20001</JobID></Convert>\n') % (
    escape(os.path.join(out, "sample.quir")), escape(os.path.join(out, "sample.png")),
    escape(os.path.join(out, "work")))
with open(os.path.join(out, "sample.job"), "w", encoding="utf-8") as f:
    f.write(job)
PY

echo "Sample picture: $out/sample.png"
echo "Job file:       $out/sample.job"
status=0
"$bin/JobRunner" -j "$out/sample.job" || status=$?
if [ "$status" -eq 0 ] && [ -f "$book" ]; then
  echo "The book is at: $book"
else
  echo "The job failed (exit status $status); see the runner's lines above." >&2
  [ "$status" -ne 0 ] || status=1
fi
exit "$status"
