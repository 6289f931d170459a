// Copies of paragraphs and fragments for page ranges, their references
// translated through a copy map, and fragments dropped by page range.
#include <algorithm>
#include <new>

#include "model/QuirStructure.h"
#include "serializers/SerializationFrame.h"
#include "serializers/StructureWriter.h"
#include "serializers/UnitWriters.h"

namespace {

// Picks the copy by the child's dynamic type. A piece copies itself through ClonePiece, while
// markers and ruby groups are rebuilt here member by member, so a member added to either type must
// be added here too or copies lose it. A child of another type gives null, which makes
// CloneFragment give up the whole fragment.
std::unique_ptr<CQuirFragmentItem> CloneChild(const CQuirFragmentItem& child)
{
    if (const auto* piece = dynamic_cast<const CQuirPiece*>(&child))
        return piece->ClonePiece();
    if (const auto* marker = dynamic_cast<const CQuirMarker*>(&child)) {
        auto copy = std::make_unique<CQuirMarker>();
        copy->Type = marker->Type;
        copy->Value = marker->Value;
        return copy;
    }
    if (const auto* group = dynamic_cast<const CQuirRubyGroup*>(&child)) {
        auto copy = std::make_unique<CQuirRubyGroup>();
        copy->Align = group->Align;
        copy->Position = group->Position;
        // Each ruby gets new reference entries of its own, so a later translation of the copy's
        // IDs leaves the source group as it was.
        for (const auto& ruby : group->Ruby) {
            auto rubyCopy = std::make_unique<CQuirRuby>();
            for (const auto& entry : ruby->GuideText.ReferenceObj)
                rubyCopy->GuideText.ReferenceObj.push_back(std::make_unique<CQuirReferenceObj>(*entry));
            for (const auto& entry : ruby->Base.ReferenceObj)
                rubyCopy->Base.ReferenceObj.push_back(std::make_unique<CQuirReferenceObj>(*entry));
            copy->Ruby.push_back(std::move(rubyCopy));
        }
        return copy;
    }
    return nullptr;
}

// A StyleID of 0 stands for no style and is not passed to the translation. Object IDs have no such
// test: each entry of RefIDList goes through translate.object and is replaced in place.
void TranslateList(CQuirReferenceObjList& list, const QuirStructureIdTranslation& translate)
{
    for (auto& entry : list.ReferenceObj) {
        if (entry->StyleID != 0)
            entry->StyleID = translate.style(entry->StyleID);
        for (int32_t& id : entry->RefIDList)
            id = translate.object(id);
    }
}

// Style IDs and object IDs go through the same map here. The lambda holds the map by reference, so
// the returned translation must not outlive it; RemapFragmentRefs uses it up within one call.
QuirStructureIdTranslation ThroughCopyMap(const QuirIdMap& map)
{
    const auto remap = [&map](int32_t id) { return RemapObjectID(id, map); };
    return {remap, remap};
}

// Works depth first and prunes on the way back: a section survives if it kept a paragraph or a
// subsection of its own. A section with no paragraph in range but a subsection with one is
// therefore still copied, as the path to it. A failed allocation of a section or its name travels
// up through the recursion to the handler in CopyStoryRange.
std::unique_ptr<CQuirSection> CopySectionRange(const CQuirSection& section, const QuirPageNumberOf& pageNumber,
                                               int32_t first, int32_t end)
{
    auto copy = std::make_unique<CQuirSection>();
    copy->Name = section.Name;
    copy->Type = section.Type;
    for (const auto& paragraph : section.Paragraph)
        if (paragraph)
            if (std::unique_ptr<CQuirParagraph> part = CopyParagraphRange(*paragraph, pageNumber, first, end))
                copy->Paragraph.push_back(std::move(part));
    for (const auto& sub : section.SubSection)
        if (sub)
            if (std::unique_ptr<CQuirSection> part = CopySectionRange(*sub, pageNumber, first, end))
                copy->SubSection.push_back(std::move(part));
    if (copy->Paragraph.empty() && copy->SubSection.empty())
        return nullptr;
    return copy;
}

// Reads its entries without null tests, which suits the output of CopySectionRange: that adds only
// parts it really made. Subsections follow by recursion to whatever depth they have.
void TranslateSectionRefs(CQuirSection& section, const QuirStructureIdTranslation& translate)
{
    for (auto& paragraph : section.Paragraph) {
        if (paragraph->StyleID != 0)
            paragraph->StyleID = translate.style(paragraph->StyleID);
        for (auto& fragment : paragraph->Fragment)
            TranslateFragmentRefs(*fragment, translate);
    }
    for (auto& sub : section.SubSection)
        TranslateSectionRefs(*sub, translate);
}

bool InRange(int32_t pageId, const QuirPageNumberOf& pageNumber, int32_t first, int32_t end)
{
    // A missing lookup counts as page 0, the number that also means no page, so such a fragment
    // falls outside each range that starts at 1 or higher. The end is exclusive: first 3 and end 5
    // take pages 3 and 4.
    const int32_t number = pageNumber ? pageNumber(pageId) : 0;
    return number >= first && number < end;
}

}  // namespace

std::unique_ptr<CQuirParagraphFragment> CloneFragment(const CQuirParagraphFragment& fragment)
{
    if (fragment.Items.empty())
        return nullptr;
    // The copy is all or nothing. A child that cannot be cloned or a failed allocation returns
    // null, and the unique_ptr frees what was built so far, so callers get no half-filled
    // fragment.
    try {
        auto copy = std::make_unique<CQuirParagraphFragment>();
        if (fragment.Name)
            copy->Name = std::make_unique<CWideString>(*fragment.Name);
        copy->PageID = fragment.PageID;
        for (const auto& child : fragment.Items) {
            std::unique_ptr<CQuirFragmentItem> childCopy = CloneChild(*child);
            if (!childCopy)
                return nullptr;
            copy->Items.push_back(std::move(childCopy));
        }
        return copy;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

std::unique_ptr<CQuirParagraph> CopyParagraphRange(const CQuirParagraph& paragraph, const QuirPageNumberOf& pageNumber,
                                                   int32_t first, int32_t end)
{
    if (!pageNumber)
        return nullptr;
    try {
        auto copy = std::make_unique<CQuirParagraph>();
        if (paragraph.Name)
            copy->Name = std::make_unique<CWideString>(*paragraph.Name);
        copy->StyleID = paragraph.StyleID;
        for (const auto& fragment : paragraph.Fragment) {
            if (!InRange(fragment->PageID, pageNumber, first, end))
                continue;
            // One failed clone gives up the whole paragraph, so a returned copy holds each
            // fragment of the range, in the source's order.
            std::unique_ptr<CQuirParagraphFragment> fragmentCopy = CloneFragment(*fragment);
            if (!fragmentCopy)
                return nullptr;
            copy->Fragment.push_back(std::move(fragmentCopy));
        }
        // The explicit move is needed: a conditional expression gets no implicit move on return,
        // and a unique_ptr cannot be copied.
        return copy->Fragment.empty() ? nullptr : std::move(copy);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// Changes the fragment in place and must run once per copy, since a second pass would translate
// IDs that are already new. Page, block and object IDs and Alternative use translate.object, style
// IDs use translate.style. Markers hold no IDs and match neither branch.
void TranslateFragmentRefs(CQuirParagraphFragment& fragment, const QuirStructureIdTranslation& translate)
{
    fragment.PageID = translate.object(fragment.PageID);
    for (auto& child : fragment.Items) {
        if (auto* piece = dynamic_cast<CQuirPiece*>(child.get())) {
            if (piece->StyleID != 0)
                piece->StyleID = translate.style(piece->StyleID);
            // 0 means the piece has no alternative, so it stays 0 rather than being looked up as
            // an ID.
            if (piece->Alternative != 0)
                piece->Alternative = translate.object(piece->Alternative);
            if (piece->ReferenceBlockList)
                for (int32_t& id : *piece->ReferenceBlockList)
                    id = translate.object(id);
            if (piece->ReferenceObjList)
                TranslateList(*piece->ReferenceObjList, translate);
        } else if (auto* group = dynamic_cast<CQuirRubyGroup*>(child.get())) {
            for (auto& ruby : group->Ruby) {
                TranslateList(ruby->GuideText, translate);
                TranslateList(ruby->Base, translate);
            }
        }
    }
}

void TranslateStoryRefs(CQuirStory& story, const QuirStructureIdTranslation& translate)
{
    for (auto& section : story.Section)
        TranslateSectionRefs(*section, translate);
}

// Sections with nothing in range come back null from CopySectionRange and are not added, so an
// empty section list at the end means that no page of the range was touched.
std::unique_ptr<CQuirStory> CopyStoryRange(const CQuirStory& story, const QuirPageNumberOf& pageNumber, int32_t first,
                                           int32_t end)
{
    if (!pageNumber)
        return nullptr;
    try {
        auto copy = std::make_unique<CQuirStory>();
        copy->Name = story.Name;
        for (const auto& section : story.Section)
            if (section)
                if (std::unique_ptr<CQuirSection> part = CopySectionRange(*section, pageNumber, first, end))
                    copy->Section.push_back(std::move(part));
        return copy->Section.empty() ? nullptr : std::move(copy);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void RemapFragmentRefs(CQuirParagraphFragment& fragment, const QuirIdMap& map)
{
    TranslateFragmentRefs(fragment, ThroughCopyMap(map));
}

void RemapParagraphRefs(CQuirParagraph& paragraph, const QuirIdMap& map)
{
    for (auto& fragment : paragraph.Fragment)
        RemapFragmentRefs(*fragment, map);
}

bool DropParagraphPageRange(CQuirParagraph& paragraph, const QuirPageNumberOf& pageNumber, int32_t first,
                            int32_t end)
{
    if (!pageNumber)
        return true;
    auto& list = paragraph.Fragment;
    // remove_if moves the kept fragments to the front in their old order, and erase then destroys
    // the rest. With fragments on pages 1, 2, 3 and 4, first 2 and end 4 leave those on 1 and 4.
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const std::unique_ptr<CQuirParagraphFragment>& fragment) {
                                  return InRange(fragment->PageID, pageNumber, first, end);
                              }),
               list.end());
    return list.empty();
}
