/*
 * Checks two pure text rules of the convert page: how a target path is derived from a source path,
 * and how a command text is split into paths. Both tests walk a table and compare whole results,
 * so a new rule needs just a new row.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConvertRules.h"

namespace {

TEST(ConvertRules, TheDerivedTargetReplacesOnlyTheFileNamesExtension)
{
    // The last dot of the file name decides: "a.b.txt" becomes "a.b.quir". A leading dot starts no
    // extension, so ".hidden" is kept whole, and a trailing dot is replaced, not doubled.
    const std::vector<std::pair<std::u16string, std::u16string>> cases = {
        {u"/in/book.pdf", u"/in/book.quir"},
        {u"/a/b.c/file", u"/a/b.c/file.quir"},
        {u"/a/b.c/file.tif", u"/a/b.c/file.quir"},
        {u"file", u"file.quir"},
        {u"/in/a.b.txt", u"/in/a.b.quir"},
        {u"/in/.hidden", u"/in/.hidden.quir"},
        {u"/in/name.", u"/in/name.quir"},
        {u"/in/book.quir", u"/in/book.quir"},
    };
    for (const auto& [source, target] : cases)
        EXPECT_EQ(DerivedTarget(source), target) << std::string(source.begin(), source.end());
}

struct CommandCase {
    const char* name;
    std::u16string text;
    std::vector<std::u16string> paths;
};

TEST(ConvertRules, CommandTextsWithAndWithoutABlankAfterTheLastPath)
{
    // All 260 characters are present, so that row fails on the limit and not on a short text.
    const std::u16string long260(260, u'x');
    // A bad length ends the reading but keeps the paths before it: after "/a.pdf" the length 40
    // exceeds the 9 characters left, so one path is returned.
    const std::vector<CommandCase> cases = {
        {"two paths", u"Convert 12 /in/book.pdf 11 /in/a b.txt", {u"/in/book.pdf", u"/in/a b.txt"}},
        {"blank after the last", u"Convert 12 /in/book.pdf 11 /in/a b.txt ", {u"/in/book.pdf", u"/in/a b.txt"}},
        {"other word", u"Meld 12 /in/book.pdf", {}},
        {"word prefix only", u"Converter 12 /in/book.pdf", {}},
        {"nothing after the word", u"Convert", {}},
        {"length zero ends", u"Convert 0 x 3 /ab", {}},
        {"no digits end", u"Convert ab /in/a.pdf", {}},
        {"past the end ends", u"Convert 6 /a.pdf 40 /in/b.pdf", {u"/a.pdf"}},
        {"past the end at once", u"Convert 99 /a.pdf", {}},
        {"above 259 ends", u"Convert 260 " + long260, {}},
        {"259 is read", u"Convert 259 " + std::u16string(259, u'y'), {std::u16string(259, u'y')}},
        {"huge length", u"Convert 99999999999999999999 /a", {}},
    };
    for (const CommandCase& c : cases)
        EXPECT_EQ(ReadConvertCommand(c.text), c.paths) << c.name;
}

}  // namespace
