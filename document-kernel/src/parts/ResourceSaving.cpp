// The resource parts an edit changed, stored by the document's save: each
// part written again (deflated XML, as the page parts), then the files of
// its new resources (new bytes of a Font's embedded font at its FontFile);
// the files of removed resources leave the package. The parts' lists are
// emptied only once the package is committed.
#include "parts/ResourceSaving.h"

#include <memory>

#include "base/EosStream.h"
#include "model/QuirGraphics.h"
#include "package/XdaPackage.h"
#include "parts/DocumentObject.h"
#include "parts/FileContext.h"
#include "parts/Page.h"
#include "parts/Resources.h"
#include "serializers/ResourcePartWriter.h"
#include "zem/ZemResult.h"

namespace {

// The fonts of the part holding new bytes for their font file.
template <typename Visit>
void ForEachNewFontFile(CQuirResourcePart& part, Visit visit)
{
    QuirResourceTable* fonts = part.KindTable(10);
    if (!fonts)
        return;
    for (const auto& [id, object] : *fonts) {
        auto* font = dynamic_cast<CQuirFont*>(object);
        if (font && font->EmbeddedFont && font->EmbeddedFont->Modified && font->EmbeddedFont->FileData &&
            !font->EmbeddedFont->FontFile.IsEmpty())
            visit(*font);
    }
}

bool PartNeedsSaving(CQuirResourcePart& part)
{
    bool fonts = false;
    ForEachNewFontFile(part, [&](CQuirFont&) { fonts = true; });
    return part.IsEdited() || fonts;
}

int32_t SaveEditedPart(CQuirResourcePart& part, CQuirFileContext& context, int32_t subset, int32_t version)
{
    if (!PartNeedsSaving(part))
        return ZEM_OK;
    // A part that did not read whole keeps its stored bytes.
    if (!CanWriteResourcePart(part))
        return ZEM_E_PENDING;
    IEosStream* raw = nullptr;
    int32_t result = CreateEosStream(EOS_KIND_DYNAMIC_MEMORY, nullptr, EOS_MODE_CLOSE, &raw);
    if (result != 0)
        return result;
    std::unique_ptr<IEosStream> stream(raw);
    if ((result = WriteResourcePart(stream.get(), part, subset, version)) != 0)
        return result;
    const char16_t* path = part.GetPartPath().GetText();
    if ((result = context.WriteItemStream(XDA_ECS_DEFLATE, context.GetDefaultItemKeyInfo(path, 0), path,
                                          stream.get())) != 0)
        return result;
    ForEachNewFontFile(part, [&](CQuirFont& font) {
        if (result != 0)
            return;
        CWideString file = font.EmbeddedFont->FontFile;
        ResolvePartItemName(file, &part);
        const std::vector<uint8_t>& bytes = *font.EmbeddedFont->FileData;
        result = context.WriteItemData(XDA_ECS_DEFLATE, context.GetDefaultItemKeyInfo(file.GetText(), 0),
                                       file.GetText(), bytes.data(), static_cast<int64_t>(bytes.size()));
    });
    if (result != 0)
        return result;
    if (IXdaPackage* package = context.GetPackage())
        for (const CWideString& removed : part.RemovedFiles())
            if (package->GetPathKind(removed.GetText()) == 2 && (result = package->RemoveItem(removed.GetText())) != 0)
                return result;
    return ZEM_OK;
}

// Every resource container of the document and of its loaded pages.
template <typename Visit>
int32_t ForEachResourceContainer(CQuirDocument& document, Visit visit)
{
    if (CQuirResourceContainer* own = document.GetResourceContainer())
        if (int32_t result = visit(*own); result != 0)
            return result;
    const int32_t pages = document.PageCount();
    for (int32_t number = 1; number <= pages; ++number) {
        if (!document.IsPageLoaded(number))
            continue;
        IQuirPage* fetched = document.GetPage(number);
        auto* page = static_cast<CQuirPage*>(fetched);
        int32_t result = 0;
        if (page && page->GetResourceContainer())
            result = visit(*page->GetResourceContainer());
        if (fetched)
            document.ReleasePageObject(fetched);
        if (result != 0)
            return result;
    }
    return ZEM_OK;
}

}  // namespace

int32_t SaveEditedResourceParts(CQuirDocument& document, int32_t subset, int32_t version)
{
    CQuirFileContext* context = document.GetFileContext();
    if (!context)
        return ZEM_E_FAIL;
    return ForEachResourceContainer(document, [&](CQuirResourceContainer& container) {
        for (int32_t i = 0; i < container.GetPartCount(); ++i)
            if (int32_t result = SaveEditedPart(*container.PartAt(i), *context, subset, version); result != 0)
                return result;
        return 0;
    });
}

void ClearSavedResourceEdits(CQuirDocument& document)
{
    ForEachResourceContainer(document, [&](CQuirResourceContainer& container) {
        for (int32_t i = 0; i < container.GetPartCount(); ++i) {
            CQuirResourcePart& part = *container.PartAt(i);
            ForEachNewFontFile(part, [](CQuirFont& font) { font.EmbeddedFont->Modified = false; });
            part.ClearEdits();
        }
        return 0;
    });
}

void NoteResourceChanged(CQuirResourceObject& resource)
{
    CQuirFileContext* context = resource.GetFileContext();
    CQuirDocument* document = context ? context->GetDocument() : nullptr;
    if (!document)
        return;
    auto mark = [&](CQuirResourceContainer* container) {
        for (int32_t i = 0; container && i < container->GetPartCount(); ++i)
            if (CQuirResourcePart* part = container->PartAt(i);
                part->Find(resource.ID, resource.GetResourceType()) == &resource)
                part->MarkEdited();
    };
    // Pages are not fetched here: an edit may run while one is drawn or saved.
    mark(document->GetResourceContainer());
    for (int32_t number = 1; number <= document->PageCount(); ++number)
        if (CQuirPage* page = document->LoadedPage(number))
            mark(page->GetResourceContainer());
}
