#pragma once
// Internals of the Word structure library: the idle-page renumbering, the
// attribute readers over the shared XML node library, and the record readers
// and writers behind the exports.
#include <cstdint>
#include <memory>
#include <vector>

#include "base/WideString.h"
#include "docinfo/WordInfoRecords.h"
#include "xmldom/XmlDomDocument.h"

namespace docinfo {

// Word outline levels run from 1 to 9.
inline constexpr int kMaxOutlineLevel = 9;

// The process-wide list of pages dropped from the output.
void SetIdlePages(const int32_t* pages, int32_t count);
void ClearIdlePages();
std::vector<int32_t> IdlePages();
// The page lowered by the number of idle pages strictly below it.
int32_t Renumber(int32_t page);

// Attribute values; a missing attribute reads as empty text, 0 or 0.0.
CWideString AttrText(const xmldom::CXMLDOMNode& node, const char16_t* name);
int32_t AttrInt(const xmldom::CXMLDOMNode& node, const char16_t* name);
double AttrDouble(const xmldom::CXMLDOMNode& node, const char16_t* name);
// The value truncated toward zero and held inside int32 (NaN gives 0).
int32_t TruncateToInt32(double value);

// The `PageInfo` and `Page` children of `StructureInfo`, in order.
struct StructureIndex {
    std::vector<xmldom::CXMLDOMNode> pageInfos;
    std::vector<xmldom::CXMLDOMNode> pages;
};

// A loaded Word-structure XML and its WordInfo root; empty when the file does
// not load or has no root element. The parse of the last file read is kept
// while its inode, size, modification and change times stay the same (print
// capture reads the structure of every page from one file, and the writers
// replace files whole), so the readers treat the tree as read-only.
struct LoadedInfo {
    std::shared_ptr<const xmldom::CXmlDomDocument> document;
    xmldom::CXMLDOMNode root;
    bool Ok() const { return document != nullptr && !root.IsEmpty(); }
    // The root's first child element of that name (an empty node when none).
    xmldom::CXMLDOMNode Child(const char16_t* name) const;
    // The index of `StructureInfo`, built at its first use.
    const StructureIndex& Structure() const;

    std::shared_ptr<StructureIndex> structure;
};
LoadedInfo LoadInfo(const char16_t* xmlPath);
// Drops the kept parse.
void ForgetLoadedInfo();

// Outline and link readers: with a null array the count is stored, with an
// array at most `count` records are written and the count stays.
bool ReadFilePathAndName(const char16_t* xmlPath, CWideString& path, CWideString& name);
bool ReadCatalogNodes(const char16_t* xmlPath, int32_t* count, __tagCATALOGNODE* nodes);
bool ReadOutlineTree(const char16_t* xmlPath, int32_t* count, QuirOutlineRecord* records);
bool ReadGotoPageLinks(const char16_t* xmlPath, int32_t* count, __tagGOTOPAGELINK* links);
bool ReadAddressLinks(const char16_t* xmlPath, int32_t* count, __tagADDRESSLINK* links);

// Structure readers.
bool ReadStructInfo(const char16_t* xmlPath, int32_t* paragraphCount, int32_t* pageCount,
                    ParagraphInfoRecord* paragraphs, PageInfoRecord* pages);
bool ReadStructInfoByPage(const char16_t* xmlPath, int32_t page, int32_t* count, ParagraphInfoRecord* paragraphs,
                          PageInfoRecord* pageRecord);

// A Word-structure XML file from catalogue and link records.
bool WriteInfoXmlFromRecords(const char16_t* xmlPath, int32_t outlineCount, const __tagCATALOGNODE* nodes,
                             int32_t gotoCount, const __tagGOTOPAGELINK* gotoLinks, int32_t addressCount,
                             const __tagADDRESSLINK* addressLinks);

// One outline entry as the paragraph pass collects it.
struct OutlineEntry {
    int32_t level = 1;
    int32_t page = 0;
    CWideString title;
    float param1 = 0;
    float param2 = 0;
};

// Appends `Outlines` under the parent and nests the entries by level below
// it. Entries deeper than kMaxOutlineLevel are written at that level.
bool WriteOutlineTree(const xmldom::CXMLDOMNode& parent, const std::vector<OutlineEntry>& entries,
                      bool keepOutline);

}  // namespace docinfo
