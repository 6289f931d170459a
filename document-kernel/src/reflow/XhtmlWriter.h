#pragma once
// The XHTML body text of reflowed paragraphs: items wrapped in spans that
// carry the style sheet's classes, paragraphs with anchors, escaped text,
// pictures and media handed to the caller's sink and referenced.
#include <cstdint>

#include "base/WideString.h"
#include "reflow/ReflowItems.h"

class CQuirGraphic;
class IZemEPubSink;
struct MediaRecord;

// How one item of a list is wrapped: mode 0 alone, 1 opens a shared span,
// 2 inside one, 3 closes it.
struct RunMode {
    int32_t mode = 0;
    int32_t styleId = 0;
    int32_t flags = 0;
};

// The paragraphs a writing pass walks (a story's blocks).
class IQuirParagraphSource {
public:
    virtual ~IQuirParagraphSource() = default;
    // The items of paragraph `index`, null when it has none.
    virtual CQuirReflowItemList* GetParagraphItems(int32_t index) = 0;
};

// The object ID of an item's style; 0 without one.
int32_t StyleIdOf(const CQuirReflowItem* item);

// Text content: spaces as "&#160;", "&", "<" and ">" as entities, line
// feeds and carriage returns as "<br/>", other control characters dropped;
// a NUL ends the text.
void AppendXhtmlText(CWideString& out, const CWideString& text);
// A value inside a double-quoted attribute: "&", "<", ">", quotes as
// entities, control characters (tab, line feed, carriage return kept as
// character references) dropped.
void AppendXhtmlAttribute(CWideString& out, const char16_t* value);

// One run record per item, or empty for an empty list.
std::vector<RunMode> ComputeRunModes(const CQuirReflowItemList& items, IZemEPubSink* sink);
bool WriteItemSpan(IZemEPubSink* sink, CWideString& out, CQuirReflowItem* item, CQuirPageContext* page,
                   const RunMode* run);
void WriteItemList(CQuirPageContext* page, const CQuirReflowItemList& items, CWideString& out, IZemEPubSink* sink);
// Paragraphs first .. end - 1: 0, or 1 when some paragraph had items but
// nothing was written at all.
int32_t WriteParagraphs(int32_t first, IQuirParagraphSource* story, CQuirPageContext* page, int32_t end,
                        CWideString& out, IZemEPubSink* sink);

// The unit drawn over its bounding box into a baseline JPEG of quality 80,
// `pixelsPerUnit` pixels per document unit over `width` x `height` units.
// 0; 1 no size or nothing drawn or compressed; 7 no render device; 8 no memory.
int32_t RenderUnitToJpeg(CQuirGraphic* unit, double width, double height, double pixelsPerUnit,
                         MediaRecord* media);
