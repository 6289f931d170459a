"""The XML parts of a QUIR book for the structure checks: the arguments
--reader (the package's xda_reader.py, whose quir_items module reads the
items) and --decoder (qob_sxc_decode) and the book, decoded into texts."""
import argparse
import os
import sys
import tempfile


class BookXml:
    def __init__(self, argv):
        parser = argparse.ArgumentParser()
        parser.add_argument("--reader", required=True)
        parser.add_argument("--decoder", required=True)
        parser.add_argument("book")
        args = parser.parse_args(argv[1:])
        sys.path.insert(0, os.path.dirname(os.path.abspath(args.reader)))
        import quir_items

        self.quir_items = quir_items
        items = quir_items.live_items(args.book)
        with tempfile.TemporaryDirectory() as scratch:
            self.texts = quir_items.decode_parts(items, args.decoder, scratch, xml_only=True)
        self.document = quir_items.xml_part(self.texts, "/Doc_1/Document.xml")
        self.resources = quir_items.public_resources(self.texts, self.document)
        self.page_ids = [int(p.get("ID")) for p in self.document.iter("Page")]

    def pages(self):
        """(page ID, page element, resources it sees) of every page."""
        for page_id, (_, page, local) in zip(self.page_ids, self.quir_items.pages(self.texts, self.document,
                                                                                  self.resources)):
            yield page_id, page, local

    def structure_root(self):
        """The structure part's name and root element, or (None, None)."""
        for element in self.document.iter("StructureRoot"):
            name = "/Doc_1/" + element.text
            return name, self.quir_items.xml_part(self.texts, name)
        return None, None
