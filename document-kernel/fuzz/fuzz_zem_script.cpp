// Fuzzed scripts run by the script host against a fixture book under a
// small time budget. The input is the script's UTF-8 text. The book (one
// page with a path, a text field bound to form data and an anchor name) is
// written once per process and opened again for every input, so no run sees
// another's changes; nothing is committed.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "base/TextFormat.h"
#include "package/XdaPackage.h"
#include "parts/DocumentObject.h"
#include "parts/FileObject.h"
#include "parts/Resources.h"
#include "platform/CodePage.h"
#include "platform/TempNames.h"
#include "script/ScriptEngine.h"

namespace {

constexpr int32_t kFuzzBudgetMs = 40;

const char kMain[] =
    R"(<__main Version="1.2" PhysicalModel="XDA" SubsetType="QUIR_Full">)"
    R"(<DocBody><DocRoot>Doc_0/Document.xml</DocRoot><DocInfo><DocID>d0</DocID></DocInfo></DocBody></__main>)";
const char kDocument[] =
    R"(<Document><CommonData><MaxUnitID>90</MaxUnitID><PageArea><PhysicalBox>0 0 100 80</PhysicalBox>)"
    R"(<ApplicationBox>0 0 100 80</ApplicationBox></PageArea></CommonData><Pages><PageSet Count="1">)"
    R"(<Page ID="11" BaseLoc="Page_1/Content.xml"/></PageSet></Pages><Forms>Forms.xml</Forms></Document>)";
const char kPage[] =
    R"(<Page><PageRes>Res.xml</PageRes><Content><Layer><PageBlock ID="50">)"
    R"(<PageObject ID="51" BaseRef="3" AnchorName="box"/><PageObject ID="52" BaseRef="82" AnchorName="f"/>)"
    R"(<PageObject ID="53" BaseRef="4"/></PageBlock></Layer></Content></Page>)";
const char kResources[] =
    R"(<Res BaseLoc="."><Paths><Path ID="3" Name="Square" Fill="true"><AbbreviatedData>R 10 10 20 20)"
    R"(</AbbreviatedData></Path></Paths><Images><Image ID="4" Name="picture" Width="2" Height="1">)"
    R"(<Data><ImageFile>none.png</ImageFile></Data></Image></Images>)"
    R"(<Controls><TextField ID="82" Name="field" Width="80" Height="14" Binding="F:name" UIBoundary="0 0 80 14">)"
    R"(<Caption/></TextField></Controls></Res>)";
const char kForms[] = R"(<Forms><Form ID="7" Name="F"><DefaultFormData>F_Default.xml</DefaultFormData>)"
                      R"(<FormData>F_Data.xml</FormData></Form></Forms>)";

// The fixture book's path; empty when it cannot be written.
std::u16string FixtureBook()
{
    std::error_code error;
    static const std::string folder = platform::CreateTempFolder("", "quirscript", error);
    if (folder.empty())
        return u"";
    static const bool removed = [] {
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        });
        return true;
    }();
    (void)removed;
    std::u16string path = platform::Utf8ToUtf16(folder + "/book.quir").value_or(u"");
    static bool written = false;
    if (written)
        return path;
    XdaPackageParams params{nullptr, u"/nonexistent", 0, 1, 0};
    IXdaPackage* raw = nullptr;
    if (CreateXdaPackage(&params, &raw) != 0)
        return u"";
    std::unique_ptr<IXdaPackage> package(raw);
    if (package->Create(path.c_str(), kXdaSubsetFull, kXdaVersion11, 0, 0) != 0)
        return u"";
    const std::pair<const char16_t*, std::string> items[] = {
        {u"/__main.xml", kMain},
        {u"/Doc_0/Document.xml", kDocument},
        {u"/Doc_0/Page_1/Content.xml", kPage},
        {u"/Doc_0/Page_1/Res.xml", kResources},
        {u"/Doc_0/Forms.xml", kForms},
        {u"/Doc_0/F_Data.xml", "<Data><name>Ann</name></Data>"},
        {u"/Doc_0/F_Default.xml", "<Data><name>-</name></Data>"}};
    XdaEcsPair end{XDA_ECS_END, nullptr};
    for (const auto& [name, text] : items)
        if (package->AddItemFromMemory(name, text.data(), int64_t(text.size()), &end, 1, 0) != 0)
            return u"";
    if (package->Save(0, 0) != 0)
        return u"";
    written = true;
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 4096)
        return 0;
    const std::u16string book = FixtureBook();
    if (book.empty())
        return 0;
    char16_t* text = nullptr;
    if (Utf8ToWideAllocN(reinterpret_cast<const char*>(data), static_cast<int32_t>(size), &text) < 0)
        return 0;
    CWideString script(text);
    delete[] text;

    CQuirFile file(u"/nonexistent", nullptr);
    if (file.Open(book.c_str(), 0) != 0)
        return 0;
    IQuirDocument* document = nullptr;
    if (file.GetDocument(&document, 0, nullptr) == 0 && document) {
        std::unique_ptr<CZemScriptEngine> engine(CreateScriptEngine(0, static_cast<CQuirDocument*>(document)));
        if (engine) {
            engine->SetTimeBudget(kFuzzBudgetMs);
            bool ok = false;
            engine->RunScript(script, &ok);
        }
        engine.reset();
        file.ReleaseDocument(document);
    }
    file.Close();
    return 0;
}
