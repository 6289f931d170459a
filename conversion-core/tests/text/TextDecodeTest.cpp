// Decoding of plain-text sources: marks, detection, and replacement of bad
// input one byte at a time.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engines/text/TextFileRead.h"
#include "engines/text/TextStore.h"
#include "platform/CodePage.h"

namespace {

std::vector<uint8_t> Bytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

std::u16string Decode(const std::string& bytes, TextEncoding* encoding = nullptr)
{
    CTextFileRead reader = CTextFileRead::FromBytes(Bytes(bytes));
    std::u16string text;
    EXPECT_TRUE(reader.ReadAllText(text));
    if (encoding)
        *encoding = reader.GetEncoding();
    return text;
}

// The text decoded a slice at a time into a store (in a file, or in memory
// when `folder` cannot hold one), read back in windows of `window` units.
std::u16string DecodeStored(const std::string& bytes, const std::string& folder = "", size_t window = 777)
{
    CTextFileRead reader = CTextFileRead::FromBytes(Bytes(bytes));
    CTextStore store;
    store.Open(folder);
    EXPECT_TRUE(reader.ReadAllText(store));
    std::u16string text, part;
    for (size_t at = 0; at < store.size(); at += window) {
        EXPECT_TRUE(store.Copy(at, window, part));
        text += part;
    }
    EXPECT_TRUE(store.Copy(store.size() + 5, 10, part));
    EXPECT_TRUE(part.empty());
    return text;
}

std::string Utf16(const std::u16string& text, bool bigEndian)
{
    std::string bytes;
    for (char16_t unit : text) {
        const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
        bytes += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return bytes;
}

std::string Gbk(const std::u16string& text)
{
    return platform::Utf16ToAnsi(text).value();
}

const std::u16string kNovel = u"第一章 风起\r\n　　他走进了院子，看见一棵老树。Tree 42!\r\n";

struct EncodingCase {
    const char* name;
    std::string bytes;
    TextEncoding encoding;
    std::u16string text;
};

TEST(TextDecode, EveryEncodingGivesTheSameText)
{
    const std::string utf8 = platform::Utf16ToUtf8(kNovel).value();
    const std::vector<EncodingCase> cases = {
        {"utf8 with mark", "\xEF\xBB\xBF" + utf8, TextEncoding::Utf8, kNovel},
        {"utf8 without mark", utf8, TextEncoding::Utf8, kNovel},
        {"utf16le with mark", "\xFF\xFE" + Utf16(kNovel, false), TextEncoding::Utf16LittleEndian, kNovel},
        {"utf16be with mark", "\xFE\xFF" + Utf16(kNovel, true), TextEncoding::Utf16BigEndian, kNovel},
        {"utf16le without mark", Utf16(kNovel, false), TextEncoding::Utf16LittleEndian, kNovel},
        {"utf16be without mark", Utf16(kNovel, true), TextEncoding::Utf16BigEndian, kNovel},
        {"utf16le only wide characters", Utf16(u"风起云涌，天下大乱。", false), TextEncoding::Utf16LittleEndian,
         u"风起云涌，天下大乱。"},
        {"gbk", Gbk(kNovel), TextEncoding::Ansi, kNovel},
        {"ascii is read as gbk", "plain text\n", TextEncoding::Ansi, u"plain text\n"},
        {"broken mark is gbk from the first byte", "\xEF\xBB\x41", TextEncoding::Ansi, u"\x9518" u"A"},
        {"utf16 odd last byte ignored", std::string("\xFF\xFE" "A\0B", 5), TextEncoding::Utf16LittleEndian, u"A"},
        {"empty", "", TextEncoding::Ansi, u""},
    };
    for (const EncodingCase& c : cases) {
        TextEncoding encoding;
        EXPECT_EQ(Decode(c.bytes, &encoding), c.text) << c.name;
        EXPECT_EQ(encoding, c.encoding) << c.name;
        EXPECT_EQ(DecodeStored(c.bytes), c.text) << c.name;
    }
}

// Decoded a slice at a time (slices of 256 KB end after a line feed) the text
// is the whole decoding's, bad input next to the line feeds included, in a
// file or, without one, in memory.
TEST(TextDecode, StoredTextIsTheWholeDecoding)
{
    std::u16string text;
    for (int i = 0; text.size() < 1500000; ++i)
        text += i % 5 == 0 ? u"第一章 风起\n" : i % 3 == 0 ? u"Tree 42 中文。\r\n" : u"　　他走进了院子，看见一棵老树。";
    const std::string utf8 = platform::Utf16ToUtf8(text).value();
    std::string badUtf8, badGbk;
    const std::string gbk = Gbk(text);
    for (size_t i = 0; i < utf8.size(); ++i) {
        // A lead byte cut off by a line feed now and then.
        if (utf8[i] == '\n' && i % 3 == 0)
            badUtf8 += "\xE4\xB8";
        badUtf8 += utf8[i];
    }
    for (size_t i = 0; i < gbk.size(); ++i) {
        if (gbk[i] == '\n' && i % 3 == 0)
            badGbk += "\xB0";
        badGbk += gbk[i];
    }
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"utf8", "\xEF\xBB\xBF" + utf8},
        {"utf8 with cut leads", "\xEF\xBB\xBF" + badUtf8},
        {"gbk", gbk},
        {"gbk with cut leads", badGbk},
        {"utf16le", "\xFF\xFE" + Utf16(text, false)},
        {"utf16be", "\xFE\xFF" + Utf16(text, true)},
        {"utf16le without mark, odd end", Utf16(text, false) + "x"},
        {"one line", std::string(2500000, 'a')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::u16string whole = Decode(c.bytes);
        EXPECT_TRUE(DecodeStored(c.bytes, "", 65536) == whole);
        EXPECT_TRUE(DecodeStored(c.bytes, "/nonexistent-folder", 100000) == whole);
    }
}

TEST(TextDecode, BadInputIsReplacedOneByteAtATime)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::u16string text;
    } cases[] = {
        // Four-byte characters become surrogate pairs.
        {"four-byte utf8", "\xEF\xBB\xBF" "a\xF0\x9F\x98\x80z", u"a\U0001F600z"},
        // A stray continuation byte and a lead without its continuation
        // bytes each become one U+FFFD; the rest decodes.
        {"stray continuation", "\xEF\xBB\xBF" "a\x80" "b", u"a\xFFFD" u"b"},
        {"cut lead", "\xEF\xBB\xBF" "a\xE4\xB8" "b\xE4\xB8\xAD", u"a\xFFFD\xFFFD" u"b中"},
        {"overlong", "\xEF\xBB\xBF\xC0\xAF" "x", u"\xFFFD\xFFFD" u"x"},
        {"cut at the end", "\xEF\xBB\xBF" "\xE4\xB8\xAD\xE4", u"中\xFFFD"},
        // Zero bytes and units are skipped; the text after them stays.
        {"nul in utf8", "\xEF\xBB\xBF" "\xE4\xB8\xAD" + std::string(1, '\0') + "\xE6\x96\x87", u"中文"},
        {"nul in utf16", std::string("\xFF\xFE" "A\0\0\0B\0", 8), u"AB"},
        {"nul in gbk", Gbk(u"中") + std::string(1, '\0') + Gbk(u"文"), u"中文"},
        // A byte GBK cannot convert costs one character, not the chunk.
        {"invalid gbk byte", Gbk(u"中文") + "\xFF" + Gbk(u"小说"), u"中文\xFFFD小说"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Decode(c.bytes), c.text) << c.name;
}

TEST(TextDecode, LargeGbkTextKeepsEveryCharacterAcrossChunkSizes)
{
    // A lead byte at every possible boundary of the former 100 KB chunks.
    std::u16string text;
    for (int i = 0; text.size() < 120000; ++i)
        text += i % 7 == 0 ? u"a中" : u"文字。";
    text.push_back(0xFFFD);  // not in GBK: the conversion replaces it
    std::string bytes = Gbk(text);
    std::u16string back = Decode(bytes);
    ASSERT_EQ(back.size(), text.size());
    EXPECT_EQ(back.substr(0, text.size() - 1), text.substr(0, text.size() - 1));
}

TEST(TextDecode, Utf8DetectionFollowsTheLeadPattern)
{
    using textdecode::IsUtf8Content;
    EXPECT_FALSE(IsUtf8Content("ascii only"));
    EXPECT_TRUE(IsUtf8Content("\xE4\xB8\xAD"));
    EXPECT_TRUE(IsUtf8Content("\xE4\xB8"));  // cut off by the end
    EXPECT_FALSE(IsUtf8Content("\xD6\xD0\xCE\xC4"));  // GBK 中文
    EXPECT_FALSE(IsUtf8Content("a\x80"));
}

TEST(TextDecode, StrayZeroBytesDoNotMakeUtf16)
{
    std::string bytes = Gbk(u"很长的一段中文文字，没有换行，只有一个零字节。") + std::string(1, '\0') + "ab";
    TextEncoding encoding;
    EXPECT_EQ(Decode(bytes, &encoding), u"很长的一段中文文字，没有换行，只有一个零字节。ab");
    EXPECT_EQ(encoding, TextEncoding::Ansi);
}

// What the detection made of all the bytes at once.
TextEncoding WholeDetection(const std::string& all)
{
    if (all.size() >= 2 && all.compare(0, 2, "\xFF\xFE") == 0)
        return TextEncoding::Utf16LittleEndian;
    if (all.size() >= 2 && all.compare(0, 2, "\xFE\xFF") == 0)
        return TextEncoding::Utf16BigEndian;
    if (all.size() >= 2 && all.compare(0, 2, "\xEF\xBB") == 0)
        return all.size() >= 3 && all[2] == '\xBF' ? TextEncoding::Utf8 : TextEncoding::Ansi;
    if (int order = textdecode::GuessUtf16Order(all, false))
        return order == 1 ? TextEncoding::Utf16LittleEndian : TextEncoding::Utf16BigEndian;
    if (textdecode::IsUtf8Content(all))
        return TextEncoding::Utf8;
    return textdecode::GuessUtf16Order(all, true) == 1 ? TextEncoding::Utf16LittleEndian : TextEncoding::Ansi;
}

// A source file is read a window at a time (64 KB for the detection): what is
// detected and decoded is what all its bytes at once give, also where a
// character, a surrogate pair or the first fault lies across a window's end.
TEST(TextDecode, FilesReadInWindowsAreDetectedAndDecodedAsAWhole)
{
    const size_t window = 64 * 1024;
    const auto padded = [](const std::string& unit, size_t size) {
        std::string out;
        while (out.size() + unit.size() <= size)
            out += unit;
        return out + std::string(size - out.size(), 'a');
    };
    std::u16string cjk;
    while (cjk.size() < 70000)
        cjk += u"中文小说第一章风起";
    const std::string pair = Utf16(u"\U0001F600", false);
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"utf8, a character across the window", padded("ab", window - 1) + "\xE4\xB8\xAD" + std::string(100, 'x')},
        {"utf8, the fault after the first window", padded("\xE4\xB8\xAD.", window + 10) + "\x80" + "tail"},
        {"utf16le, a pair across the window", Utf16(std::u16string(window / 2 - 1, u'a'), false) + pair +
                                                  Utf16(u"after\n", false)},
        {"utf16be without mark", Utf16(std::u16string(40000, u'b') + u"\n中", true)},
        {"utf16le without zeros", Utf16(cjk, false)},
        {"gbk over many windows", padded(Gbk(u"第一章　风起，老树。\r\n"), 3 * window + 5)},
        {"gbk without a line feed", Gbk(cjk)},
        {"gbk, a bad byte in the last piece", Gbk(cjk) + "\n" + Gbk(u"中文") + "\xFF"},
        {"ascii", padded("plain text\n", 2 * window + 1)},
        {"empty", ""},
        {"one byte", "z"},
        {"utf8 mark alone", "\xEF\xBB\xBF"},
    };
    const std::string folder = std::filesystem::temp_directory_path().string();
    const std::string path = folder + "/text_windows_" + std::to_string(::getpid()) + ".txt";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::FILE* file = std::fopen(path.c_str(), "wb");
            ASSERT_NE(file, nullptr);
            ASSERT_EQ(std::fwrite(c.bytes.data(), 1, c.bytes.size(), file), c.bytes.size());
            std::fclose(file);
        }
        const std::u16string wide = platform::Utf8ToUtf16(path).value();
        TextEncoding fromBytes;
        const std::u16string whole = Decode(c.bytes, &fromBytes);
        EXPECT_EQ(fromBytes, WholeDetection(c.bytes));
        CTextFileRead reader(wide.c_str());
        ASSERT_TRUE(reader.IsOpen());
        EXPECT_EQ(reader.GetEncoding(), fromBytes);
        EXPECT_EQ(reader.GetFileSize(), c.bytes.size());
        CTextStore store;
        store.Open(folder);
        ASSERT_TRUE(reader.ReadAllText(store));
        EXPECT_TRUE(reader.IsEof());
        EXPECT_EQ(reader.GetFileSize(), c.bytes.size());
        std::u16string stored;
        ASSERT_TRUE(store.Copy(0, store.size(), stored));
        EXPECT_TRUE(stored == whole);
        CTextFileRead again(wide.c_str());
        std::u16string text;
        ASSERT_TRUE(again.ReadAllText(text));
        EXPECT_TRUE(text == whole);
    }
    std::remove(path.c_str());
}

TEST(TextDecode, MissingFileCannotBeRead)
{
    CTextFileRead reader(u"/nonexistent/folder/text.txt");
    std::u16string text;
    EXPECT_FALSE(reader.IsOpen());
    EXPECT_FALSE(reader.ReadAllText(text));
}

}  // namespace
