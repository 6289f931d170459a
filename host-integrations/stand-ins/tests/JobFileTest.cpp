// The printer panel stand-in's reading of the PostScript job file.
#include <gtest/gtest.h>

#include "JobFile.h"

namespace {

// Feeds hand-made job files through DecodeJobFile and then ParseJobFile, the order the reading
// needs: decoding yields an optional text, and parsing takes that text. The helper writes the
// byte-order mark FF FE and then each UTF-16 unit low byte first. A failed decode gives no text at
// all, while an element that parsing can't find gives an empty string.
std::string Utf16Le(const std::u16string& text)
{
    std::string bytes = "\xFF\xFE";
    for (char16_t c : text) {
        bytes += char(c & 0xFF);
        bytes += char(c >> 8);
    }
    return bytes;
}

TEST(JobFile, OutputAndPostScriptWithEntitiesUndone)
{
    const std::u16string text = u"<?xml version = \"1.0\" ?>\n<!DOCTYPE PS2VRBPARAMETER [ ]>\n<Convert>\n<ZIDItem>\n"
                                u"<ZIDFile Type=\"QUIR_A\">/b/&lt;a&gt;&amp;&quot;.quir</ZIDFile>\n"
                                u"<PSFile>/s/x&amp;y.ps</PSFile>\n</ZIDItem>\n</Convert>\n";
    const auto decoded = printerpanel::DecodeJobFile(Utf16Le(text));
    ASSERT_TRUE(decoded);
    const printerpanel::JobFile job = printerpanel::ParseJobFile(*decoded);
    EXPECT_EQ(job.output, u"/b/<a>&\".quir");
    EXPECT_EQ(job.postScript, u"/s/x&y.ps");
    EXPECT_EQ(job.lines, 8u);
    // The fifth line is kept raw: its tags and entities stay, unlike in output.
    EXPECT_EQ(job.fifthLine, u"<ZIDFile Type=\"QUIR_A\">/b/&lt;a&gt;&amp;&quot;.quir</ZIDFile>");
}

TEST(JobFile, WhatIsNoJobFile)
{
    EXPECT_FALSE(printerpanel::DecodeJobFile(""));
    EXPECT_FALSE(printerpanel::DecodeJobFile("<ZIDFile>"));  // no byte-order mark
    // The mark brings this to two bytes over kMaxJobFileBytes.
    EXPECT_FALSE(printerpanel::DecodeJobFile("\xFF\xFE" + std::string(printerpanel::kMaxJobFileBytes, 'a')));
    // Unclosed elements and entities give nothing rather than a guess.
    const auto text = printerpanel::DecodeJobFile(Utf16Le(u"<ZIDFile>/b/a.quir</ZID\n<PSFile>&amp</PSFile>"));
    ASSERT_TRUE(text);
    const printerpanel::JobFile job = printerpanel::ParseJobFile(*text);
    EXPECT_EQ(job.output, u"");
    // Without its semicolon the entity is not undone and stays as plain text.
    EXPECT_EQ(job.postScript, u"&amp");
    EXPECT_EQ(job.fifthLine, u"");
    // An odd byte at the end is dropped.
    EXPECT_EQ(printerpanel::DecodeJobFile(std::string("\xFF\xFE" "a\0b", 5)), std::u16string(u"a"));
}

}  // namespace
