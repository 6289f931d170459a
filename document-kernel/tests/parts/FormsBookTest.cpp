// A book with a forms part, its data and a page of form controls: the
// document reads its forms, conversions write the forms part for QUIR_Full
// targets and leave forms out of the others.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "BookMaker.h"
#include "OnePageBook.h"
#include "parts/DocumentObject.h"
#include "parts/Forms.h"
#include "zem/QuirFile.h"

namespace {

const char kForms[] =
    R"(<Forms><Form ID="80" Name="F"><DefaultFormData>F_Default.xml</DefaultFormData>)"
    R"(<FormData>F_Data.xml</FormData></Form></Forms>)";

const char kControlsPage[] =
    R"(<Page><PageRes>Res.xml</PageRes><Content><Layer ID="20">)"
    R"(<PageObject ID="21" BaseRef="31" CTM="[1 0 0 1 5 5]" Boundary="5 5 40 12"/>)"
    R"(</Layer></Content></Page>)";

const char kControlsRes[] =
    R"(<Res BaseLoc="."><Controls>)"
    R"(<TextField ID="31" Width="40" Height="12" Binding="F:name" UIBoundary="0 0 40 12"><Caption/>)"
    R"(<UIBorder LineWidth="1" Color="[R 0 0 0]"/></TextField>)"
    R"(</Controls></Res>)";

std::string FormsDocument()
{
    std::string document = OnePageDocument("1", "0 0 100 80");
    document.insert(document.find("</Document>"), "<Forms>Forms.xml</Forms>");
    // Version 1.1 requires the content box.
    document.insert(document.find("</PageArea>"), "<ContentBox>0 0 100 80</ContentBox>");
    return document;
}

BookItems FormsBookItems()
{
    // Version 1.1: saving as 1.2 is a conversion.
    return {{u"/__main.xml", kSecuredTestMain},
            {u"/Doc_0/Document.xml", FormsDocument()},
            {u"/Doc_0/Page_1/Content.xml", kControlsPage},
            {u"/Doc_0/Page_1/Res.xml", kControlsRes},
            {u"/Doc_0/Forms.xml", kForms},
            {u"/Doc_0/F_Data.xml", "<FormData><name>Ann</name></FormData>"},
            {u"/Doc_0/F_Default.xml", "<FormData><name>?</name></FormData>"}};
}

std::vector<std::u16string> ItemsOf(CQuirFile& file)
{
    std::vector<CWideString> items;
    file.GetPackage()->ListItems(u"/", items);
    std::vector<std::u16string> names;
    for (const CWideString& item : items)
        names.emplace_back(item.GetText());
    return names;
}

bool Holds(const std::vector<std::u16string>& items, const char16_t* name)
{
    return std::find(items.begin(), items.end(), name) != items.end();
}

TEST(FormsBookTest, DocumentReadsItsForms)
{
    OpenBook book(FormsBookItems());
    ASSERT_NE(book.Document(), nullptr);
    CQuirForms* forms = static_cast<CQuirDocument*>(book.Document())->GetFormsObject();
    ASSERT_NE(forms, nullptr);
    CWideString value;
    EXPECT_EQ(forms->GetCurrentFieldValue(CWideString(u"F:name"), value), 0);
    EXPECT_EQ(value, CWideString(u"Ann"));
}

// The folder of the test program, whose Resource folder holds the schemas.
std::u16string ProgramFolder()
{
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
    return std::u16string(self.begin(), self.end());
}

TEST(FormsBookTest, ConversionsWriteTheFormsForFullTargetsOnly)
{
    OpenBook book(FormsBookItems(), ProgramFolder());
    ASSERT_NE(book.Document(), nullptr);
    auto* saver = static_cast<IQuirFileSave*>(book.File()->CastTo(100));
    ASSERT_NE(saver, nullptr);
    struct {
        int32_t version, subset;
        bool forms;
    } targets[] = {{0x102, 16, true}, {0x101, 16, true}, {0x101, 1, false}, {0x100, 16, false}};
    for (const auto& target : targets) {
        const std::string path = book.Folder() + "/copy" + std::to_string(target.version) + "_" +
                                 std::to_string(target.subset) + ".quir";
        const std::u16string wide(path.begin(), path.end());
        ASSERT_EQ(saver->SaveAsNoProgress(wide.c_str(), target.version, target.subset), 0)
            << target.version << " " << target.subset << " "
            << platform::Utf16ToUtf8(static_cast<CQuirFileSave*>(saver)->GetMissingWriter()).value_or("");
        CQuirFile copy(ProgramFolder().c_str(), nullptr);
        ASSERT_EQ(copy.Open(wide.c_str(), 0), 0);
        const std::vector<std::u16string> items = ItemsOf(copy);
        EXPECT_EQ(Holds(items, u"/Doc_0/Forms.xml"), target.forms);
        EXPECT_EQ(Holds(items, u"/Doc_0/F_Data.xml"), target.forms);
        EXPECT_EQ(Holds(items, u"/Doc_0/F_Default.xml"), target.forms);
        IQuirDocument* document = nullptr;
        ASSERT_EQ(copy.GetDocument(&document, 0, nullptr), 0);
        CQuirForms* forms = static_cast<CQuirDocument*>(document)->GetFormsObject();
        EXPECT_EQ(forms != nullptr, target.forms);
        if (forms) {
            CWideString value;
            EXPECT_EQ(forms->GetCurrentFieldValue(CWideString(u"F:name"), value), 0);
            EXPECT_EQ(value, CWideString(u"Ann"));
        }
        copy.Close();
    }
}

}  // namespace
