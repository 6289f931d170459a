#!/usr/bin/env python3
"""Writes a book with python3-ebooklib: guide, meta cover, a spine that names
an item twice, and two creators. usage: make_ebooklib_book.py BOOK"""
import sys

from ebooklib import epub

PNG = bytes.fromhex("89504e470d0a1a0a0000000d4948445200000001000000010802000000907753de0000000c4944415408d763f8cfc0000003010100c9fe92ef0000000049454e44ae426082")

book = epub.EpubBook()
book.set_identifier("ebooklib-test-0001")
book.set_title("Library Book")
book.set_language("en")
book.add_author("First Author")
book.add_author("Second Author", file_as="Second", role="ill", uid="coauthor")
book.add_metadata("DC", "description", "Made by ebooklib")
book.set_cover("cover.png", PNG)
chapters = []
for number in (1, 2):
    chapter = epub.EpubHtml(title="Chapter %d" % number, file_name="chap_%d.xhtml" % number, lang="en")
    chapter.content = "<h1 id='c%d'>Chapter %d</h1><p>Text.</p>" % (number, number)
    book.add_item(chapter)
    chapters.append(chapter)
style = epub.EpubItem(uid="style", file_name="style/main.css", media_type="text/css", content=b"p{margin:0}")
book.add_item(style)
book.toc = (epub.Link("chap_1.xhtml#c1", "Start", "start"), (epub.Section("Part"), (chapters[1],)))
book.guide = [{"type": "text", "title": "Begin", "href": "chap_1.xhtml"}]
book.add_item(epub.EpubNcx())
book.add_item(epub.EpubNav())
book.spine = ["cover", "nav", chapters[0], chapters[1], chapters[0]]
epub.write_epub(sys.argv[1], book, {"epub3_pages": False})
