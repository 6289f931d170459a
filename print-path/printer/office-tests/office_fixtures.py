#!/usr/bin/env python3
"""Office documents for the print path's tests, in LibreOffice's flat XML
formats (converted to OOXML by soffice --convert-to), and the text check.

usage: office_fixtures.py sheets OUT.fods CSV...   one sheet per CSV file
       office_fixtures.py slides OUT.fodp TITLE...  one slide per title
       office_fixtures.py compare BOOK_TEXT PDF_TEXT
           prints "AGREE <fraction>": the share of the PDF text's characters
           (blanks left out) that the book's text holds in the same order."""
import csv
import difflib
import sys
from xml.sax.saxutils import escape

HEAD = ('<?xml version="1.0" encoding="UTF-8"?>\n'
        '<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
        'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
        'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
        'xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" '
        'xmlns:presentation="urn:oasis:names:tc:opendocument:xmlns:presentation:1.0" '
        'xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" '
        'xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" '
        'xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" '
        'office:version="1.2" office:mimetype="%s">\n')


def sheets(out, paths):
    body = []
    for index, path in enumerate(paths, 1):
        body.append('<table:table table:name="Sheet%d">' % index)
        with open(path, newline="", encoding="utf-8") as f:
            for row in csv.reader(f):
                body.append("<table:table-row>")
                for cell in row:
                    if cell.lstrip("-").isdigit():
                        body.append('<table:table-cell office:value-type="float" office:value="%s">'
                                    '<text:p>%s</text:p></table:table-cell>' % (cell, cell))
                    else:
                        body.append('<table:table-cell office:value-type="string"><text:p>%s</text:p>'
                                    '</table:table-cell>' % escape(cell))
                body.append("</table:table-row>")
        body.append("</table:table>")
    with open(out, "w", encoding="utf-8") as f:
        f.write(HEAD % "application/vnd.oasis.opendocument.spreadsheet")
        f.write("<office:body><office:spreadsheet>%s</office:spreadsheet></office:body></office:document>\n"
                % "".join(body))


def slides(out, titles):
    pages = []
    for index, title in enumerate(titles, 1):
        pages.append('<draw:page draw:name="page%d"><draw:frame svg:x="2cm" svg:y="2cm" svg:width="24cm" '
                     'svg:height="4cm"><draw:text-box><text:p>%s</text:p></draw:text-box></draw:frame>'
                     '<draw:frame svg:x="2cm" svg:y="7cm" svg:width="24cm" svg:height="8cm"><draw:text-box>'
                     '<text:p>Slide %d of the deck tells its part of the story.</text:p></draw:text-box>'
                     '</draw:frame></draw:page>' % (index, escape(title), index))
    with open(out, "w", encoding="utf-8") as f:
        f.write(HEAD % "application/vnd.oasis.opendocument.presentation")
        f.write("<office:body><office:presentation>%s</office:presentation></office:body></office:document>\n"
                % "".join(pages))


def compare(book_path, pdf_path):
    def letters(path):
        with open(path, encoding="utf-8", errors="replace") as f:
            return "".join(ch for ch in f.read() if not ch.isspace())
    book, pdf = letters(book_path), letters(pdf_path)
    if not pdf:
        print("AGREE 0")
        return
    matcher = difflib.SequenceMatcher(None, pdf, book, autojunk=False)
    same = sum(block.size for block in matcher.get_matching_blocks())
    print("AGREE %.4f" % (same / len(pdf)))


def main():
    if len(sys.argv) >= 3 and sys.argv[1] == "sheets":
        sheets(sys.argv[2], sys.argv[3:])
    elif len(sys.argv) >= 3 and sys.argv[1] == "slides":
        slides(sys.argv[2], sys.argv[3:])
    elif len(sys.argv) == 4 and sys.argv[1] == "compare":
        compare(sys.argv[2], sys.argv[3])
    else:
        print(__doc__, file=sys.stderr)
        sys.exit(2)


if __name__ == "__main__":
    main()
