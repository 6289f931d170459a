// The extraction options and the file run of the Word structure library.
#include <string>

#include "WordExtractor.h"
#include "ProbeText.h"
#include "settings_env/DataFolders.h"
#include "settings_env/ProfileFile.h"
#include "xmldom/XmlDomDocument.h"

namespace docinfo {
namespace {

namespace w = word;

constexpr int32_t kDocuments = 6;
constexpr int32_t kVisible = 23;
constexpr int32_t kQuit = 1105;
constexpr int32_t kOpen = 12;
constexpr int32_t kPath = 3;
constexpr int32_t kName = 0;
constexpr int32_t kClose = 1105;
constexpr int32_t kViewType = 0;

// Stands for an optional argument that is left out, so that the arguments after it keep their
// positions.
AutoArg Missing()
{
    return AutoArg{AutoVariant::MissingArgument(), true};
}

// SaveChanges 0 and two arguments left out: Close and Quit.
void CloseOrQuit(const DispatchDriver& object, int32_t dispId, const char* member)
{
    std::vector<AutoArg> args = {{int16_t(0), true}, Missing(), Missing()};
    object.Call(dispId, member, args);
}

// An option counts as off only when its text is exactly FALSE in capitals. The default is TRUE, so
// an absent entry leaves it on.
bool OptionOff(const std::u16string& path, const char16_t* key)
{
    return GetProfileText(path, u"WordInfoOption", key, u"TRUE", 10) == u"FALSE";
}

}  // namespace

void ReadExtractionOptions(CWordInfoExtractor& extractor)
{
    // Everything starts switched on; the settings below can only take something away.
    extractor.keepOutline = extractor.keepHyperlink = extractor.keepCrossRef = 1;
    const std::u16string path = GetAppDataDir() + u"Sysdata/OfficeAddinParam.ini";
    if (!PathExists(path)) {
        char16_t copied[260] = u"";
        GetOptionsIniPath(copied, 260);
    }
    if (OptionOff(path, u"KeepOutline"))
        extractor.keepOutline = 0;
    if (OptionOff(path, u"KeepHyperlink"))
        extractor.keepHyperlink = 0;
    if (OptionOff(path, u"KeepCrossRef"))
        extractor.keepCrossRef = 0;
}

bool ExtractFromFile(CWordInfoExtractor& extractor, WordInfoProgress* progress, const char16_t* documentPath,
                     const char16_t* xmlPath, int32_t addOnePage)
{
    if (!documentPath || !xmlPath)
        return false;
    // The parser marker: whitespace is kept while the run reads and writes.
    xmldom::KeepXmlWhitespace();
    // Declared outside the try blocks because the later stages, closing included, still need them.
    DispatchDriver application, documents, document;
    try {
        application = platform::automation::CreateAutomationObject(u"Word.Application");
        documents = application.GetObject(kDocuments, "Documents");
    } catch (const platform::automation::AutomationError&) {
        return false;
    }
    try {
        // Ten arguments by position: the path, one left out, 1 to open read-only, then seven left
        // out.
        std::vector<AutoArg> open = {{std::u16string(documentPath), true}, Missing(), {int16_t(1), true}};
        for (int k = 0; k < 7; ++k)
            open.push_back(Missing());
        document = documents.Wrap(documents.Call(kOpen, "Open", open), "Open");
    } catch (const platform::automation::AutomationError&) {
        // Word is already running at this point and must be quit. A failure to quit is swallowed,
        // since the run reports failure anyway.
        try {
            CloseOrQuit(application, kQuit, "Quit");
        } catch (const platform::automation::AutomationError&) {
        }
        return false;
    }
    bool result = true;
    try {
        xmldom::CXmlDomDocument xml;
        const xmldom::CXMLDOMNode root = xml.CreateWithRoot(u"WordInfo");
        root.CreateChild(u"FilePath").SetText(StringProperty(document, kPath, "Path").GetText());
        root.CreateChild(u"FileName").SetText(StringProperty(document, kName, "Name").GetText());
        // The window's visibility is remembered before it is changed below and put back after the
        // passes.
        const bool visible = application.Get(kVisible, "Visible").AsBool("Visible");
        // View type 3 is Word's print layout, which shows the text arranged in pages.
        document.GetObject(w::kActiveWindow, "ActiveWindow").GetObject(w::kView, "View").Put(kViewType, "Type", int32_t(3));
        application.Put(kVisible, "Visible", true);
        // The three passes run in turn on the same open document, and each fills its own child of
        // the root. Progress goes to the outline pass alone.
        OutlinePass(nullptr, application, extractor, progress, document, root.CreateChild(u"Outlines"), 0, addOnePage);
        GotoPageLinkPass(extractor, application, document, root.CreateChild(u"GotoPageLinks"), 0, addOnePage);
        AddressLinkPass(document, extractor, application, root.CreateChild(u"AddressLinks"), 0, addOnePage);
        application.Put(kVisible, "Visible", visible);
        // The file is written after the passes are through, so an exception in one of them leaves
        // no partly filled XML behind.
        result = xml.Save(CWideString(xmlPath));
    } catch (const std::exception&) {
        result = false;
    }
    // The document is closed unsaved; Word is quit when it holds no other.
    try {
        // Reached after success and after failure alike; an automation error while closing does
        // not change the result already found.
        CloseOrQuit(document, kClose, "Close");
        if (documents.Get(w::kCount, "Count").AsInt32("Count") == 0)
            CloseOrQuit(application, kQuit, "Quit");
    } catch (const platform::automation::AutomationError&) {
    }
    return result;
}

}  // namespace docinfo
