#pragma once
// The call points of the page writer for what a page holds beside its
// content: its actions and its timeline, and the actions and annotation of a
// graphic unit. Until their own writers land, the page's elements are
// carried from the part as it was read (the element replayed as stored) and a
// unit's answer 7.
#include <cstdint>

class CQuirActions;
class CQuirAnnot;
class CQuirFileContext;
class CQuirTimeLine;
class IXmlWriter;

// Writes the element `Actions` (start and end tags included) of a page part;
// `partPath` is the part the page was read from.
int32_t WritePageActionsElement(IXmlWriter* writer, const CQuirActions& actions, CQuirFileContext& context,
                                const char16_t* partPath, int32_t subset, int32_t version);
// Writes the element `TimeLine` of a page part (none for QUIR_A or below 1.2).
int32_t WritePageTimeLineElement(IXmlWriter* writer, const CQuirTimeLine& timeline, CQuirFileContext& context,
                                 const char16_t* partPath, int32_t subset, int32_t version);
// Writes the element `Actions` of the `occurrence`-th (from 0, document
// order) outline entry that has actions, in the root part `rootPath`.
int32_t WriteOutlineActionsElement(IXmlWriter* writer, const CQuirActions& actions, CQuirFileContext& context,
                                   const char16_t* rootPath, int32_t occurrence, int32_t subset, int32_t version);
// Writes the element `Actions` of the document root part `rootPath`.
int32_t WriteDocumentActionsElement(IXmlWriter* writer, const CQuirActions& actions, CQuirFileContext& context,
                                    const char16_t* rootPath, int32_t subset, int32_t version);
// The content of a graphic unit's `Actions` and `Annot` elements.
int32_t WriteUnitActionsContent(IXmlWriter* writer, const CQuirActions& actions, const CQuirFileContext* context,
                                int32_t subset, int32_t version);
int32_t WriteUnitAnnotContent(IXmlWriter* writer, const CQuirAnnot& annot, int32_t subset);
