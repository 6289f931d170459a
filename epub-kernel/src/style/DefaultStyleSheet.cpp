/*
 * Keeps a whole CSS sheet as one UTF-8 literal and hands it out as wide text; nothing is parsed or
 * cached here. The string pieces join into a single run, so only the braces separate one block
 * from the next. Block order matters under the CSS cascade: blockquote first gets margin 1.12em 0,
 * which zeroes its sides, and a later block sets them to 40px. In the same way the nested-list
 * block must follow the general list margins.
 */
#include "style/DefaultStyleSheet.h"

namespace {

// Forty rule blocks; the tabs and blanks only align them.
const char kDefaultSheet[] =
    "li\t\t\t\t{ display: list-item }\t\t"
    "table\t\t\t{ display: table }\t\t"
    "tr\t\t\t\t{ display: table-row }\t\t"
    "thead\t\t\t{ display: table-header-group }\t\t"
    "tbody\t\t\t{ display: table-row-group }\t\t"
    "tfoot\t\t\t{ display: table-footer-group }\t\t"
    "col\t\t\t\t{ display: table-column }\t\t"
    "colgroup\t\t{ display: table-column-group }\t\t"
    "td, th\t\t\t{ display: table-cell }\t\t"
    "caption\t\t\t{ display: table-caption }\t\t"
    "th\t\t\t\t{ font-weight: bolder; text-align: center }\t\t"
    "caption\t\t\t{ text-align: center }\t\t"
    "body\t\t\t{ margin: 8px }\t\t"
    "h1\t\t\t\t{ font-size: 2em; margin: .67em 0 }\t\t"
    "h2\t\t\t\t{ font-size: 1.5em; margin: .75em 0 }\t\t"
    "h3\t\t\t\t{ font-size: 1.17em; margin: .83em 0 }\t\t"
    "h4, p,\n  blockquote, ul,\n  fieldset, form,\n  ol, dl, dir,\n  menu\t\t\t{ margin: 1.12em 0 }\t\t"
    "h5\t\t\t\t{ font-size: .83em; margin: 1.5em 0 }\t\t"
    "h6\t\t\t\t{ font-size: .75em; margin: 1.67em 0 }\t\t"
    "h1, h2, h3, h4,\n  h5, h6, b,\n  strong\t\t\t{ font-weight: bold }\t\t"
    "blockquote\t\t{ margin-left: 40px; margin-right: 40px }\t\t"
    "i, cite, em,\n  var, address\t{ font-style: italic }\t\t"
    "pre, tt, code,\n  kbd, samp\t\t{ font-family: monospace }\t\t"
    "pre\t\t\t\t{ white-space: pre }\t\t"
    "button, textarea,\n  input, select\t{ display: inline-block }\t\t"
    "sub\t\t\t\t{ vertical-align: sub }\t\t"
    "sup\t\t\t\t{ vertical-align: super }\t\t"
    "table\t\t\t{ border-spacing: 2px; }\t\t"
    "thead, tbody,\n  tfoot\t\t\t{ vertical-align: middle }\t\t"
    "td, th, tr\t\t{ vertical-align: inherit }\t\t"
    "s, strike, del\t{ text-decoration: line-through }\t\t"
    "hr\t\t\t\t{ margin: 0.5em 0; border: 1px inset; }\t\t"
    "ol, ul, dir,\n  menu, dd\t\t{ margin-left: 40px }\t\t"
    "ol\t\t\t\t{ list-style-type: decimal }\t\t"
    "ol ul, ul ol,\n  ul ul, ol ol\t{ margin-top: 0; margin-bottom: 0 }\t\t"
    "u, ins\t\t\t{ text-decoration: underline }\t\t"
    "center\t\t\t{ text-align: center }\t\t"
    "a\t\t\t\t{ text-decoration: underline; color: blue; }\t\t"
    "big\t\t\t\t{ font-size: larger; }\t\t"
    "small\t\t\t{ font-size: smaller; }\t\t";

}  // namespace

// Each call converts the literal anew into the caller's string, whose former content is dropped.
// The sheet is pure ASCII, so every byte becomes exactly one wide character; a character beyond
// ASCII would have to be written here as UTF-8.
void LoadDefaultStyleText(CWideString& text)
{
    text.Empty();
    text.AssignUtf8(kDefaultSheet);
}
