// Reading the structure part and the style table through the book's grammar.
#include "parts/StructureParts.h"

#include "base/XmlWriter.h"
#include "model/QuirStructure.h"
#include "parts/DocumentObject.h"
#include "parts/FileContext.h"
#include "parts/MainHeader.h"
#include "schema/Diagnostics.h"
#include "schema/QuirGrammars.h"
#include "schema/SchemaSaxHandler.h"
#include "serializers/StructureWriter.h"
#include "serializers/StyleTableWriter.h"
#include "storage/TextFunctions.h"
#include "zem/ZemResult.h"

#include <algorithm>
#include <memory>
#include <string_view>

namespace {

// Moves the structure part, separately stored stories and the style table between package and
// model, and takes removed pages out of the structure. A load picks a grammar element for the
// book's version and subset and runs the part's stream through a schema handler that fills the
// object passed in; the object travels as void*, so its type has to match the element. The style
// table's path comes from the structure root, which therefore has to be read first. Both part
// writers share WriteWholePart, and pruning works from fragments up to stories.
int32_t ReadReflowPartWith(CQuirDocument& document, const CWideString& path, CQuirSchemaElement* root,
                           void* object)
{
    CQuirFileContext* context = document.GetFileContext();
    if (!context || !context->GetPackage())
        return ZEM_E_FAIL;
    CQuirDiagnostics* diagnostics = context->GetDiagnostics();
    if (!diagnostics || !root)
        return ZEM_E_NO_MEMORY;
    // Set before the stream is opened, so that what is reported during the read is tied to this
    // part.
    diagnostics->SetCurrentPath(path.GetText());
    CQuirSchemaSaxHandler handler(root, object, diagnostics);
    int32_t result = context->OpenPartStream(context->GetKeyInfo(), path.GetText(), &handler, nullptr);
    // The not-well-formed report is added only when reading broke off inside an element and the
    // handler had not stopped it itself; a part that fails before its first element returns the
    // code alone.
    if (result != 0 && !handler.IsStopped() && handler.GetDepth() > 0)
        diagnostics->ReportFatal(QUIR_READ_NOT_WELL_FORMED, nullptr);
    return result;
}

int32_t ReadReflowPart(CQuirDocument& document, const CWideString& path, QuirRootSlot rootKind, void* object)
{
    // Tested here as well, since version and subset are read from the context before
    // ReadReflowPartWith can test it.
    CQuirFileContext* context = document.GetFileContext();
    if (!context || !context->GetPackage())
        return ZEM_E_FAIL;
    return ReadReflowPartWith(document, path, GetQuirRoot(context->GetVersion(), context->GetSubset(), rootKind),
                              object);
}

}  // namespace

int32_t LoadStructureRoot(CQuirDocument& document, CQuirStructureRoot& root)
{
    const CWideString& path = document.GetStructureRootPath();
    if (path.IsEmpty())
        return ZEM_E_FAIL;
    return ReadReflowPart(document, path, QUIR_ROOT_STRUCTURE, &root);
}

CQuirSchemaElement* StoryPartRoot(int32_t version, int32_t subset)
{
    CQuirSchemaElement* root = GetQuirRoot(version, subset, QUIR_ROOT_STRUCTURE);
    if (!root || root->IsAbsent())
        return nullptr;
    for (size_t i = 0; i < root->GetChildCount(); ++i)
        if (CQuirSchemaElement* child = root->GetChild(i); child && std::u16string_view(child->GetName()) == u"Story")
            return child;
    return nullptr;
}

int32_t LoadStoryPart(CQuirDocument& document, const CWideString& path, CQuirStory& story)
{
    CQuirFileContext* context = document.GetFileContext();
    if (path.IsEmpty() || !context)
        return ZEM_E_FAIL;
    CQuirSchemaElement* root = StoryPartRoot(context->GetVersion(), context->GetSubset());
    return root ? ReadReflowPartWith(document, path, root, &story) : 23;
}

CWideString StyleTablePath(const CQuirDocument& document, const CQuirStructureRoot& root)
{
    if (root.Styles.IsEmpty())
        return CWideString();
    CWideString folder;
    GetParentPath(folder, document.GetStructureRootPath());
    // The folder ends in a slash whether or not GetParentPath left one, and an empty folder
    // becomes "/". Testing for empty first keeps GetAt from being asked for index -1.
    if (folder.IsEmpty() || folder.GetAt(folder.GetLength() - 1) != u'/')
        folder += u"/";
    return CWideString(CombinePackagePath(folder.GetText(), root.Styles.GetText()).c_str());
}

int32_t LoadStyleTable(CQuirDocument& document, const CQuirStructureRoot& root, CQuirStyleTable& table)
{
    if (root.Styles.IsEmpty())
        return 1191;
    const CWideString path = StyleTablePath(document, root);
    int32_t result = ReadReflowPart(document, path, QUIR_ROOT_STYLE_TABLE, &table);
    // The ID index is rebuilt once the whole table is read; after a failed read it is left alone
    // and may not match the list.
    if (result == 0)
        table.RebuildIndex();
    return result;
}

namespace {

template <typename Object, typename WriteElement>
int32_t WriteWholePart(IEosStream* stream, const Object& object, int32_t version, WriteElement writeElement)
{
    std::unique_ptr<IXmlWriter> writer(stream ? CreateXmlTextWriter(stream) : nullptr);
    if (!writer)
        return ZEM_E_NO_MEMORY;
    if (writer->StartDocument(nullptr) != 0)
        return ZEM_E_FAIL;
    int32_t result = writeElement(writer.get(), object, version);
    // The document is ended only after the element was written, so the element writer's own error
    // code is kept.
    if (result == 0 && writer->EndDocument() != 0)
        result = ZEM_E_FAIL;
    return result;
}

}  // namespace

int32_t WriteStructurePart(IEosStream* stream, const CQuirStructureRoot& root, int32_t version)
{
    return WriteWholePart(stream, root, version, WriteStructureRootElement);
}

int32_t WriteStyleTablePart(IEosStream* stream, const CQuirStyleTable& table, int32_t version)
{
    return WriteWholePart(stream, table, version, WriteStyleTableElement);
}

namespace {

bool OnRemovedPage(const CQuirParagraphFragment& fragment, const std::vector<int32_t>& removed)
{
    return std::find(removed.begin(), removed.end(), fragment.PageID) != removed.end();
}

// Erases the entries `emptied` answers true for; true when any went.
template <typename T, typename Emptied>
bool EraseEmptied(QuirList<T>& list, Emptied emptied)
{
    const size_t before = list.size();
    // The predicates passed in also prune what lies below an entry, so each entry has to be tested
    // exactly once, which remove_if guarantees.
    list.erase(std::remove_if(list.begin(), list.end(), [&](const std::unique_ptr<T>& item) { return emptied(*item); }),
               list.end());
    return list.size() != before;
}

// True when anything under the section went; entries are erased only when
// this emptied them.
bool PruneSection(CQuirSection& section, const std::vector<int32_t>& removed)
{
    bool changed = false;
    // The result is ignored because `changed` must also be set when a paragraph loses a fragment
    // but stays. With fragments on pages 5 and 6, removing 5 keeps the paragraph and removing both
    // erases it; one that had no fragments before is left.
    EraseEmptied(section.Paragraph, [&](CQuirParagraph& paragraph) {
        if (!EraseEmptied(paragraph.Fragment, [&](CQuirParagraphFragment& f) { return OnRemovedPage(f, removed); }))
            return false;
        changed = true;
        return paragraph.Fragment.empty();
    });
    // A subsection is pruned before it is tested for emptiness, so a chain of sections emptied
    // from the inside goes in one pass.
    EraseEmptied(section.SubSection, [&](CQuirSection& sub) {
        if (!PruneSection(sub, removed))
            return false;
        changed = true;
        return sub.Paragraph.empty() && sub.SubSection.empty();
    });
    return changed;
}

}  // namespace

bool PruneStoryPages(CQuirStory& story, const std::vector<int32_t>& removedPageIds)
{
    bool changed = false;
    EraseEmptied(story.Section, [&](CQuirSection& section) {
        if (!PruneSection(section, removedPageIds))
            return false;
        changed = true;
        return section.Paragraph.empty() && section.SubSection.empty();
    });
    return changed;
}

bool PruneStructurePages(CQuirStructureRoot& root, const std::vector<int32_t>& removedPageIds)
{
    bool changed = false;
    EraseEmptied(root.Story, [&](CQuirStory& story) {
        // Called ahead of the `||`, which would otherwise skip the pruning of later stories once
        // one had changed.
        const bool storyChanged = PruneStoryPages(story, removedPageIds);
        changed = changed || storyChanged;
        return storyChanged && story.Section.empty();
    });
    return changed;
}
