#pragma once
// The extractor of one export call: the options of the run, its log and the
// outline entries the structure pass collects.
#include <cstdint>
#include <vector>

#include "WordCalls.h"
#include "WordInfoCore.h"
#include "joblog/JobLog.h"
#include "xmldom/XmlDomHandle.h"

class CZulEstimateEngine;
class WordInfoProgress;

namespace docinfo {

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
};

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
