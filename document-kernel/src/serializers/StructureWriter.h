#pragma once
// The structure part ("StructureRoot.xml") for a target version.
#include <cstdint>
#include <functional>
#include <memory>

struct CQuirStructureRoot;
class IXmlWriter;

// The `StructureRoot` element: its `Styles` location and the stories with
// their sections, paragraphs, fragments, pieces, markers and ruby groups.
// Items the version does not describe are left out. 5 for a null writer;
// 1 for a writer failure, a fragment without PageID, a piece that references
// nothing (a reference list alone below 1.2), a marker of unknown type, a
// ruby group without rubies or an empty reference list; 1192 for a marker
// Value out of range; else 0.
int32_t WriteStructureRootElement(IXmlWriter* writer, const CQuirStructureRoot& root, int32_t version);

// Copies, reference translations and page ranges of paragraphs
// (serializers/StructureCopies.cpp).
class CQuirParagraph;
class CQuirParagraphFragment;
struct QuirIdMap;

// A fragment with the same name, page and copies of its children; null when
// it has no children or a copy cannot be made.
std::unique_ptr<CQuirParagraphFragment> CloneFragment(const CQuirParagraphFragment& fragment);
// The page number of a page ID; 0 for none.
using QuirPageNumberOf = std::function<int32_t(int32_t pageId)>;
// A paragraph with the same name and style holding copies of the fragments
// whose page number lies in first .. end - 1; null when none does or a copy
// fails.
std::unique_ptr<CQuirParagraph> CopyParagraphRange(const CQuirParagraph& paragraph, const QuirPageNumberOf& pageNumber,
                                                   int32_t first, int32_t end);
// Page IDs, style IDs, alternatives, block IDs and referenced object IDs
// through the copy map.
void RemapFragmentRefs(CQuirParagraphFragment& fragment, const QuirIdMap& map);
void RemapParagraphRefs(CQuirParagraph& paragraph, const QuirIdMap& map);
// The ID translations of a copied structure: page and object IDs, and the
// piece style IDs of paragraphs, pieces and reference entries (0 stays 0).
struct QuirStructureIdTranslation {
    std::function<int32_t(int32_t)> object;
    std::function<int32_t(int32_t)> style;
};
void TranslateFragmentRefs(CQuirParagraphFragment& fragment, const QuirStructureIdTranslation& translate);
// A story's paragraphs (their StyleID too) and fragments, sections nested.
class CQuirStory;
void TranslateStoryRefs(CQuirStory& story, const QuirStructureIdTranslation& translate);
// A story with the same name holding the sections, subsections and
// paragraphs with fragments on pages first .. end - 1 (copies, empty ones
// left out); null when nothing qualifies or a copy fails.
std::unique_ptr<CQuirStory> CopyStoryRange(const CQuirStory& story, const QuirPageNumberOf& pageNumber, int32_t first,
                                           int32_t end);
// Removes the fragments whose page number lies in first .. end - 1: true
// when no fragment remains.
bool DropParagraphPageRange(CQuirParagraph& paragraph, const QuirPageNumberOf& pageNumber, int32_t first,
                            int32_t end);
