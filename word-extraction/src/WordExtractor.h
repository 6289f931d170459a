#pragma once
// The extractor of one export call: the options of the run, its log and the
// outline entries the structure pass collects.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "WordCalls.h"
#include "WordInfoCore.h"
#include "joblog/JobLog.h"
#include "xmldom/XmlDomHandle.h"

class CZulEstimateEngine;
class WordInfoProgress;

namespace docinfo {

// One structure item: a paragraph (or its part on one page or column), a
// table's part on one page, or a floating shape. Boxes in points from the
// page's top-left corner.
struct ParagraphBox {
    uint8_t isTitle = 0;
    uint8_t isPreviors = 0;
    uint8_t isNext = 0;
    uint8_t isListNum = 0;
    // 0 paragraph, 1 table, 3 displayed equation, 4 floating shape.
    int32_t type = 0;
    int32_t align = 0;
    float indent = 0;
    float srcTop = 0, srcBottom = 0, srcLeft = 0, srcRight = 0;
};

// A page that holds items: their count and the page's text area.
struct PageArea {
    int32_t count = 0;
    float left = 0, top = 0, right = 0, bottom = 0;
};

class CWordInfoExtractor {
public:
    CWordInfoExtractor() : log(CLogForm::Plain) {}

    int32_t keepOutline = 1;
    int32_t keepHyperlink = 1;
    int32_t keepCrossRef = 1;
    int32_t structure = 0;
    // Plain lines, always GBK; without a file nothing is written.
    CLog log;
    std::vector<OutlineEntry> outlineEntries;
    // The page store of the structure pass, by page.
    std::map<int32_t, std::unique_ptr<PageArea>> pageAreas;
    std::map<int32_t, std::vector<ParagraphBox>> pageItems;
};

// Stores the item under its page; a page's first item makes its PageArea
// from the range's page setup (all edges 0 when that cannot be read).
void AddItemToPage(CWordInfoExtractor& extractor, int32_t page, const ParagraphBox& item, const DispatchDriver& range);
// As AddItemToPage; also gives the page's text area, and the stored item
// ends at the text bottom (and at the text right when its right is below 1).
void AddFirstPartToPage(CWordInfoExtractor& extractor, int32_t page, float& top, float& bottom, float& left,
                        float& right, const ParagraphBox& item, const DispatchDriver& range);
// One Page element per page from 1 to the last page with items, the items as
// Paragraph children; empties the page items.
void WritePages(CWordInfoExtractor& extractor, const xmldom::CXMLDOMNode& structureInfo);
// The PageInfo elements and PageCount from the page areas; empties them.
void WritePageInfo(CWordInfoExtractor& extractor, const xmldom::CXMLDOMNode& structureInfo);
void WriteParagraphAttributes(const xmldom::CXMLDOMNode& paragraph, const uint8_t flags[4], int32_t type,
                              int32_t align, float indent, float top, float bottom, float left, float right);

// Appends StructureInfo to the root and, with the structure flag on, fills it
// from the paragraph, shape and table walkers (the paragraph walker also
// writes the outline). False when a walker other than the paragraph walker
// failed; exceptions while counting or writing reach the caller.
bool StructurePass(CWordInfoExtractor& extractor, CZulEstimateEngine* estimator, const DispatchDriver& application,
                   const DispatchDriver& document, const xmldom::CXMLDOMNode& root, int32_t keepWindow,
                   int32_t addOnePage, int32_t collectOutline);
// The walkers; each adds one to the counter per item stored. Automation
// errors they do not handle themselves end them.
void WalkParagraphs(CZulEstimateEngine* progress, int32_t& counter, CWordInfoExtractor& extractor,
                    const DispatchDriver& application, const DispatchDriver& document,
                    const xmldom::CXMLDOMNode& root, int32_t keepWindow, int32_t addOnePage, int32_t collectOutline);
void WalkShapes(const DispatchDriver& document, CWordInfoExtractor& extractor, const DispatchDriver& application,
                int32_t keepWindow, int32_t addOnePage, int32_t& counter);
// Each table's first-cell paragraphs are left aligned while it is measured
// and get their alignment back afterwards, also when measuring fails.
void WalkTables(const DispatchDriver& document, CWordInfoExtractor& extractor, int32_t keepWindow,
                int32_t addOnePage, int32_t& counter);

// Writes one Outline element per heading paragraph of the document under
// `outlines`, nested by level; true. Automation errors surface as
// AutomationError exceptions.
bool OutlinePass(CZulEstimateEngine* estimator, const DispatchDriver& application, CWordInfoExtractor& extractor,
                 WordInfoProgress* progress, const DispatchDriver& document, const xmldom::CXMLDOMNode& outlines,
                 int32_t keepWindow, int32_t addOnePage);

// Writes one GotoPageLink element per hyperlink without an address and per
// REF field that finds its bookmark; true.
bool GotoPageLinkPass(CWordInfoExtractor& extractor, const DispatchDriver& application, const DispatchDriver& document,
                      const xmldom::CXMLDOMNode& links, int32_t keepWindow, int32_t addOnePage);
// Writes one AddressLink element per hyperlink with an address; true.
bool AddressLinkPass(const DispatchDriver& document, CWordInfoExtractor& extractor, const DispatchDriver& application,
                     const xmldom::CXMLDOMNode& links, int32_t keepWindow, int32_t addOnePage);

// The three Keep options from [WordInfoOption] of the user's
// Sysdata/OfficeAddinParam.ini (copied from the installation's when the
// user has none): only "FALSE" turns one off.
void ReadExtractionOptions(CWordInfoExtractor& extractor);
// The file run: Word opens the document read-only, the outline and link
// passes write the Word-structure XML, the document is closed and Word quit
// when no other document is open. False when Word cannot be started, the
// document does not open, a pass fails or the XML cannot be saved.
bool ExtractFromFile(CWordInfoExtractor& extractor, WordInfoProgress* progress, const char16_t* documentPath,
                     const char16_t* xmlPath, int32_t addOnePage);
// The logged file run: as ExtractFromFile, with the log beside the
// document, the DocInfo section and the structure pass. When the structure
// pass fails the run is repeated without it and reports false.
bool ExtractFromFileLogged(CWordInfoExtractor& extractor, CZulEstimateEngine* estimator,
                           const char16_t* documentPath, const char16_t* xmlPath, int32_t addOnePage);
// The run over the active document of the user's Word: the log beside the
// XML; the document is neither closed nor Word quit. When the structure pass
// fails the run is repeated without it and reports what that repeat gave.
bool ExtractFromDocument(CWordInfoExtractor& extractor, CZulEstimateEngine* estimator,
                         const DispatchDriver& application, const char16_t* xmlPath);

// With KeepOutline on, appends one entry and counts it.
void AddOutlineEntry(CWordInfoExtractor& extractor, const CWideString& title, int32_t level, int32_t page,
                     float param1, float param2, int32_t& counter);

}  // namespace docinfo

namespace docinfo {

// Copies Title, Author, Subject and Keywords of the document's built-in
// properties into [DocInfo] of the user's QUIRPRINTER.ini (a text value as
// it is, any other value empty); a missing file is created holding only the
// UTF-16LE byte-order mark, and stays UTF-16LE. Nothing is written when the
// settings folder cannot be had. Automation errors surface to the run.
void WriteDocInfo(const DispatchDriver& document);

}  // namespace docinfo
