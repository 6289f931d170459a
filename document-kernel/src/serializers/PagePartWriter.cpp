// A page's content part written from its model: template IDs, the page's own
// area, its resource parts, the content, actions and timeline.
#include <memory>
#include <string>

#include "base/EosStream.h"
#include "base/TextFormat.h"
#include "base/XmlWriter.h"
#include "model/QuirDocModel.h"
#include "package/XdaPackage.h"
#include "parts/FileContext.h"
#include "parts/Page.h"
#include "parts/Resources.h"
#include "serializers/DocumentRootWriter.h"
#include "serializers/PageContentWriters.h"
#include "serializers/PageExtrasWriters.h"
#include "serializers/PartNaming.h"
#include "serializers/ResourcePartWriter.h"
#include "serializers/SerializationFrame.h"
#include "shared/XmlHelpers.h"
#include "storage/TextFunctions.h"
#include "zem/ZemResult.h"

namespace {

// Runs while the Page start tag is still open, since Template is an attribute of it. Version 0x100
// and below write nothing, 0x101 keeps only the first ID, and later versions keep the whole list.
// With IDs 4 and 9, 0x101 writes the final ID of 4 alone.
int32_t WriteTemplateAttribute(IXmlWriter* writer, const std::vector<int32_t>& ids, const CQuirFileContext* context,
                               int32_t version)
{
    if (version <= 0x100)
        return 0;
    // An empty list ("[]") is still the page's own: the page draws no
    // template, whatever its page set names.
    std::vector<int32_t> written;
    for (int32_t id : ids)
        written.push_back(FinalObjectId(id, context));
    // The cut comes after the mapping and leaves an empty or one-entry list as it is.
    if (version == 0x101 && written.size() > 1)
        written.erase(written.begin() + 1, written.end());
    CWideString list;
    FormatIntArray(written, list);
    return WriteAttributeString(writer, u"Template", list) != 0 ? 1 : 0;
}

}  // namespace

// Writes the page to the given stream only; storing it in the package is left to Save. On failure
// the stream may already hold part of the XML, so a caller must discard it unless the result is 0.
int32_t CQuirPage::WritePart(IEosStream* stream, int32_t subset, int32_t version)
{
    if (!stream)
        return ZEM_E_INVALID_ARG;
    CQuirFileContext* context = GetFileContext();
    if (!context)
        return ZEM_E_FAIL;
    // Loading must come before m_part is read. Its error code goes back to the caller unchanged.
    if (int32_t result = EnsureLoaded(2); result != 0)
        return result;
    const CQuirPagePart* part = m_part.get();
    if (!part)
        return ZEM_E_FAIL;
    std::unique_ptr<IXmlWriter> writer(CreateXmlTextWriter(stream));
    if (!writer)
        return ZEM_E_NO_MEMORY;
    IXmlWriter* w = writer.get();
    if (w->StartDocument(nullptr) != 0 || w->StartElement(u"Page") != 0)
        return ZEM_E_FAIL;
    // Writing attributes has to finish before WritePageAreaElement opens the first child.
    if (part->Template && WriteTemplateAttribute(w, *part->Template, context, version) != 0)
        return ZEM_E_FAIL;
    if (WritePageAreaElement(w, part->Area, version) != 0)
        return ZEM_E_FAIL;
    CWideString folder;
    GetParentPath(folder, m_partPath);
    std::u16string base = folder.GetText();
    // PathRelativeToFolder cuts by plain prefix length, so the folder has to end in a slash. With
    // base "/Doc/Page_1/", "/Doc/Page_1/Res_1.xml" becomes "Res_1.xml", while "/Doc/Res_1.xml"
    // keeps its full path.
    if (base.empty() || base.back() != u'/')
        base += u'/';
    for (const CWideString& path : part->PageRes) {
        const std::u16string name = PathRelativeToFolder(path, base);
        if (WriteTextElement(w, u"PageRes", name.c_str()) != 0)
            return ZEM_E_FAIL;
    }
    // From here the nested writers' own codes reach the caller, where the steps above answer
    // ZEM_E_FAIL.
    int32_t code = 0;
    if (part->Content) {
        if ((code = w->StartElement(u"Content")) != 0 ||
            (code = WriteLayers(w, *part->Content, context, subset, version)) != 0 ||
            (code = w->EndElement(u"Content")) != 0)
            return code;
    }
    if (part->Actions &&
        (code = WritePageActionsElement(w, *part->Actions, *context, m_partPath.GetText(), subset, version)) != 0)
        return code;
    if (part->TimeLine &&
        (code = WritePageTimeLineElement(w, *part->TimeLine, *context, m_partPath.GetText(), subset, version)) != 0)
        return code;
    if (w->EndElement(u"Page") != 0 || w->EndDocument() != 0)
        return ZEM_E_FAIL;
    return ZEM_OK;
}

// Stores the page part first, then its edited resource parts, and stops at the first error. The
// progress argument is not used.
int32_t CQuirPage::Save(int32_t subset, int32_t version, IQuirSaveProgress*)
{
    CQuirFileContext* context = GetFileContext();
    if (!context)
        return ZEM_E_FAIL;
    // The part is built in memory first, so a failure in WritePart returns before the package is
    // given anything.
    IEosStream* raw = nullptr;
    int32_t result = CreateEosStream(EOS_KIND_DYNAMIC_MEMORY, nullptr, EOS_MODE_CLOSE, &raw);
    if (result != 0)
        return result;
    std::unique_ptr<IEosStream> stream(raw);
    if ((result = WritePart(stream.get(), subset, version)) != 0)
        return result;
    // Deflated XML, as every part the kernel stores in place.
    result = context->WriteItemStream(XDA_ECS_DEFLATE, context->GetDefaultItemKeyInfo(m_partPath.GetText(), 0),
                                      m_partPath.GetText(), stream.get());
    // Each pass either removes the first index or leaves a nonzero result, which is what ends the
    // loop.
    while (result == 0 && !m_editedResourceParts.empty()) {
        const int32_t index = *m_editedResourceParts.begin();
        // An index without a resource part has nothing to write and is simply dropped from the
        // set.
        CQuirResourcePart* resources = m_resources ? m_resources->PartAt(index) : nullptr;
        if (resources) {
            raw = nullptr;
            if ((result = CreateEosStream(EOS_KIND_DYNAMIC_MEMORY, nullptr, EOS_MODE_CLOSE, &raw)) != 0)
                return result;
            std::unique_ptr<IEosStream> resourceStream(raw);
            if ((result = WriteResourcePart(resourceStream.get(), *resources, subset, version)) != 0)
                return result;
            const char16_t* path = resources->GetPartPath().GetText();
            result = context->WriteItemStream(XDA_ECS_DEFLATE, context->GetDefaultItemKeyInfo(path, 0), path,
                                              resourceStream.get());
        }
        // Erased only after the part is stored, so after a failure this index and the later ones
        // stay marked for the next Save.
        if (result == 0)
            m_editedResourceParts.erase(index);
    }
    return result;
}
