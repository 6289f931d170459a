#!/bin/sh
# JobRunner converts an EPUB book from its command line: exit status 0 and a
# book that the independent reader opens.
# usage: jobrunner_epub.sh SOURCE_DIR BIN_DIR
set -eu
source_dir=$1
bin_dir=$2
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
/usr/bin/python3 "$source_dir/conversion-core/tests/epub/make_epub.py" "$folder"
# The job's private folders (message file, channels) stay inside the folder.
mkdir -m 0700 "$folder/run"
XDG_RUNTIME_DIR="$folder/run" "$bin_dir/JobRunner" -c -i "$folder/styled.epub" -o "$folder/styled.quir" -td "$folder/work"
/usr/bin/python3 "$source_dir/conversion-core/tests/text/text_book.py" \
    "$source_dir/builder-kernel/package/tests/xda_reader.py" \
    "$source_dir/builder-kernel/builder/tests/family_book_items.py" \
    "$bin_dir/qob_sxc_decode" "$folder/styled.quir" > "$folder/listing.txt"
grep '^PAGE ' "$folder/listing.txt" > /dev/null
echo "JobRunner made the EPUB book"
