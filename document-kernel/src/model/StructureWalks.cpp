// Walks over the structure tree (outline entries, paragraphs in reading
// order, the paragraph range of a story or section), the references of
// fragment children, and the full text of scripts.
#include <algorithm>
#include <new>

#include "model/QuirActions.h"
#include "model/QuirStructure.h"
#include "zem/ZemResult.h"

// Answers read-only questions about the structure tree and flattens scripts into one text. The
// outline, paragraph and range walks share one order: a node first, then its children, a section's
// own paragraphs coming before those of its subsections. An outline entry's index can therefore
// serve as the target of FindParagraphRange, and its counter lines up with positions in the list
// CollectParagraphs builds. The range walks pass target and counter by reference from node to
// node, so changing one walk's order means changing the others.
bool CQuirReferenceObjList::ContainsID(int32_t id) const
{
    return std::any_of(ReferenceObj.begin(), ReferenceObj.end(), [&](const std::unique_ptr<CQuirReferenceObj>& r) {
        return std::find(r->RefIDList.begin(), r->RefIDList.end(), id) != r->RefIDList.end();
    });
}

bool CQuirReferenceObjList::HasIDs() const
{
    return std::any_of(ReferenceObj.begin(), ReferenceObj.end(),
                       [](const std::unique_ptr<CQuirReferenceObj>& r) { return !r->RefIDList.empty(); });
}

// The two IDs are checked against separate lists, and either match is enough; a missing list
// matches nothing.
bool CQuirPiece::RefersToObject(int32_t blockId, int32_t objectId) const
{
    if (ReferenceObjList && ReferenceObjList->ContainsID(objectId))
        return true;
    return ReferenceBlockList &&
           std::find(ReferenceBlockList->begin(), ReferenceBlockList->end(), blockId) != ReferenceBlockList->end();
}

bool CQuirRubyGroup::RefersToObject(int32_t, int32_t objectId) const
{
    return std::any_of(Ruby.begin(), Ruby.end(), [&](const std::unique_ptr<CQuirRuby>& ruby) {
        return ruby->Base.ContainsID(objectId) || ruby->GuideText.ContainsID(objectId);
    });
}

namespace {

const char16_t* OutlineName(const CWideString& name) { return name.IsEmpty() ? nullptr : name.GetText(); }

}  // namespace

void AppendOutlineEntries(std::vector<QuirOutlineEntry>& entries, const CQuirStory& story)
{
    // The size is read before the push, so it is the entry's own index, and a second story
    // appended to the same vector continues the numbering.
    entries.push_back({0, static_cast<int32_t>(entries.size()), 0, OutlineName(story.Name)});
    for (const auto& section : story.Section)
        AppendSectionOutline(*section, 1, entries);
}

void AppendSectionOutline(const CQuirSection& section, int32_t depth, std::vector<QuirOutlineEntry>& entries)
{
    entries.push_back({1, static_cast<int32_t>(entries.size()), depth, OutlineName(section.Name)});
    for (const auto& sub : section.SubSection)
        AppendSectionOutline(*sub, depth + 1, entries);
}

void CollectParagraphs(const CQuirSection& section, std::vector<CQuirParagraph*>& paragraphs)
{
    for (const auto& paragraph : section.Paragraph)
        paragraphs.push_back(paragraph.get());
    for (const auto& sub : section.SubSection)
        CollectParagraphs(*sub, paragraphs);
}

void CollectParagraphs(const CQuirStory& story, std::vector<CQuirParagraph*>& paragraphs)
{
    for (const auto& section : story.Section)
        CollectParagraphs(*section, paragraphs);
}

namespace {

int32_t CountSectionParagraphs(const CQuirSection& section)
{
    // Summed in 64 bits and capped on return, so a huge tree cannot wrap to a negative count.
    int64_t count = static_cast<int64_t>(section.Paragraph.size());
    for (const auto& sub : section.SubSection)
        count += CountSectionParagraphs(*sub);
    return static_cast<int32_t>(std::min<int64_t>(count, INT32_MAX));
}

// Counts target down by one per node passed. Say section A has 2 paragraphs and a subsection B
// with 3: target 1 on entering A becomes 0, counter goes from 0 to 2, and B matches with end 5,
// giving the range 2 up to but not including 5.
bool FindSectionRange(int32_t& target, const CQuirSection& section, int32_t& counter, int32_t& end)
{
    if (target == 0) {
        end = counter + CountSectionParagraphs(section);
        return true;
    }
    --target;
    counter += static_cast<int32_t>(section.Paragraph.size());
    for (const auto& sub : section.SubSection)
        if (FindSectionRange(target, *sub, counter, end))
            return true;
    return false;
}

}  // namespace

bool FindParagraphRange(int32_t& target, const CQuirStory& story, int32_t& counter, int32_t& end)
{
    if (target == 0) {
        std::vector<CQuirParagraph*> paragraphs;
        CollectParagraphs(story, paragraphs);
        end = counter + static_cast<int32_t>(paragraphs.size());
        return true;
    }
    --target;
    for (const auto& section : story.Section)
        if (FindSectionRange(target, *section, counter, end))
            return true;
    // On a miss target and counter stay advanced past this story, so the same variables can go on
    // to the next one.
    return false;
}

namespace {

// Includes nested deeper than this are skipped: a hostile chain of scripts
// must not exhaust the stack.
constexpr size_t kMaxScriptNesting = 256;

struct HolderLookup {
    CQuirResourceHolder* resources;
};

CQuirScript* FindScriptInHolder(void* context, int32_t id)
{
    auto* lookup = static_cast<HolderLookup*>(context);
    // A missing resource or one of another class gives null, which AppendScriptText skips.
    return dynamic_cast<CQuirScript*>(QuirFindResource(lookup->resources, 11, id));
}

void AppendScriptText(const CQuirScript& script, QuirScriptLookup lookup, void* context,
                      std::vector<const CQuirScript*>& chain, CWideString& out)
{
    chain.push_back(&script);
    for (int32_t id : script.Include) {
        const CQuirScript* included = lookup ? lookup(context, id) : nullptr;
        // The chain holds only the current path: if A includes B and B includes A, the inner A is
        // skipped, but a script included by two siblings is appended twice.
        if (!included || chain.size() >= kMaxScriptNesting ||
            std::find(chain.begin(), chain.end(), included) != chain.end())
            continue;
        AppendScriptText(*included, lookup, context, chain, out);
    }
    // Own code follows the included code, so definitions from includes come first.
    if (!script.Code.IsEmpty())
        out.AppendString(script.Code);
    chain.pop_back();
}

}  // namespace

int32_t CollectScriptText(const CQuirScript& script, QuirScriptLookup lookup, void* context, CWideString& out)
{
    out = CWideString();
    if (!script.Include.empty() && !lookup)
        return ZEM_E_FAIL;
    try {
        std::vector<const CQuirScript*> chain;
        AppendScriptText(script, lookup, context, chain, out);
    } catch (const std::bad_alloc&) {
        return ZEM_E_NO_MEMORY;
    }
    return ZEM_OK;
}

int32_t CollectScriptText(const CQuirScript& script, CQuirResourceHolder* resources, CWideString& out)
{
    // Needed here because the callback passed below is never null, so the other overload could not
    // notice a missing holder.
    if (!script.Include.empty() && !resources) {
        out = CWideString();
        return ZEM_E_FAIL;
    }
    HolderLookup lookup{resources};
    return CollectScriptText(script, FindScriptInHolder, &lookup, out);
}
