// The structure of pages inserted from another book. Everything is made
// before the document changes: copies of the source's stories on the
// inserted pages with their page and object IDs moved as the copied pages'
// (`FinalObjectId` of the source's context), the source's piece styles
// merged into the document's style table (an identical style is shared, a
// new one takes a free ID and a name of its own), and the split of the
// document's own stories at the position. Once the pages are in, the
// merge is taken over; it cannot fail then.
#include <algorithm>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "base/EosStream.h"
#include "model/QuirActions.h"
#include "model/QuirStructure.h"
#include "package/XdaPackage.h"
#include "parts/DocumentEdit.h"
#include "parts/DocumentObject.h"
#include "parts/FileContext.h"
#include "parts/FileObject.h"
#include "parts/StructureParts.h"
#include "serializers/SerializationFrame.h"
#include "serializers/StructureWriter.h"
#include "storage/TextFunctions.h"
#include "zem/ZemResult.h"

class CQuirStructureMerge {
public:
    // How a story of the document lies against the position.
    enum Placement { kBefore, kAfter, kSplit };

    // A new structure part for a document that has none.
    std::unique_ptr<CQuirStructureRootObject> created;
    CWideString createdPath;
    // The document's style table (loaded, or new) and what it takes in.
    std::shared_ptr<CQuirStyleTable> styles;
    CWideString stylesName;  // set when the structure part names no table yet
    QuirList<CQuirPieceStyle> addedStyles;
    // The source's stories on the inserted pages, IDs moved.
    QuirList<CQuirStory> inserted;
    // Per story of the document: where it goes, and for a split story its
    // part from the position on (the story itself keeps the pages before).
    std::vector<Placement> placement;
    QuirList<CQuirStory> tails;
    std::vector<int32_t> movedPageIds;
    // The new story list and the stories going after the inserted ones.
    QuirList<CQuirStory> order;
    QuirList<CQuirStory> after;
};

namespace {

bool SameText(const std::unique_ptr<CWideString>& a, const std::unique_ptr<CWideString>& b)
{
    if (!a || !b)
        return !a && !b;
    return *a == *b;
}

bool SameColor(const CQuirValueArray& a, const CQuirValueArray& b)
{
    CWideString left;
    CWideString right;
    a.FormatColor(left);
    b.FormatColor(right);
    return a.GetType() == b.GetType() && left == right;
}

// Every value of two styles but their IDs; `base` is the other style's
// Base in this table's numbering.
bool SameStyle(const CQuirPieceStyle& a, const CQuirPieceStyle& b, int32_t base)
{
    if (!SameText(a.Name, b.Name) || a.Type != b.Type || a.Base != base || !a.Text != !b.Text ||
        !a.Background != !b.Background || !a.Margin != !b.Margin || a.Font.size() != b.Font.size())
        return false;
    if (a.Text && (!SameColor(a.Text->Color, b.Text->Color) || a.Text->Align != b.Text->Align ||
                   a.Text->Indent != b.Text->Indent || a.Text->LineGap != b.Text->LineGap ||
                   a.Text->ParaSpacing != b.Text->ParaSpacing))
        return false;
    for (size_t i = 0; i < a.Font.size(); ++i) {
        const CQuirStyleFont& x = *a.Font[i];
        const CQuirStyleFont& y = *b.Font[i];
        if (!(x.Name == y.Name) || x.Size != y.Size || !(x.Encoding == y.Encoding) || x.Style != y.Style ||
            x.Weight != y.Weight)
            return false;
    }
    if (a.Background &&
        (!SameColor(a.Background->BgColor, b.Background->BgColor) || !(a.Background->BgImage == b.Background->BgImage)))
        return false;
    return !a.Margin || (a.Margin->Left == b.Margin->Left && a.Margin->Right == b.Margin->Right &&
                         a.Margin->Top == b.Margin->Top && a.Margin->Bottom == b.Margin->Bottom);
}

std::u16string NumberText(int32_t n)
{
    std::u16string text;
    for (char c : std::to_string(n))
        text += static_cast<char16_t>(c);
    return text;
}

// `base` + ".xml", or base + "_N.xml" when the package holds that item.
std::u16string FreePartName(IXdaPackage& package, const std::u16string& folder, const std::u16string& base)
{
    for (int32_t n = 1; n < 100000; ++n) {
        std::u16string name = base;
        if (n > 1)
            name.append(u"_").append(NumberText(n));
        name += u".xml";
        if (package.GetPathKind((folder + name).c_str()) == 0)
            return name;
    }
    return std::u16string();
}

// The source's styles merged into `table`: `map` takes each source ID to
// the document's; new styles (renamed when their name is taken) go to
// `added`. 8 without memory, 5 when no ID is left.
int32_t MergeStyles(const CQuirStyleTable& source, const CQuirStyleTable& table, CQuirFileContext& sourceContext,
                    QuirList<CQuirPieceStyle>& added, std::map<int32_t, int32_t>& map)
{
    std::set<int32_t> taken;
    std::set<std::u16string> names;
    for (const auto& style : table.PieceStyle) {
        taken.insert(style->ID);
        if (style->Name)
            names.insert(style->Name->GetText());
    }
    const auto base = [&](int32_t id) {
        const auto found = map.find(id);
        return id == 0 ? 0 : found != map.end() ? found->second : -1;
    };
    for (const auto& style : source.PieceStyle) {
        if (!style || map.count(style->ID))
            continue;
        const CQuirPieceStyle* same = nullptr;
        for (const auto& own : table.PieceStyle)
            if (!same && SameStyle(*own, *style, base(style->Base)))
                same = own.get();
        if (same) {
            map[style->ID] = same->ID;
            continue;
        }
        std::unique_ptr<CQuirPieceStyle> copy = CQuirPieceStyle::CloneStyle(*style);
        if (!copy)
            return ZEM_E_NO_MEMORY;
        copy->IsWorkingCopy = false;
        int32_t id = FinalObjectId(style->ID, &sourceContext);
        if (id <= 0 || taken.count(id)) {
            const int32_t highest = taken.empty() ? 0 : *taken.rbegin();
            if (highest >= INT32_MAX)
                return ZEM_E_INVALID_ARG;
            id = std::max(highest, 0) + 1;
        }
        copy->ID = id;
        taken.insert(id);
        if (copy->Name && !copy->Name->IsEmpty()) {
            const std::u16string name(copy->Name->GetText());
            std::u16string unique = name;
            for (int32_t n = 2; names.count(unique); ++n)
                unique = name + u"_" + NumberText(n);
            *copy->Name = CWideString(unique.c_str());
            names.insert(unique);
        }
        map[style->ID] = id;
        added.push_back(std::move(copy));
    }
    // Bases name source styles: they follow the same map (unknown ones go).
    for (auto& style : added)
        if (style->Base != 0)
            style->Base = std::max(base(style->Base), 0);
    return ZEM_OK;
}

// Whether the structure writer takes `stories` for `version` (written into
// memory and dropped): its code.
int32_t CheckStoriesWritable(QuirList<CQuirStory>& stories, int32_t version)
{
    IEosStream* raw = nullptr;
    int32_t result = CreateEosStream(EOS_KIND_DYNAMIC_MEMORY, nullptr, EOS_MODE_CLOSE, &raw);
    if (result != 0)
        return result;
    std::unique_ptr<IEosStream> stream(raw);
    CQuirStructureRoot probe;
    probe.Story = std::move(stories);
    result = WriteStructurePart(stream.get(), probe, version);
    stories = std::move(probe.Story);
    return result;
}

bool StoryHasPages(const CQuirStory& story, const QuirPageNumberOf& number, int32_t first, int32_t end)
{
    std::vector<CQuirParagraph*> paragraphs;
    CollectParagraphs(story, paragraphs);
    for (const CQuirParagraph* paragraph : paragraphs)
        for (const auto& fragment : paragraph->Fragment) {
            const int32_t page = number(fragment->PageID);
            if (page >= first && page < end)
                return true;
        }
    return false;
}

}  // namespace

int32_t CQuirDocumentEdit::PrepareInsertedStructure(CQuirDocument& source, int32_t position, int32_t first,
                                                    int32_t count, std::shared_ptr<CQuirStructureMerge>& merge)
{
    merge.reset();
    CQuirFileContext* context = m_document->GetFileContext();
    CQuirFileContext* sourceContext = source.GetFileContext();
    CQuirFile* file = m_document->GetFile();
    int32_t version = 0, subset = 0;
    if (!context || !sourceContext || !file || !context->GetPackage() ||
        file->GetVersionAndSubset(&version, &subset) != 0)
        return ZEM_E_FAIL;
    // A target that holds no structure (QUIR_A, 1.0) takes the pages alone.
    if (!m_fixStructure || source.GetStructureRootPath().IsEmpty() || subset == 1 || version < 0x101)
        return ZEM_OK;
    CQuirStructureRoot sourceRoot;
    if (int32_t result = LoadStructureRoot(source, sourceRoot); result != 0) {
        m_missing = u"the structure part reader, which failed (" +
                    std::u16string(source.GetStructureRootPath().GetText()) + u")";
        return result;
    }
    try {
        auto made = std::make_shared<CQuirStructureMerge>();
        CQuirStructureMerge& work = *made;
        IXdaPackage& package = *context->GetPackage();

        // The document's structure: its own, or a new part beside its root.
        CQuirStructureRoot* root = m_structure.get();
        if (!root && !m_document->GetStructureRootPath().IsEmpty()) {
            root = m_document->GetStructureModel();
            if (!root) {
                CQuirStructureRoot probe;
                const int32_t result = LoadStructureRoot(*m_document, probe);
                m_missing = u"the structure part reader, which failed (" +
                            std::u16string(m_document->GetStructureRootPath().GetText()) + u")";
                return result != 0 ? result : ZEM_E_FAIL;
            }
        }
        if (!root) {
            std::u16string folder(m_document->GetRootFolder().GetText());
            if (folder.empty() || folder.back() != u'/')
                folder += u'/';
            const std::u16string name = FreePartName(package, folder, u"StructureRoot");
            if (name.empty())
                return ZEM_E_FAIL;
            work.created = std::make_unique<CQuirStructureRootObject>();
            work.createdPath = CWideString((folder + name).c_str());
            root = &work.created->Root;
        }

        // Piece styles: the source's table merged into the document's.
        std::map<int32_t, int32_t> styleMap;
        CQuirStyleTable sourceStyles;
        if (!sourceRoot.Styles.IsEmpty()) {
            if (int32_t result = LoadStyleTable(source, sourceRoot, sourceStyles); result != 0) {
                m_missing = u"the style table reader, which failed (" +
                            std::u16string(StyleTablePath(source, sourceRoot).GetText()) + u")";
                return result;
            }
        }
        if (!sourceStyles.PieceStyle.empty()) {
            work.styles = m_styleTable;
            if (!work.styles) {
                work.styles = std::make_shared<CQuirStyleTable>();
                if (!root->Styles.IsEmpty() && !work.created) {
                    if (int32_t result = LoadStyleTable(*m_document, *root, *work.styles); result != 0) {
                        m_missing = u"the style table reader, which failed (" +
                                    std::u16string(StyleTablePath(*m_document, *root).GetText()) + u")";
                        return result;
                    }
                }
            }
            if (root->Styles.IsEmpty()) {
                const CWideString structurePath =
                    work.created ? work.createdPath : m_document->GetStructureRootPath();
                CWideString parent;
                GetParentPath(parent, structurePath);
                std::u16string folder(parent.GetText());
                if (folder.empty() || folder.back() != u'/')
                    folder += u'/';
                const std::u16string name = FreePartName(package, folder, u"StyleTable");
                if (name.empty())
                    return ZEM_E_FAIL;
                work.stylesName = CWideString(name.c_str());
            }
            if (int32_t result = MergeStyles(sourceStyles, *work.styles, *sourceContext, work.addedStyles, styleMap);
                result != 0)
                return result;
        }

        // The source's stories on the inserted pages, IDs moved as the
        // copied pages' own; styles through the merge.
        const QuirStructureIdTranslation translate{
            [sourceContext](int32_t id) { return FinalObjectId(id, sourceContext); },
            [&styleMap](int32_t id) {
                const auto found = styleMap.find(id);
                return found != styleMap.end() ? found->second : 0;
            }};
        const QuirPageNumberOf sourceNumber = [sourceContext](int32_t id) {
            return id > 0 ? QuirDocumentPageNumber(sourceContext, id) : 0;
        };
        for (const auto& story : sourceRoot.Story) {
            if (!story)
                continue;
            std::unique_ptr<CQuirStory> part = CopyStoryRange(*story, sourceNumber, first, first + count);
            if (!part)
                continue;
            TranslateStoryRefs(*part, translate);
            work.inserted.push_back(std::move(part));
        }

        // The document's stories against the position: a story with pages
        // on both sides is split.
        const int32_t pages = m_document->PageCount();
        const QuirPageNumberOf ownNumber = [context](int32_t id) {
            return id > 0 ? QuirDocumentPageNumber(context, id) : 0;
        };
        if (!work.created && position <= pages) {
            for (int32_t page = position; page <= pages; ++page)
                work.movedPageIds.push_back(m_document->GetPageID(page));
            for (const auto& story : root->Story) {
                const bool before = story && StoryHasPages(*story, ownNumber, 1, position);
                const bool after = story && StoryHasPages(*story, ownNumber, position, pages + 1);
                std::unique_ptr<CQuirStory> tail;
                if (before && after) {
                    tail = CopyStoryRange(*story, ownNumber, position, pages + 1);
                    if (!tail)
                        return ZEM_E_NO_MEMORY;
                }
                work.placement.push_back(before && after ? CQuirStructureMerge::kSplit
                                         : after         ? CQuirStructureMerge::kAfter
                                                         : CQuirStructureMerge::kBefore);
                work.tails.push_back(std::move(tail));
            }
        }
        if (work.inserted.empty())
            return ZEM_OK;
        // What the target's version cannot hold is refused now, not at the save.
        if (int32_t result = CheckStoriesWritable(work.inserted, version); result != 0) {
            m_missing = u"the structure writer of the target's version, for the inserted stories (" +
                        std::u16string(source.GetStructureRootPath().GetText()) + u")";
            return result;
        }
        // Room for the new story lists now, so that taking them in cannot fail.
        work.order.reserve(root->Story.size() + work.inserted.size() + work.tails.size());
        work.after.reserve(root->Story.size());
        if (work.styles)
            work.styles->PieceStyle.reserve(work.styles->PieceStyle.size() + work.addedStyles.size());
        merge = std::move(made);
        return ZEM_OK;
    } catch (const std::bad_alloc&) {
        return ZEM_E_NO_MEMORY;
    }
}

void CQuirDocumentEdit::CommitInsertedStructure(CQuirStructureMerge* merge)
{
    if (!merge)
        return;
    CQuirStructureMerge& work = *merge;
    if (work.created)
        m_document->AdoptStructureModel(std::move(work.created), work.createdPath);
    if (!m_structure)
        if (CQuirStructureRoot* model = m_document->GetStructureModel())
            m_structure = std::shared_ptr<CQuirStructureRoot>(model, [](CQuirStructureRoot*) {});
    if (!m_structure)
        return;
    CQuirStructureRoot& root = *m_structure;
    if (work.styles) {
        for (auto& style : work.addedStyles)
            work.styles->PieceStyle.push_back(std::move(style));
        work.styles->RebuildIndex();
        if (!work.stylesName.IsEmpty())
            root.Styles = work.stylesName;
        m_styleTable = work.styles;
        m_styleTableModified = true;
    }
    // The document's stories before the position, the inserted ones, then
    // the document's parts from the position on.
    QuirList<CQuirStory>& stories = work.order;
    QuirList<CQuirStory>& after = work.after;
    for (size_t i = 0; i < root.Story.size(); ++i) {
        const auto placement = i < work.placement.size() ? work.placement[i] : CQuirStructureMerge::kBefore;
        if (placement == CQuirStructureMerge::kAfter) {
            after.push_back(std::move(root.Story[i]));
            continue;
        }
        if (placement == CQuirStructureMerge::kSplit) {
            PruneStoryPages(*root.Story[i], work.movedPageIds);
            after.push_back(std::move(work.tails[i]));
        }
        stories.push_back(std::move(root.Story[i]));
    }
    for (auto& story : work.inserted)
        stories.push_back(std::move(story));
    for (auto& story : after)
        stories.push_back(std::move(story));
    root.Story = std::move(stories);
    m_structureModified = true;
    m_document->BindStructureStories();
    m_document->MarkStructureChanged();
}
