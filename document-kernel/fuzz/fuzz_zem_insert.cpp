// Pages of hostile books inserted into a book with forms: the input is
// written to a private temporary file and its pages inserted at the end and
// before the first page of a small book made once per process (opened afresh
// for each input and closed unsaved), so the copy of pages, resource parts,
// template pages and forms, and the scaling of another unit, read the input.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <unistd.h>

#include "../tests/parts/MemoryPackage.h"
#include "FuzzInputFile.h"
#include "package/XdaPackage.h"
#include "parts/FileObject.h"
#include "platform/CodePage.h"
#include "platform/TempNames.h"
#include "zem/QuirDocument.h"

namespace {

const char kMain[] =
    R"(<__main Version="1.1" PhysicalModel="XDA" SubsetType="QUIR_Full">)"
    R"(<DocBody><DocInfo><DocID>0123456789ABCDEF0123456789ABCDEF</DocID></DocInfo>)"
    R"(<DocRoot>Doc_0/Document.xml</DocRoot></DocBody></__main>)";

const char kRoot[] =
    R"(<Document><CommonData><DefaultUnit>0.25</DefaultUnit><MaxUnitID>90</MaxUnitID><PageArea>)"
    R"(<PhysicalBox>0 0 120 90</PhysicalBox><ApplicationBox>0 0 120 90</ApplicationBox>)"
    R"(<ContentBox>0 0 120 90</ContentBox></PageArea></CommonData><Pages><PageSet Count="1">)"
    R"(<Page ID="11" BaseLoc="Page_1/Content.xml"/></PageSet></Pages><Forms>Forms.xml</Forms></Document>)";

const char kPage[] =
    R"(<Page><PageRes>Res.xml</PageRes><Content><Layer><PageBlock ID="20">)"
    R"(<PageObject ID="21" BaseRef="31" CTM="[1 0 0 1 4 4]"/></PageBlock></Layer></Content></Page>)";

const char kRes[] =
    R"(<Res BaseLoc="."><Controls><TextField ID="31" Width="70" Height="20" Binding="F:name")"
    R"( UIBoundary="0 0 70 20"><Caption/></TextField></Controls></Res>)";

const char kForms[] =
    R"(<Forms><Form ID="80" Name="F"><DefaultFormData>F_Default.xml</DefaultFormData>)"
    R"(<FormData>F_Data.xml</FormData></Form></Forms>)";

// The book the pages go into, removed with its folder when the process ends.
class TargetBook {
public:
    TargetBook()
    {
        std::error_code error;
        m_folder = platform::CreateTempFolder("", "fuzzinsert", error);
        if (m_folder.empty())
            return;
        const std::u16string path = platform::Utf8ToUtf16(m_folder + "/book.quir").value_or(u"");
        const std::pair<const char16_t*, std::string> items[] = {
            {u"/__main.xml", kMain},
            {u"/Doc_0/Document.xml", kRoot},
            {u"/Doc_0/Page_1/Content.xml", kPage},
            {u"/Doc_0/Page_1/Res.xml", kRes},
            {u"/Doc_0/Forms.xml", kForms},
            {u"/Doc_0/F_Data.xml", "<FormData><name>Ann</name></FormData>"},
            {u"/Doc_0/F_Default.xml", "<FormData/>"}};
        if (WriteBookFile(path, items))
            m_path = path;
    }
    ~TargetBook()
    {
        std::error_code error;
        if (!m_folder.empty())
            std::filesystem::remove_all(m_folder, error);
    }
    TargetBook(const TargetBook&) = delete;
    TargetBook& operator=(const TargetBook&) = delete;

    const std::u16string& Path() const { return m_path; }

private:
    std::string m_folder;
    std::u16string m_path;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TargetBook target;
    if (target.Path().empty())
        return 0;
    std::string path = WriteFuzzInput(data, size, "fuzzinsert");
    if (path.empty())
        return 0;
    {
        const std::u16string source = platform::Utf8ToUtf16(path).value_or(u"");
        CQuirFile file(u"/nonexistent", nullptr);
        IQuirDocument* document = nullptr;
        if (file.Open(target.Path().c_str(), 0) == 0 && file.GetDocument(&document, 0, nullptr) == 0 && document) {
            if (auto* edit = static_cast<IQuirDocumentEdit*>(document->CastTo(108))) {
                const QuirInsertPagesRequest append{2, source.c_str(), 1, 2};
                if (edit->InsertPagesFromFile(&append) != 0) {
                    const QuirInsertPagesRequest one{2, source.c_str(), 1, 1};
                    edit->InsertPagesFromFile(&one);
                }
                const QuirInsertPagesRequest front{1, source.c_str(), 1, 1};
                edit->InsertPagesFromFile(&front);
                // The hostile book's first page also replaces the content of page 2.
                edit->ReplacePageFromFile(2, source.c_str(), 1, 0);
            }
            file.ReleaseDocument(document);
        }
        file.Close();
    }
    unlink(path.c_str());
    return 0;
}
