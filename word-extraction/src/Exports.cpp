/*
 * Forms the C boundary of the library: the entries pass their work to the docinfo functions and
 * turn the outcome into a plain number. The extraction entries first settle what is wanted in an
 * extractor and then hand it to a run that writes the XML file; the reading entries take that
 * file's path and fill the caller's records. State shared between calls is the idle page list, the
 * two handed-out strings and the parser marker. An idle list must be set before the call whose
 * page numbers it is to shift.
 */
#include <exception>
#include <new>

#include "TypeLibRegistration.h"
#include "WordExtractor.h"
#include "WordInfoCore.h"
#include "ZidWriteBack.h"
#include "docinfo/DocInfoProbe.h"
#include "platform/Export.h"

namespace {

// The library-wide parser marker of XMLParserInitialize.
struct ParserMarker {};
ParserMarker* g_parser = nullptr;

// The strings GetWordFilePathAndName hands out, valid until its next call.
CWideString& HandedPath()
{
    static CWideString path;
    return path;
}

CWideString& HandedName()
{
    static CWideString name;
    return name;
}

// The result of a reader or writer; memory running out is a failure, never
// an exception through a C entry.
template <typename Call>
uint8_t Guarded(Call call)
{
    try {
        return call() ? 1 : 0;
    } catch (const std::exception&) {
        // An exception ends here as 0, because the callers reach these functions through a C
        // interface and cannot be expected to unwind C++ exceptions.
        return 0;
    }
}

constexpr int32_t kClassNotAvailable = static_cast<int32_t>(0x80040111);

}  // namespace

DRAVO_EXPORT uint8_t ExtractWordInfo(void* progress, const char16_t* documentPath, const char16_t* xmlPath,
                                     uint8_t addPage)
{
    return Guarded([&] {
        docinfo::CWordInfoExtractor extractor;
        docinfo::ReadExtractionOptions(extractor);
        // With all three kinds switched off there is nothing to collect, so the call fails before
        // Word is started.
        if (!extractor.keepOutline && !extractor.keepHyperlink && !extractor.keepCrossRef)
            return false;
        return docinfo::ExtractFromFile(extractor, static_cast<WordInfoProgress*>(progress), documentPath, xmlPath,
                                        addPage);
    });
}

DRAVO_EXPORT uint8_t ExtractWordInfoForZul(void* estimator, const char16_t* documentPath, const char16_t* xmlPath,
                                           uint8_t addPage, uint8_t structure)
{
    return Guarded([&] {
        docinfo::CWordInfoExtractor extractor;
        docinfo::ReadExtractionOptions(extractor);
        extractor.structure = structure;
        // Here the structure alone is reason enough to run, even when the three options are off.
        if (!extractor.keepOutline && !extractor.keepHyperlink && !extractor.keepCrossRef && !extractor.structure)
            return false;
        return docinfo::ExtractFromFileLogged(extractor, static_cast<CZulEstimateEngine*>(estimator), documentPath,
                                              xmlPath, addPage);
    });
}

// The application is the caller's Word object (a DispatchLite of the
// automation layer); the run holds its own reference while it works.
DRAVO_EXPORT uint8_t ExtractWordInfoForAddin(void* estimator, void* application, const char16_t* xmlPath,
                                             const WordInfoOptions* options, uint8_t structure)
{
    // The idle list is emptied ahead of the null check, so even a refused call discards the pages
    // set earlier.
    docinfo::ClearIdlePages();
    if (application == nullptr)
        return 0;
    return Guarded([&] {
        docinfo::CWordInfoExtractor extractor;
        if (options) {
            extractor.keepOutline = options->keepOutline;
            extractor.keepHyperlink = options->keepHyperlink;
            extractor.keepCrossRef = options->keepCrossRef;
        }
        // The structure choice is taken from the parameter; the field of the same name in the
        // options is not read here.
        extractor.structure = structure;
        const docinfo::DispatchDriver word = *static_cast<const docinfo::DispatchDriver*>(application);
        return docinfo::ExtractFromDocument(extractor, static_cast<CZulEstimateEngine*>(estimator), word, xmlPath);
    });
}

DRAVO_EXPORT uint8_t GetWordFilePathAndName(const char16_t* xmlPath, const char16_t** path, const char16_t** name)
{
    if (path == nullptr || name == nullptr)
        return 0;
    // The strings are read into locals first, so a failed read leaves the caller's pointers and
    // the strings of the previous call as they were.
    CWideString readPath, readName;
    if (!Guarded([&] { return docinfo::ReadFilePathAndName(xmlPath, readPath, readName); }))
        return 0;
    // Both stored strings are replaced before their text pointers are taken, since an assignment
    // may move the text. Pointers from the previous call must not be used from here on.
    HandedPath() = readPath;
    HandedName() = readName;
    *path = HandedPath().GetText();
    *name = HandedName().GetText();
    return 1;
}

DRAVO_EXPORT uint8_t GetWordOutlineForZID(const char16_t* xmlPath, int32_t* count, __tagCATALOGNODE* nodes)
{
    return Guarded([&] { return docinfo::ReadCatalogNodes(xmlPath, count, nodes); });
}

DRAVO_EXPORT uint8_t GetWordOutlineForQUIR(const char16_t* xmlPath, int32_t* count, QuirOutlineRecord* records)
{
    return Guarded([&] { return docinfo::ReadOutlineTree(xmlPath, count, records); });
}

DRAVO_EXPORT uint8_t GetWordGotoPageLinkForZID(const char16_t* xmlPath, int32_t* count, __tagGOTOPAGELINK* links)
{
    return Guarded([&] { return docinfo::ReadGotoPageLinks(xmlPath, count, links); });
}

DRAVO_EXPORT uint8_t GetWordAddressLinkForZID(const char16_t* xmlPath, int32_t* count, __tagADDRESSLINK* links)
{
    return Guarded([&] { return docinfo::ReadAddressLinks(xmlPath, count, links); });
}

DRAVO_EXPORT uint8_t SetWordInfoToZID(const char16_t* xmlPath, const char16_t* zidPath)
{
    return Guarded([&] { return docinfo::WriteWordInfoToZid(xmlPath, zidPath, docinfo::OwnFolder()); });
}

// Takes page numbers in, despite its name: the array is copied and replaces the earlier list, so
// the caller may release it afterwards.
DRAVO_EXPORT uint8_t GetIdlePageArray(const int32_t* pages, int32_t count)
{
    // A null array or a count of zero or less is refused and the earlier list stays; emptying it
    // takes ClearIdlePageArray.
    if (pages == nullptr || count <= 0)
        return 0;
    try {
        docinfo::SetIdlePages(pages, count);
    } catch (const std::exception&) {
        return 0;
    }
    return 1;
}

DRAVO_EXPORT void ClearIdlePageArray()
{
    docinfo::ClearIdlePages();
}

DRAVO_EXPORT uint8_t WriteInfoXml(const char16_t* xmlPath, int32_t outlineCount, const __tagCATALOGNODE* nodes,
                                  int32_t gotoCount, const __tagGOTOPAGELINK* gotoLinks, int32_t addressCount,
                                  const __tagADDRESSLINK* addressLinks)
{
    return Guarded([&] {
        return docinfo::WriteInfoXmlFromRecords(xmlPath, outlineCount, nodes, gotoCount, gotoLinks, addressCount,
                                                addressLinks);
    });
}

DRAVO_EXPORT uint8_t GetWordStructInfo(const char16_t* xmlPath, int32_t* paragraphCount, int32_t* pageCount,
                                       ParagraphInfoRecord* paragraphs, PageInfoRecord* pages)
{
    return Guarded([&] { return docinfo::ReadStructInfo(xmlPath, paragraphCount, pageCount, paragraphs, pages); });
}

DRAVO_EXPORT uint8_t GetWordStructInfoByPageNum(const char16_t* xmlPath, int32_t page, int32_t* count,
                                                ParagraphInfoRecord* paragraphs, PageInfoRecord* pageRecord)
{
    return Guarded([&] { return docinfo::ReadStructInfoByPage(xmlPath, page, count, paragraphs, pageRecord); });
}

DRAVO_EXPORT int32_t XMLParserInitialize()
{
    // Repeated calls share one marker and are not counted, so a single XMLParserUninitialize ends
    // any number of them.
    if (g_parser == nullptr)
        g_parser = new (std::nothrow) ParserMarker();
    if (g_parser == nullptr)
        return 0;
    xmldom::KeepXmlWhitespace();
    return 1;
}

DRAVO_EXPORT int32_t XMLParserUninitialize()
{
    // Without a marker there is nothing to end, so a second call in a row returns 0. The
    // whitespace setting is not touched here.
    if (g_parser == nullptr)
        return 0;
    delete g_parser;
    g_parser = nullptr;
    return 1;
}

DRAVO_EXPORT int32_t DllRegisterServer()
{
    // Registration covers the type library, named by the full path of this library in its own
    // folder.
    return docinfo::RegisterTypeLibrary(docinfo::OwnFolder() + "/libDocInfoProbe.so");
}

DRAVO_EXPORT int32_t DllUnregisterServer()
{
    return docinfo::UnregisterTypeLibrary();
}

DRAVO_EXPORT int32_t DllGetClassObject(const void*, const void*, void** object)
{
    // The result pointer is cleared even though the call fails, so the caller is not left holding
    // an old value as an object.
    if (object != nullptr)
        *object = nullptr;
    // No class is offered through this entry: whatever is asked for, the answer is the standard
    // "class not available" code.
    return kClassNotAvailable;
}

DRAVO_EXPORT int32_t DllCanUnloadNow()
{
    // Zero is S_OK, which tells a COM caller that the library may be unloaded.
    return 0;
}
