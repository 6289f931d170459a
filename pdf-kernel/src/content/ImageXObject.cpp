// Image XObjects drawn by Do.
#include <cstring>
#include <memory>

#include "content/ContentContext.h"
#include "content/ContentResources.h"
#include "content/ContentStream.h"
#include "content/DecodedImages.h"
#include "content/DocObjectCache.h"
#include "content/GraphicsState.h"
#include "content/Image.h"
#include "hul/Document.h"
#include "hul/PdfNames.h"

namespace {

// True when an image dictionary's colours come out the same in every
// resource context: a stencil, a colour space given as an array or a
// reference, or a device space by name that the context does not define
// again under that name (names are looked up among the colour space
// resources first).
bool ImageColorsIgnoreResources(const CHULObjectHandle& dict, const CPdfContentContext& context)
{
    for (const PdfNameAtom key : {PdfNames::ImageMask, PdfNames::IM}) {
        const CHULObjectHandle mask = dict.DictGet(key);
        if (mask.GetType() == PDFOBJ_BOOLEAN && mask.GetBool())
            return true;
    }
    CHULObjectHandle space = dict.DictGetRaw(PdfNames::ColorSpace);
    if (space.IsNone() || space.IsNull())
        space = dict.DictGetRaw(PdfNames::CS);
    if (space.GetType() == PDFOBJ_ARRAY || space.GetType() == PDFOBJ_REFERENCE)
        return true;
    if (space.GetType() != PDFOBJ_NAME)
        return false;
    // Abbreviations are looked up by their long names.
    static constexpr PdfNameAtom kDeviceNames[][2] = {
        {PdfNames::DeviceGray, PdfNames::DeviceGray}, {PdfNames::DeviceRGB, PdfNames::DeviceRGB},
        {PdfNames::DeviceCMYK, PdfNames::DeviceCMYK}, {PdfNames::G, PdfNames::DeviceGray},
        {PdfNames::RGB, PdfNames::DeviceRGB},         {PdfNames::CMYK, PdfNames::DeviceCMYK}};
    for (const auto& [given, looked] : kDeviceNames)
        if (std::strcmp(space.GetName(), given) == 0)
            return context.FindResourceRaw(PDFRES_COLORSPACE, looked).IsNone();
    return false;
}

}  // namespace

CPdfDecodedImages* CSLContentStream::DecodedImagesFor(const CHULObjectHandle& stream, const CHULObjectHandle& reference)
{
    // Only the data runs keep and take decoded images: their records need
    // the bitmaps, and what a data run emits is not drawn afterwards.
    if (m_runMode != RUN_DATA_OBJECTS || m_pContentResources == nullptr || m_pSLResource == nullptr ||
        reference.GetType() != PDFOBJ_REFERENCE || reference.GetRefObjNum() <= 0)
        return nullptr;
    CDLDoc* doc = m_pSLResource->GetDoc();
    CPdfDocObjectCache* cache = doc != nullptr ? doc->GetObjectCache() : nullptr;
    // An edited document may have changed the image since it was decoded.
    if (cache == nullptr || !doc->GetChangeList().empty())
        return nullptr;
    const CHULObjectHandle dict = stream.GetStreamDict();
    if (!ImageColorsIgnoreResources(dict, *m_pSLResource))
        return nullptr;
    const CHULObjectHandle softMask = dict.DictGet(PdfNames::SMask);
    if (softMask.GetType() == PDFOBJ_STREAM && !ImageColorsIgnoreResources(softMask.GetStreamDict(), *m_pSLResource))
        return nullptr;
    return &cache->DecodedImages();
}

void CSLContentStream::DoImageXObject(const CHULObjectHandle& stream, const CHULObjectHandle& reference)
{
    EmitCurrentObject();
    if (stream.GetType() != PDFOBJ_STREAM || m_pSLResource == nullptr || m_pState == nullptr)
        return;
    CPdfDecodedImages* decodedImages = DecodedImagesFor(stream, reference);
    const int32_t number = reference.GetRefObjNum(), generation = reference.GetRefGenNum();
    if (decodedImages != nullptr) {
        if (const auto kept = decodedImages->Find(number, generation)) {
            // Drawn before: its record from what was decoded then, and an
            // image object of its stream in the run's list, as a parsed one.
            auto* image = new CSLImage;
            image->AddRef();
            image->SetStream(stream, reference);
            m_pContentResources->AddDecodedImage(*kept, number, m_pState);
            EmitObject(image, m_pState->Clone());
            image->Release();
            return;
        }
    }
    CSLImage* image = PdfCreateImage(stream, reference, m_pSLResource);
    if (image == nullptr)
        return;
    std::shared_ptr<const CPdfDecodedImage> decoded;
    DrawImageObject(image, decodedImages != nullptr ? &decoded : nullptr,
                    decodedImages != nullptr ? decodedImages->MaxEntryBytes() : 0);
    image->Release();
    if (decodedImages != nullptr && decoded != nullptr)
        decodedImages->Keep(number, generation, std::move(decoded));
}

void CSLContentStream::DrawImageObject(CSLImage* image, std::shared_ptr<const CPdfDecodedImage>* decoded,
                                       size_t maxDecodedBytes)
{
    if (image == nullptr || m_pState == nullptr)
        return;
    image->SetOwner(nullptr);  // parsed: the context is not needed after the run
    if (m_pContentResources != nullptr)
        m_pContentResources->AddImage(image, m_pState, decoded, maxDecodedBytes);
    EmitObject(image, m_pState->Clone());
}
