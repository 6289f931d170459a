#pragma once
// The reflow structure of a document (IQOBDoc::GetStructureRoot, root in
// qob/QOBDoc.h): stories made of sections, sections of sub-sections and
// paragraphs in any mix, paragraphs of fragments, fragments of pieces,
// markers and ruby groups (qob/objects/StructureContent.h). Written as the part
// "StructureRoot.xml" in versions 1.1 and 1.2 (never in QUIR_A); QUIR_M
// books must carry a structure root.
//
// Every level owns what it makes. Setters store (strings are copied, null
// empties them; objects are kept by their ID, 0 for null); a save checks.
// One thread at a time per document.
#include <cstdint>

#include "qob/QOBDoc.h"

class IQOBMarker;
class IQOBPiece;
class IQOBPieceStyle;
class IQOBRubyGroup;
class IQOBSection;

// Kinds of the children of a section (IQOBStructureNode::GetKind).
inline constexpr int32_t QOB_NODE_SECTION = 1;
inline constexpr int32_t QOB_NODE_PARAGRAPH = 2;

// Section types of IQOBSection::SetType (0: none).
enum QOBSectionType : int32_t {
    QOB_SECTION_HEADING = 1,        // versions 1.0, 1.1
    QOB_SECTION_LIST = 2,           // versions 1.0, 1.1
    QOB_SECTION_TABLE = 3,          // versions 1.0, 1.1
    QOB_SECTION_REFERENCE = 4,      // versions 1.0, 1.1
    QOB_SECTION_ACKNOWLEDGEMENTS = 5,  // 5 to 20: version 1.2
    QOB_SECTION_BIBLIOGRAPHY = 6,
    QOB_SECTION_COLOPHON = 7,
    QOB_SECTION_COPYRIGHT_PAGE = 8,
    QOB_SECTION_COVER = 9,
    QOB_SECTION_DEDICATION = 10,
    QOB_SECTION_EPIGRAPH = 11,
    QOB_SECTION_FOREWORD = 12,
    QOB_SECTION_GLOSSARY = 13,
    QOB_SECTION_INDEX = 14,
    QOB_SECTION_LIST_OF_ILLUSTRATIONS = 15,
    QOB_SECTION_LIST_OF_TABLES = 16,
    QOB_SECTION_NOTES = 17,
    QOB_SECTION_PREFACE = 18,
    QOB_SECTION_TABLE_OF_CONTENTS = 19,
    QOB_SECTION_TITLE_PAGE = 20,
};

// The first two operations of sections and paragraphs.
class IQOBStructureNode
{
public:
    virtual ~IQOBStructureNode() = default;
    virtual int32_t GetKind() = 0;
};

class IQOBStory
{
public:
    // Required.
    virtual void SetName(const char16_t* name) = 0;
    // A new section appended; null when it cannot be made.
    virtual IQOBSection* AddSection() = 0;
    virtual ~IQOBStory() = default;
};

class IQOBParagraph;
class IQOBFragment;

class IQOBSection : public IQOBStructureNode
{
public:
    // Required.
    virtual void SetName(const char16_t* name) = 0;
    virtual void SetType(int32_t type) = 0;
    // Each appends a new child and returns it; null when it cannot be made.
    virtual IQOBSection* AddSubSection() = 0;
    virtual IQOBParagraph* AddParagraph() = 0;
};

class IQOBParagraph : public IQOBStructureNode
{
public:
    virtual void SetName(const char16_t* name) = 0;
    // Version 1.2 only.
    virtual void SetStyle(IQOBPieceStyle* style) = 0;
    virtual IQOBFragment* AddFragment() = 0;
};

class IQOBFragment
{
public:
    virtual void SetName(const char16_t* name) = 0;
    // Required: the page the fragment's content lies on.
    virtual void SetPage(IQOBPage* page) = 0;
    // Each appends a new child and returns it; null when it cannot be made.
    virtual IQOBPiece* AddPiece() = 0;
    virtual IQOBMarker* AddMarker() = 0;
    // Version 1.2 only.
    virtual IQOBRubyGroup* AddRubyGroup() = 0;
    virtual ~IQOBFragment() = default;
    // SetPage by the page's ID (IQOBPage::GetID), for a page already flushed.
    virtual void SetPageID(int32_t pageId) = 0;
};
