#!/usr/bin/env python3
"""Independent reading of a CSS file with python3-tinycss2.

Prints the rules as `epubdump --css` prints its "parsed" lines, reduced to the
selector text and the declarations, so a test can compare the two:
    rule
     selector SELECTOR
     decl NAME: VALUE
The intended differences of the kernel's reader are applied here:
- importance marks are dropped (the kernel keeps the value without weight);
- declarations of properties the kernel does not know are dropped;
- @media blocks for the screen (no media, all, screen) are read as their
  rules, every other @media block is skipped;
- @font-face rules keep only font-family, font-weight, font-style and src;
- @page rules are read as rules whose selector is "@page" and its prelude
  (they match no element).
usage: css_reference.py SHEET.css...           each sheet after a line "== SHEET.css"
       css_reference.py --extract FOLDER BOOK...  writes the distinct style sheets of
                                                  the books into FOLDER, prints their paths
"""
import hashlib
import os
import sys
import zipfile

import tinycss2

KNOWN = set("""color background-color float page-break-before page-break-after page-break-inside margin-top
margin-bottom margin-left margin-right margin padding-top padding-bottom padding-left padding-right padding width
min-width max-width height min-height max-height font-family font-weight font-style font-size font-variant font
text-align text-decoration text-transform text-indent letter-spacing word-spacing line-height background-image
background-repeat background-attachment background-position background border border-left border-right border-top
border-bottom border-color border-width border-style border-top-color border-bottom-color border-left-color
border-right-color border-top-width border-bottom-width border-left-width border-right-width border-top-style
border-bottom-style border-left-style border-right-style outline outline-style outline-width outline-color
outline-offset display white-space direction unicode-bidi vertical-align list-style list-style-type
list-style-position list-style-image border-collapse border-spacing caption-side empty-cells table-layout src
ruby-position ruby-align""".split())
FONT_FACE = {"font-family", "font-weight", "font-style", "src"}


def collapse(text):
    return " ".join(text.replace('"', "'").split())


def selectors(prelude):
    """Selector texts of a prelude: compounds joined by their combinators."""
    out = []
    compounds, combinators, current, pending = [], [], "", None

    def close():
        nonlocal current, pending
        if current:
            if compounds:
                combinators.append(pending or " ")
            compounds.append(current)
            current, pending = "", None

    for token in list(prelude) + [None]:
        if token is None or (token.type == "literal" and token.value == ","):
            close()
            if compounds:
                text = compounds[0]
                for combinator, compound in zip(combinators, compounds[1:]):
                    text += (" " if combinator == " " else " %s " % combinator) + compound
                out.append(text)
            compounds, combinators, current, pending = [], [], "", None
        elif token.type == "whitespace":
            close()
        elif token.type == "literal" and token.value in (">", "+", "~"):
            close()
            pending = token.value
        else:
            current += token.serialize()
    return out


def emit_rule(rule, names):
    print("rule")
    for selector in names:
        print(" selector " + selector)
    for decl in tinycss2.parse_declaration_list(rule.content or [], skip_comments=True, skip_whitespace=True):
        if decl.type != "declaration" or decl.lower_name not in KNOWN:
            continue
        print(" decl %s: %s" % (decl.lower_name, collapse(tinycss2.serialize(decl.value))))


def emit_font_face(rule):
    print("rule @font-face")
    for decl in tinycss2.parse_declaration_list(rule.content or [], skip_comments=True, skip_whitespace=True):
        if decl.type == "declaration" and decl.lower_name in FONT_FACE:
            print(" decl %s: %s" % (decl.lower_name, collapse(tinycss2.serialize(decl.value))))


def screen(prelude):
    media = [m.strip().lower() for m in tinycss2.serialize(prelude).split(",")]
    return media == [""] or "all" in media or "screen" in media


def walk(rules):
    for rule in rules:
        if rule.type == "qualified-rule":
            emit_rule(rule, selectors(rule.prelude))
        elif rule.type == "at-rule" and rule.lower_at_keyword == "font-face":
            emit_font_face(rule)
        elif rule.type == "at-rule" and rule.lower_at_keyword == "page" and rule.content is not None:
            emit_rule(rule, [" ".join(("@page " + tinycss2.serialize(rule.prelude)).split())])
        elif rule.type == "at-rule" and rule.lower_at_keyword == "media" and rule.content is not None:
            if screen(rule.prelude):
                walk(tinycss2.parse_rule_list(rule.content, skip_comments=True, skip_whitespace=True))


def extract(folder, books):
    seen = set()
    for book in books:
        with zipfile.ZipFile(book) as archive:
            for name in sorted(archive.namelist()):
                if not name.lower().endswith(".css"):
                    continue
                data = archive.read(name)
                digest = hashlib.sha1(data).hexdigest()
                if digest in seen:
                    continue
                seen.add(digest)
                path = os.path.join(folder, "%s-%s.css" % (os.path.basename(book), digest[:12]))
                with open(path, "wb") as handle:
                    handle.write(data)
                print(path)


def main():
    if sys.argv[1] == "--extract":
        extract(sys.argv[2], sys.argv[3:])
        return
    for path in sys.argv[1:]:
        print("== " + path)
        with open(path, "rb") as handle:
            rules, _ = tinycss2.parse_stylesheet_bytes(handle.read(), skip_comments=True, skip_whitespace=True)
        walk(rules)


main()
