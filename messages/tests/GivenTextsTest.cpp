// The messages that the conversion core takes, fixed in both languages.
#include <gtest/gtest.h>

#include "MeslocTestSupport.h"
#include "mesloc/Mesloc.h"

namespace mesloc::test {
namespace {

// The Chinese side is UTF-8 (char8_t) while the library returns GBK, so the two are compared after
// decoding the library's bytes. The English side is compared byte for byte.
struct FixedText {
    int index;
    const char* english;
    const char8_t* chinese;
};

// These literals must match the tables exactly, down to the dots, the odd spellings and the printf
// fields. A wording change in the message source needs the same change here.
const FixedText kFixedTexts[] = {
    {237, "Encrypt file can not be converted.", u8"加密文件无法转换。"},
    {239, "Saving QUIR file...", u8"正在保存成QUIR文件..."},
    {245, "Source file have the shadings that can not be converted yet", u8"源文件中包含暂时无法转换的渐变"},
    {246, "Source file have the patterns that can not be converted yet", u8"源文件中包含暂时无法转换的底纹"},
    {247, "Source file have the actions that can not be converted yet", u8"源文件中包含暂时无法转换的动作"},
    {248, "Source file has functions that can not be converted yet", u8"源文件中包含暂时无法转换的函数"},
    {249, "Source file has render modes that can not be converted yet", u8"源文件中包含暂时无法转换的渲染模式"},
    {250, "Starting OCR...", u8"开始OCR..."},
    {251, "Finishing OCR...", u8"结束OCR..."},
    {252, "ZID files of this version is unsoupported", u8"不支持此版本的ZID文件"},
    {253, "Analysing the page information intelligently...", u8"正在智能识别版面信息..."},
    {254, "Generating page %d", u8"正在生成第%d页"},
    {298, "Failed to load QUIRCore.dll!", u8"QUIRCore.dll调用失败！"},
    {299, "Not detect the output function in QUIRCore!", u8"检测不到QUIRCore中的输出函数！"},
    {351, "Font %s is absent in the source file, has been replaced with %s.", u8"源文件中%s字体文件缺失，已替换为%s字体。"},
    {362, "Mingliu", u8"细明体"},
    {397, "Generating pages...", u8"正在生成页面..."},
    {399, "Extracting files...", u8"正在解压缩文件..."},
    {400, "Failed to extract files!", u8"解压缩文件失败！"},
    {404, "Detected on the %dth page, character encoding is not recognized.", u8"在第%d页检测到未识别的字符编码。"},
};

class FixedEntry : public ::testing::TestWithParam<FixedText> {};

TEST_P(FixedEntry, MatchesInBothLanguages)
{
    const FixedText& fixed = GetParam();
    // The language is set before each lookup, so the case doesn't depend on what an earlier test
    // left selected.
    SetLanguage(kEnglish);
    EXPECT_STREQ(fixed.english, LoadMultiLanguageString(fixed.index));
    SetLanguage(kChinese);
    // GBK decoding is one to one, so equal UTF-8 means equal GBK bytes.
    EXPECT_EQ(Utf8(fixed.chinese), GbkToUtf8(LoadMultiLanguageString(fixed.index)).value_or("<not GBK>"));
    // The checks above are EXPECT and not ASSERT, so a mismatch still reaches this line and
    // English is selected again for the tests that follow.
    SetLanguage(kEnglish);
}

INSTANTIATE_TEST_SUITE_P(ConversionCore, FixedEntry, ::testing::ValuesIn(kFixedTexts),
                         [](const ::testing::TestParamInfo<FixedText>& info) {
                             // The index makes the test name, such as Entry237. GoogleTest takes
                             // letters, digits and underscores in names and refuses duplicates, so
                             // an index may appear once in the list.
                             return "Entry" + std::to_string(info.param.index);
                         });

// A few of the English texts whose characters need care on the way into the table.
struct EnglishText {
    int index;
    const char* text;
};

// The \x escapes are raw GBK bytes, since these texts are compared without decoding. A hex escape
// runs on through any hex digits that follow it, so one placed before a letter such as "a" would
// need the literal split; here a space or the end of the string stops it.
const EnglishText kEscapedTexts[] = {
    {81, "Korrind\nVemra Dravo\nKorrind\n\n\nKorrind.Document\nKorrind.Document"},
    {158, "Template name can not contain the following characters: * | : \xA1\xB1 < > ? \\ /."},
    {100, "File names can not contain the following characters /:*?<>| \xA1\xA3"},
    {355, "There's an error occured when you input page range!\r\nStart page number should not over end page "
          "number, and less than total page number."},
    {559, "Close\tCtrl-W"},
    {589, "QUIR       "},
    {273, "All Support Files|*.pdf;*.quir;%s|"},
};

TEST(EnglishTable, EscapesAndPunctuationArriveIntact)
{
    SetLanguage(kEnglish);
    // EXPECT_STREQ compares up to the terminating zero, so the trailing spaces of entry 589 and
    // the control characters count as part of the text.
    for (const EnglishText& entry : kEscapedTexts)
        EXPECT_STREQ(entry.text, LoadMultiLanguageString(entry.index)) << "entry " << entry.index;
}

}  // namespace
}  // namespace mesloc::test
