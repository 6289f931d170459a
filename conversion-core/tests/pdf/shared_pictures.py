#!/usr/bin/env python3
"""Where a book keeps the pictures its pages draw: the document's public
resources or the page's own.

usage: shared_pictures.py XDA_READER.py DECODER BOOK

Prints:
  PUBLIC <n>                  image units in the public resource parts
  PAGE <k> <ref> ...          each image the page draws, in order: P<id> (public) or L<id> (the page's own)
  LOCAL <k> <n>               image units in the page's own resource parts
  ITEMS <n>                   picture items (".png", ".jpg") stored in the book
  FAIL <what>                 and exit status 1 (a reference nothing resolves, a picture item missing)
"""
import os
import sys
import tempfile


def main(argv):
    sys.path.insert(0, os.path.dirname(os.path.abspath(argv[1])))
    import quir_items as quir
    items = quir.live_items(argv[3])
    with tempfile.TemporaryDirectory() as scratch:
        texts = quir.decode_parts(items, argv[2], scratch)
    document = quir.xml_part(texts, "/Doc_1/Document.xml")
    public = quir.public_resources(texts, document)
    print("PUBLIC", sum(1 for element, _ in public.values() if element.tag == "Image"))
    failed = False
    for number, (part, page, local) in enumerate(quir.pages(texts, document, public), start=1):
        refs = []
        for placed in page.iter("PageObject"):
            ref = placed.get("BaseRef")
            if ref is None or int(ref) not in local:
                print("FAIL page %d: unresolved reference %s" % (number, ref))
                failed = True
                continue
            unit, base = local[int(ref)]
            if unit.tag != "Image":
                continue
            name = base + "/" + unit.find("Data/ImageFile").text
            if name not in texts:
                print("FAIL page %d: missing picture %s" % (number, name))
                failed = True
            refs.append(("P" if int(ref) in public else "L") + ref)
        own = {}
        for res in page.iter("PageRes"):
            quir.read_resources(texts, quir.folder_of(part) + "/" + res.text, own)
        print("PAGE", number, " ".join(refs))
        print("LOCAL", number, sum(1 for element, _ in own.values() if element.tag == "Image"))
    print("ITEMS", sum(1 for name in texts if name.lower().endswith((".png", ".jpg"))))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
