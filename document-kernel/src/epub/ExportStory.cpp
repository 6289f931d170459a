// The export's story over the structure part: paragraphs as blocks, the
// node ranges of the outline, the object IDs paragraphs refer to.
#include "epub/ExportStory.h"

#include <algorithm>

#include "model/QuirStructure.h"
#include "parts/DocumentObject.h"
#include "parts/PageAccessScope.h"
#include "parts/StructureItems.h"
#include "parts/StructureParts.h"

CZemExportStory::CZemExportStory(CQuirDocument* document) : m_document(document) {}
CZemExportStory::~CZemExportStory()
{
    // Units refer to the paragraphs of the root: they go first.
    m_units.clear();
}

// Builds everything in local objects and moves the root and styles into the members only after the
// structure has been read. After a failure the story thus has no paragraphs, and the stored code
// is returned without another try.
int32_t CZemExportStory::EnsureLoaded()
{
    if (m_loadResult >= 0)
        return m_loadResult;
    if (!m_document)
        return m_loadResult = 1;
    auto root = std::make_unique<CQuirStructureRoot>();
    if (int32_t result = LoadStructureRoot(*m_document, *root); result != 0)
        return m_loadResult = result;
    auto styles = std::make_unique<CQuirStyleTable>();
    // A failed style load may have left the table half filled, so a fresh empty one takes its
    // place; missing styles do not fail the story.
    if (root->Styles.IsEmpty() || LoadStyleTable(*m_document, *root, *styles) != 0)
        styles = std::make_unique<CQuirStyleTable>();
    // The units are given the plain address of the style table. Moving the unique_ptrs afterwards
    // changes only the owner, not the address, so it stays valid.
    m_units = MakeParagraphUnits(*root, styles.get());
    m_root = std::move(root);
    m_styles = std::move(styles);
    m_scope = std::make_unique<CQuirPageAccessScope>(m_document);
    return m_loadResult = 0;
}

CQuirReflowItemList* CZemExportStory::GetParagraphItems(int32_t index)
{
    if (index < 0 || index >= ParagraphCount())
        return nullptr;
    CQuirParagraphUnit& unit = *m_units[size_t(index)];
    if (!unit.GetItems())
        unit.LoadItems(m_scope.get(), 1);
    return unit.GetItems();
}

// Walks the stories in order, carrying the node target and the running paragraph number from one
// to the next. The outputs are written only when the node is found.
bool CZemExportStory::FindNodeRange(int32_t nodeId, int32_t* first, int32_t* end) const
{
    if (!m_root || nodeId < 0)
        return false;
    int32_t target = nodeId, counter = 0;
    for (const auto& story : m_root->Story) {
        const int32_t storyStart = counter;
        int32_t last = 0;
        if (FindParagraphRange(target, *story, counter, last)) {
            *first = counter;
            *end = last;
            return true;
        }
        // The walk counted only the paragraphs of sections it passed.
        std::vector<CQuirParagraph*> paragraphs;
        CollectParagraphs(*story, paragraphs);
        // Resets the counter to the true start of the next story: if this one began at 5 and has 3
        // paragraphs, the next begins at 8, whatever the walk had counted.
        counter = storyStart + int32_t(paragraphs.size());
    }
    return false;
}

namespace {

// Adds the positive IDs of a reference list; zero and negative ones are skipped, and a null list
// adds nothing.
void AddListIds(const CQuirReferenceObjList* list, std::set<int32_t>& ids)
{
    if (!list)
        return;
    for (const auto& entry : list->ReferenceObj)
        for (int32_t id : entry->RefIDList)
            if (id > 0)
                ids.insert(id);
}

}  // namespace

void CZemExportStory::CollectObjectIds(int32_t first, int32_t end, std::set<int32_t>& ids) const
{
    // The range is clipped to the paragraphs there are: with 5 of them, a request for [-2, 9)
    // visits 0 to 4.
    for (int32_t index = std::max(first, 0); index < end && index < ParagraphCount(); ++index) {
        for (const auto& fragment : m_units[size_t(index)]->Paragraph().Fragment) {
            for (const auto& child : fragment->Items) {
                // A piece adds both its object references and its block references; a ruby group
                // adds those of each ruby's base and guide text. Other items add nothing.
                if (auto* piece = dynamic_cast<const CQuirPiece*>(child.get())) {
                    AddListIds(piece->ReferenceObjList.get(), ids);
                    if (piece->ReferenceBlockList)
                        for (int32_t id : *piece->ReferenceBlockList)
                            if (id > 0)
                                ids.insert(id);
                } else if (auto* group = dynamic_cast<const CQuirRubyGroup*>(child.get())) {
                    for (const auto& ruby : group->Ruby) {
                        AddListIds(&ruby->Base, ids);
                        AddListIds(&ruby->GuideText, ids);
                    }
                }
            }
        }
    }
}
