"""Writes the XML parts of a QUIR book (binary XML decoded) into a folder,
each under its item name with "/" turned into "_", for xmllint to read:
  book_part_xml.py --reader xda_reader.py --decoder qob_sxc_decode BOOK OUTDIR"""
import argparse
import os
import sys
import tempfile


def main(argv):
    parser = argparse.ArgumentParser()
    parser.add_argument("--reader", required=True)
    parser.add_argument("--decoder", required=True)
    parser.add_argument("book")
    parser.add_argument("out")
    args = parser.parse_args(argv[1:])
    sys.path.insert(0, os.path.dirname(os.path.abspath(args.reader)))
    import quir_items

    items = quir_items.live_items(args.book)
    with tempfile.TemporaryDirectory() as scratch:
        texts = quir_items.decode_parts(items, args.decoder, scratch, xml_only=True)
    os.makedirs(args.out, exist_ok=True)
    for name, text in texts.items():
        with open(os.path.join(args.out, name.strip("/").replace("/", "_")), "wb") as f:
            f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
