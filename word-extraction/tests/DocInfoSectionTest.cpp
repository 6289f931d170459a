// The document summary in [DocInfo] of the user's QUIRPRINTER.ini: made
// with FF FE and kept in UTF-16LE, text values as they are, others empty.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "FakeHost.h"
#include "WordExtractor.h"
#include "platform/CodePage.h"
#include "platform/TempNames.h"
#include "printjob/PrintJobSettings.h"

namespace {

// Binary mode keeps the byte order mark and the zero bytes of UTF-16 as they are. A file that
// cannot be opened gives an empty string.
std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

TEST(DocInfoSection, SummaryPropertiesInUtf16)
{
    std::error_code ec;
    const std::string folder = platform::CreateTempFolder("", "docinfo", ec);
    ASSERT_FALSE(folder.empty());
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    // Copied before setenv, which may invalidate the pointer from getenv. The optional keeps an
    // unset variable apart from an empty one, so the end of the test can restore either state.
    const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
    ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    // Member 1000 of the document leads to the property set, which is looked up by name. Title and
    // Author answer with text, Subject with the integer 7 and Keywords with an empty value, so
    // both kinds of non-text value are covered.
    auto host = platform::automation::CFakeHost::FromText(R"({"progIds": {"Word.Application": "doc"}, "objects": {
        "doc": {"1000": {"get": {"t": "obj", "v": "props"}}},
        "props": {"0": {"byName": {"Title": {"t": "obj", "v": "title"}, "Author": {"t": "obj", "v": "author"},
                                    "Subject": {"t": "obj", "v": "subject"}, "Keywords": {"t": "obj", "v": "keywords"}}}},
        "title": {"0": {"get": {"t": "bstr", "v": "年度报告"}}},
        "author": {"0": {"get": {"t": "bstr", "v": "Li Lei"}}},
        "subject": {"0": {"get": {"t": "i4", "v": 7}}},
        "keywords": {"0": {"get": {"t": "empty"}}}}})");
    auto provider = platform::automation::CFakeHost::Provider(host);
    docinfo::DispatchDriver document(provider, provider->Create(u"Word.Application"));
    docinfo::WriteDocInfo(document);
    const std::string path = printjob::PrintJobSettingsPath(ec);
    const std::string bytes = ReadBytes(path);
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    // Joins byte pairs, low byte first, after skipping the two mark bytes: 74 5E becomes 0x5E74,
    // the first character of the title. The uint8_t casts stop bytes from 0x80 up from being
    // sign-extended into the other half.
    std::u16string text;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
        text += char16_t(uint8_t(bytes[i]) | (uint8_t(bytes[i + 1]) << 8));
    const std::string utf8 = platform::Utf16ToUtf8(text).value_or("?");
    EXPECT_NE(utf8.find("[DocInfo]"), std::string::npos) << utf8;
    EXPECT_NE(utf8.find("Title=年度报告"), std::string::npos) << utf8;
    EXPECT_NE(utf8.find("Author=Li Lei"), std::string::npos) << utf8;
    EXPECT_LT(utf8.find("Title="), utf8.find("Keywords=")) << utf8;
    const auto config = printjob::ReadPrintConfig(path);
    ASSERT_TRUE(config);
    EXPECT_EQ(config->title, u"年度报告");
    // The integer 7 is not text, so the subject is written empty and not as "7".
    EXPECT_EQ(config->subject, u"");
    saved ? ::setenv("XDG_RUNTIME_DIR", saved->c_str(), 1) : ::unsetenv("XDG_RUNTIME_DIR");
    std::system(("rm -rf '" + folder + "'").c_str());
}
