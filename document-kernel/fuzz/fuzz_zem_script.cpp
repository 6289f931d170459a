// Fuzzed scripts run by the script host against a fixture book under a
// small time budget. The input is the script's UTF-8 text. The book (the
// script tests' book: a path, a picture and a text field bound to form
// data) is written once per process and opened again for every input, so
// no run sees another's changes; nothing is committed.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "ScriptBook.h"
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
    XdaEcsPair end{XDA_ECS_END, nullptr};
    for (const auto& [name, text] : ScriptBookItems())
        if (package->AddItemFromMemory(name.c_str(), text.data(), int64_t(text.size()), &end, 1, 0) != 0)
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
