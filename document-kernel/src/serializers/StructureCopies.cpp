// Copies of paragraphs and fragments for page ranges, their references
// translated through a copy map, and fragments dropped by page range.
#include <algorithm>
#include <new>

#include "model/QuirStructure.h"
#include "serializers/SerializationFrame.h"
#include "serializers/StructureWriter.h"
#include "serializers/UnitWriters.h"

namespace {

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

void RemapList(CQuirReferenceObjList& list, const QuirIdMap& map)
{
    for (auto& entry : list.ReferenceObj) {
        if (entry->StyleID != 0)
            entry->StyleID = RemapObjectID(entry->StyleID, map);
        for (int32_t& id : entry->RefIDList)
            id = RemapObjectID(id, map);
    }
}

bool InRange(int32_t pageId, const QuirPageNumberOf& pageNumber, int32_t first, int32_t end)
{
    const int32_t number = pageNumber ? pageNumber(pageId) : 0;
    return number >= first && number < end;
}

}  // namespace

std::unique_ptr<CQuirParagraphFragment> CloneFragment(const CQuirParagraphFragment& fragment)
{
    if (fragment.Items.empty())
        return nullptr;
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
            std::unique_ptr<CQuirParagraphFragment> fragmentCopy = CloneFragment(*fragment);
            if (!fragmentCopy)
                return nullptr;
            copy->Fragment.push_back(std::move(fragmentCopy));
        }
        return copy->Fragment.empty() ? nullptr : std::move(copy);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void RemapFragmentRefs(CQuirParagraphFragment& fragment, const QuirIdMap& map)
{
    fragment.PageID = RemapObjectID(fragment.PageID, map);
    for (auto& child : fragment.Items) {
        if (auto* piece = dynamic_cast<CQuirPiece*>(child.get())) {
            if (piece->StyleID != 0)
                piece->StyleID = RemapObjectID(piece->StyleID, map);
            if (piece->Alternative != 0)
                piece->Alternative = RemapObjectID(piece->Alternative, map);
            if (piece->ReferenceBlockList)
                for (int32_t& id : *piece->ReferenceBlockList)
                    id = RemapObjectID(id, map);
            if (piece->ReferenceObjList)
                RemapList(*piece->ReferenceObjList, map);
        } else if (auto* group = dynamic_cast<CQuirRubyGroup*>(child.get())) {
            for (auto& ruby : group->Ruby) {
                RemapList(ruby->GuideText, map);
                RemapList(ruby->Base, map);
            }
        }
    }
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
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const std::unique_ptr<CQuirParagraphFragment>& fragment) {
                                  return InRange(fragment->PageID, pageNumber, first, end);
                              }),
               list.end());
    return list.empty();
}
