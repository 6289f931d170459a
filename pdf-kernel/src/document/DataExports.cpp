// Exported access to a page's data objects and to the encoded bytes of its
// JPEG images, for hosts that reach the kernel through its exports only.
#include <cstdint>
#include <string_view>
#include <vector>

#include "content/ContentContext.h"
#include "content/ContentResources.h"
#include "content/ContentStream.h"
#include "content/DecodedImages.h"
#include "content/DocObjectCache.h"
#include "content/Image.h"
#include "fonts/FontProgram.h"
#include "hul/HULKernel.h"
#include "hul/PdfDib.h"
#include "hul/PdfFont.h"
#include "hul/PdfNames.h"
#include "hul/PdfStream.h"
#include "hul/PdfValue.h"
#include "writer/ContentResourceRef.h"

// Lets a host release page data, collect data objects, and fetch images and font programs by
// object number. The calls check their arguments and report failure as 0; HUL_GetFontProgram
// answers with the kind of program, the others with 1. Decoded images and loaded fonts are taken
// from the document's object cache when they fit the request and the change list is empty, since a
// changed document may no longer match them. Otherwise HUL_DecodePageImage and HUL_GetFontProgram
// decode the stream again, while HUL_GetKeptPageImage and HUL_ShareFontFace give 0.
DRAVO_EXPORT int HUL_ReleasePageData(CDLPage* page)
{
    if (page == nullptr)
        return 0;
    page->ReleasePageData();
    return 1;
}

// Goes further than HUL_ReleasePageData: annotation entries hold object handles, so they are let
// go before the xref cache is trimmed. Entries stay if one was added by AddAnnotEntry.
DRAVO_EXPORT int HUL_ReleaseReadPage(CDLPage* page)
{
    if (page == nullptr)
        return 0;
    page->ReleasePageData();
    page->ReleaseAnnotEntries();
    if (CILXRefTable* xref = page->GetDoc() != nullptr ? page->GetDoc()->GetXRef() : nullptr)
        xref->TrimCache();
    return 1;
}

DRAVO_EXPORT int HUL_GetPageData(CDLPage* page, CHULDataObjs* objects, CHULFontResMap* fonts,
                                 CHULImageResMap* images)
{
    return page != nullptr && page->GetPageData(objects, fonts, images) ? 1 : 0;
}

// A null document or one without an xref table also gives 0, so 0 alone does not say that the
// document can be read.
DRAVO_EXPORT int HUL_IsPasswordMissing(CDLDoc* doc)
{
    const CILXRefTable* xref = doc != nullptr ? doc->GetXRef() : nullptr;
    return xref != nullptr && xref->IsEncrypted() && !xref->IsAuthenticated() ? 1 : 0;
}

namespace {

// A key written with the value null counts the same as a missing key.
bool Present(const CHULObjectHandle& value)
{
    return !value.IsNone() && !value.IsNull();
}

// Takes names alone, in their full or short form. A space written as an array, such as ICCBased,
// is refused, and so is DeviceCMYK, because the JPEG bytes alone would not tell a host how to read
// the colours.
bool IsDeviceGreyOrRgb(const CHULObjectHandle& space)
{
    if (space.GetType() != PDFOBJ_NAME)
        return false;
    const std::string_view name = space.GetName();
    return name == "DeviceGray" || name == "DeviceRGB" || name == "G" || name == "RGB";
}

// The stored (or deciphered) bytes of an image XObject that may be plain
// JPEG data: the DCT filter alone, a grey or RGB colour space, no mask and
// no Decode array; `data` holds the filter over them. Null for other images.
CPDFStream* PlainJpegSource(CDLDoc* doc, int32_t objectNumber, CPdfStreamRef* data)
{
    CILXRefTable* xref = doc != nullptr ? doc->GetXRef() : nullptr;
    if (xref == nullptr || objectNumber <= 0)
        return nullptr;
    const CHULObjectHandle stream = xref->Fetch(objectNumber, 0);
    if (stream.GetType() != PDFOBJ_STREAM)
        return nullptr;
    const CHULObjectHandle dict = stream.GetStreamDict();
    // Each of these keys changes how the samples are shown, and none of them would travel with the
    // bare JPEG bytes.
    if (Present(dict.DictGetByName("SMask")) || Present(dict.DictGetByName("Mask")) ||
        Present(dict.DictGetByName("Decode")) || !IsDeviceGreyOrRgb(dict.DictGetResolvedByName("ColorSpace")))
        return nullptr;
    data->Reset(stream.GetStream(), false);
    if (!*data || (*data)->GetKind() != PDFSTREAM_DCT)
        return nullptr;
    auto* filter = dynamic_cast<CPDFFilterStream*>(data->Get());
    CPDFStream* source = filter != nullptr ? filter->GetSource() : nullptr;
    // Only the DCT filter over the stored (or deciphered) bytes: no other filter before it.
    if (source == nullptr || (source->GetKind() != PDFSTREAM_FILE && source->GetKind() != PDFSTREAM_FILE_ENCRYPTED &&
                              source->GetKind() != PDFSTREAM_READER))
        return nullptr;
    // This pointer comes from the filter held by data, so the caller keeps data alive for as long
    // as it reads from the source.
    return source;
}

}  // namespace

// Looks at the dictionary and the filter chain without reading image bytes. HUL_GetJpegImageBytes
// can therefore still give 0 after a 1 here, for size or for a missing start marker.
DRAVO_EXPORT int HUL_MayPassJpegImage(CDLDoc* doc, int32_t objectNumber)
{
    CPdfStreamRef data;
    return PlainJpegSource(doc, objectNumber, &data) != nullptr ? 1 : 0;
}

DRAVO_EXPORT int HUL_GetJpegImageBytes(CDLDoc* doc, int32_t objectNumber, int64_t maxBytes,
                                       std::vector<uint8_t>* out)
{
    if (out == nullptr)
        return 0;
    out->clear();
    if (maxBytes <= 0)
        return 0;
    CPdfStreamRef data;
    CPDFStream* source = PlainJpegSource(doc, objectNumber, &data);
    // Reads from the source below the DCT filter, so the bytes come out still JPEG encoded.
    if (source == nullptr || !source->Rewind())
        return 0;
    uint8_t buffer[65536];
    for (;;) {
        int64_t got = 0;
        source->Read(buffer, sizeof buffer, &got);
        if (got <= 0)
            break;
        // Tested before the append, so out never grows past maxBytes. With a limit of 100000 a
        // first full block of 65536 fits, a second would make 131072, and the call ends with out
        // empty. Exactly maxBytes bytes still pass.
        if (static_cast<int64_t>(out->size()) + got > maxBytes) {
            out->clear();
            return 0;
        }
        out->insert(out->end(), buffer, buffer + got);
    }
    // A JPEG stream starts with its SOI marker.
    if (out->size() < 4 || (*out)[0] != 0xFF || (*out)[1] != 0xD8) {
        out->clear();
        return 0;
    }
    return 1;
}

// Gives one bitmap per call: the image's own, or with mask set its mask, which takes the place of
// the image in header and bits. An image without a mask then gives 0.
DRAVO_EXPORT int HUL_DecodePageImage(CDLDoc* doc, CDLPage* page, int32_t objectNumber, int mask,
                                     const PdfDibHeader** header, const uint8_t** bits)
{
    if (header == nullptr || bits == nullptr)
        return 0;
    *header = nullptr;
    *bits = nullptr;
    CILXRefTable* xref = doc != nullptr && page != nullptr ? doc->GetXRef() : nullptr;
    if (xref == nullptr || objectNumber <= 0)
        return 0;
    const CHULObjectHandle stream = xref->Fetch(objectNumber, 0);
    if (stream.GetType() != PDFOBJ_STREAM)
        return 0;
    // An image the page data decoded already: its bitmaps copied.
    CPdfDocObjectCache* cache = doc->GetObjectCache();
    if (cache != nullptr && doc->GetChangeList().empty()) {
        if (const auto kept = cache->DecodedImages().Find(objectNumber, 0)) {
            const bool maskKept = kept->maskKind == IMAGE_MASK_EXPLICIT || kept->maskKind == IMAGE_MASK_SOFT;
            // A request for the mask is settled here when the kept entry has the mask's bitmap, or
            // when its kind says there is none to give, which ends in 0. For other mask kinds the
            // entry cannot answer, and the image is decoded below.
            if (mask == 0 || maskKept || kept->maskKind == IMAGE_MASK_NONE || kept->maskKind == IMAGE_MASK_STENCIL) {
                bool ok = page->DecodeImage(kept->header, kept->bits, header, bits, kept);
                if (mask != 0)
                    ok = ok && maskKept && page->DecodeImage(kept->maskHeader, kept->maskBits, header, bits, kept);
                return ok ? 1 : 0;
            }
        }
    }
    // Named colour spaces resolve through the page's resources.
    CPdfContentContext context(doc, page->GetInheritedResources(), nullptr, doc->GetObjectCache(), 0);
    CSLImage* image = PdfCreateImage(stream, CHULObjectHandle(), &context);
    if (image == nullptr)
        return 0;
    // Masks other than soft masks are found while the image's colours are mapped.
    bool ok = page->DecodeImage(image, false, header, bits);
    // The image has to be decoded before HasMask is asked, so this order cannot be turned round.
    if (mask != 0)
        ok = ok && image->HasMask() && page->DecodeImage(image, true, header, bits);
    image->SetOwner(nullptr);  // the context ends here
    image->Release();
    return ok ? 1 : 0;
}

namespace {

// A kept bitmap's header and rows as CDLPage::DecodeImage takes them, when it
// would give their pixels: bottom row first, 24 bits, 4 or 8 bits (widened
// there), or 1 bit of two colours.
bool KeptBitmap(const std::vector<uint8_t>& header, const std::vector<uint8_t>& bits, const PdfDibHeader** outHeader,
                const uint8_t** outBits)
{
    // The header vector holds the PdfDibHeader with its palette right behind it, four bytes a
    // colour: 256 colours need 1024 bytes more. Both vectors are measured before a pointer into
    // them is given out.
    if (header.size() < sizeof(PdfDibHeader))
        return false;
    const auto* dib = reinterpret_cast<const PdfDibHeader*>(header.data());
    const int32_t depth = dib->bitCount;
    const int64_t stride = DibStride(dib->width, depth);
    // Height and stride are known to be positive before the size is worked out, so the casts to
    // unsigned below keep their values.
    if (dib->height <= 0 || stride <= 0 ||
        header.size() < sizeof(PdfDibHeader) + 4 * size_t(DibPaletteCount(dib)) ||
        bits.size() < static_cast<uint64_t>(stride) * static_cast<uint64_t>(dib->height))
        return false;
    const bool palette = depth == 4 || depth == 8;
    // The limit applies to the size after widening to 24 bits. An 8-bit bitmap of 4000 by 3000
    // takes 12000000 bytes as kept but 36000000 once widened.
    if (palette && DibStride(dib->width, 24) * dib->height > kMaxDibBytes)
        return false;
    // In a DIB header a colorsUsed of 0 stands for the full palette, which at 1 bit is two
    // colours.
    if (!palette && depth != 24 && !(depth == 1 && (dib->colorsUsed == 0 || dib->colorsUsed == 2)))
        return false;
    *outHeader = dib;
    *outBits = bits.data();
    return true;
}


// The usable bitmaps of a kept entry, as HUL_GetKeptPageImage gives them.
bool KeptPageImageOf(const std::shared_ptr<const CPdfDecodedImage>& kept, HULKeptPageImage* out)
{
    *out = HULKeptPageImage{};
    // On failure out is reset as a whole, because KeptBitmap or the mask step may have filled part
    // of it.
    if (kept == nullptr || !KeptBitmap(kept->header, kept->bits, &out->header, &out->bits)) {
        *out = HULKeptPageImage{};
        return false;
    }
    const bool maskKept = kept->maskKind == IMAGE_MASK_EXPLICIT || kept->maskKind == IMAGE_MASK_SOFT;
    // Tells the receiver whether this result also settles the question of a mask: either its
    // bitmap is included or there is none. When false, the mask has to come from
    // HUL_DecodePageImage. The kinds are the same as in its cache test.
    out->servesMask = maskKept || kept->maskKind == IMAGE_MASK_NONE || kept->maskKind == IMAGE_MASK_STENCIL;
    // An image whose mask cannot be used is refused entirely, so that it is not shown without its
    // mask.
    if (maskKept && !KeptBitmap(kept->maskHeader, kept->maskBits, &out->maskHeader, &out->maskBits)) {
        *out = HULKeptPageImage{};
        return false;
    }
    // The header and bits pointers lead into the vectors of the kept entry. Holding owner keeps
    // them valid, whatever the cache does with the entry later.
    out->owner = kept;
    return true;
}

}  // namespace

// Never decodes: 0 means that no usable bitmap is kept, and the caller can turn to
// HUL_DecodePageImage.
DRAVO_EXPORT int HUL_GetKeptPageImage(CDLDoc* doc, int32_t objectNumber, HULKeptPageImage* out)
{
    if (out == nullptr)
        return 0;
    *out = HULKeptPageImage{};
    CILXRefTable* xref = doc != nullptr ? doc->GetXRef() : nullptr;
    CPdfDocObjectCache* cache = doc != nullptr ? doc->GetObjectCache() : nullptr;
    // The fetch confirms that the number still names a stream before the cache is asked for it.
    if (xref == nullptr || cache == nullptr || objectNumber <= 0 || !doc->GetChangeList().empty() ||
        xref->Fetch(objectNumber, 0).GetType() != PDFOBJ_STREAM)
        return 0;
    return KeptPageImageOf(cache->DecodedImages().Find(objectNumber, 0), out) ? 1 : 0;
}

// A null listener takes the present one away. The context pointer is stored as it is, so it has to
// stay valid until the listener is replaced or removed.
DRAVO_EXPORT int HUL_SetKeptImageListener(CDLDoc* doc, HULKeptImageListener listener, void* context)
{
    CPdfDocObjectCache* cache = doc != nullptr ? doc->GetObjectCache() : nullptr;
    if (cache == nullptr)
        return 0;
    if (listener == nullptr) {
        cache->DecodedImages().SetKeptListener(nullptr);
        return 1;
    }
    // Entries of generation 0, as HUL_GetKeptPageImage finds them.
    cache->DecodedImages().SetKeptListener(
        [listener, context](int32_t number, int32_t generation, const std::shared_ptr<const CPdfDecodedImage>& image) {
            // Local to this one call, so a listener that wants the bitmaps afterwards has to hold
            // on to the owner.
            HULKeptPageImage kept;
            // KeptPageImageOf refuses a null image, so maskKind below is read from a real entry.
            if (generation == 0 && number > 0 && KeptPageImageOf(image, &kept))
                listener(context, number, image->maskKind, kept);
        });
    return 1;
}

namespace {

// The decoded bytes of a stream, at most maxBytes of them; false when longer or unreadable.
bool ReadDecodedStream(const CHULObjectHandle& stream, int64_t maxBytes, std::vector<uint8_t>* out)
{
    out->clear();
    CPdfStreamRef data(stream.GetStream(), false);
    if (!data || !data->Rewind())
        return false;
    uint8_t buffer[65536];
    for (;;) {
        int64_t got = 0;
        data->Read(buffer, sizeof buffer, &got);
        if (got <= 0)
            break;
        if (static_cast<int64_t>(out->size()) + got > maxBytes) {
            out->clear();
            return false;
        }
        out->insert(out->end(), buffer, buffer + got);
    }
    // A stream that decodes to nothing counts as a failure, so HUL_GetFontProgram never reports a
    // kind with no bytes read here.
    return !out->empty();
}

}  // namespace

namespace {

// The program stream of the font dictionary of that number (of its descendant
// for a Type 0 font) and its kind; 0 when it has none.
int FindFontProgramStream(CDLDoc* doc, int32_t fontObjectNumber, CHULObjectHandle* program)
{
    CILXRefTable* xref = doc != nullptr ? doc->GetXRef() : nullptr;
    if (xref == nullptr || fontObjectNumber <= 0)
        return 0;
    CHULObjectHandle font = xref->Fetch(fontObjectNumber, 0);
    if (font.GetType() != PDFOBJ_DICTIONARY)
        return 0;
    const CHULObjectHandle subtype = font.DictGetResolvedByName("Subtype");
    const bool composite = subtype.GetType() == PDFOBJ_NAME && std::string_view(subtype.GetName()) == "Type0";
    // A Type 0 font carries no descriptor of its own; the descriptor, and with it the program,
    // belongs to its descendant.
    if (composite) {
        const CHULObjectHandle descendants = font.DictGetResolvedByName("DescendantFonts");
        if (descendants.GetType() != PDFOBJ_ARRAY || descendants.ArrayGetCount() < 1)
            return 0;
        font = descendants.ArrayGetAt(0);
        if (font.GetType() != PDFOBJ_DICTIONARY)
            return 0;
    }
    const CHULObjectHandle descriptor = font.DictGetResolvedByName("FontDescriptor");
    if (descriptor.GetType() != PDFOBJ_DICTIONARY)
        return 0;
    *program = descriptor.DictGetResolvedByName("FontFile2");
    // The kind is assumed from the key and corrected as the search moves on: FontFile2, then
    // FontFile, then FontFile3. The first that holds a stream wins.
    int kind = HUL_FONT_PROGRAM_TRUETYPE;
    if (program->GetType() != PDFOBJ_STREAM) {
        *program = descriptor.DictGetResolvedByName("FontFile");
        kind = HUL_FONT_PROGRAM_TYPE1;
    }
    if (program->GetType() != PDFOBJ_STREAM) {
        *program = descriptor.DictGetResolvedByName("FontFile3");
        if (program->GetType() != PDFOBJ_STREAM)
            return 0;
        // FontFile3 covers several formats, told apart by the Subtype of the stream itself. An
        // unrecognised one gives 0 although program is already set, so callers test the kind
        // first.
        const CHULObjectHandle programType = program->GetStreamDict().DictGetResolvedByName("Subtype");
        const std::string_view name = programType.GetType() == PDFOBJ_NAME ? programType.GetName() : "";
        if (name == "Type1C")
            kind = HUL_FONT_PROGRAM_CFF;
        else if (name == "CIDFontType0C")
            kind = HUL_FONT_PROGRAM_CID_CFF;
        else if (name == "OpenType")
            kind = HUL_FONT_PROGRAM_OPENTYPE;
        else
            return 0;
    }
    return kind;
}

// The program a parsed page's font of that number loaded from that very
// stream, read whole, while the document has no unsaved changes; else null.
const CPdfFontProgram* ParsedFontProgram(CDLDoc* doc, int32_t fontObjectNumber, const CHULObjectHandle& program,
                                         const CPDFFont** font)
{
    // Fonts are matched by the object number of their program, which a direct object does not
    // have. The document must not be null; both callers know this from FindFontProgramStream
    // having found a program.
    if (!program.IsIndirect() || doc->GetObjectCache() == nullptr || !doc->GetChangeList().empty())
        return nullptr;
    const CPDFFont* loaded = doc->GetObjectCache()->FindFont(fontObjectNumber, 0);
    const CPdfFontProgram* kept = loaded != nullptr ? loaded->GetProgram() : nullptr;
    // The cached font has to have loaded this very stream, and below the read limit: a program
    // that reaches the limit may have been cut off there.
    if (kept == nullptr || loaded->GetFontFileObjNum() != program.GetObjNum() ||
        loaded->GetFontFileGenNum() != program.GetGenNum() || kept->Bytes().empty() ||
        kept->Bytes().size() >= kPdfFontProgramReadLimit)
        return nullptr;
    *font = loaded;
    return kept;
}

}  // namespace

// The return value is the kind of program, which the caller needs to interpret the bytes. A
// program longer than maxBytes gives 0 and an empty out, whether it was loaded already or is
// decoded now.
DRAVO_EXPORT int HUL_GetFontProgram(CDLDoc* doc, int32_t fontObjectNumber, int64_t maxBytes,
                                    std::vector<uint8_t>* out)
{
    if (out == nullptr)
        return 0;
    out->clear();
    CHULObjectHandle program;
    const int kind = maxBytes > 0 ? FindFontProgramStream(doc, fontObjectNumber, &program) : 0;
    if (kind == 0)
        return 0;
    // The program a page's font loaded is that stream decoded: copied, not decoded again.
    const CPDFFont* loaded = nullptr;
    if (const CPdfFontProgram* kept = ParsedFontProgram(doc, fontObjectNumber, program, &loaded)) {
        if (static_cast<int64_t>(kept->Bytes().size()) > maxBytes)
            return 0;
        *out = kept->Bytes();
        return kind;
    }
    return ReadDecodedStream(program, maxBytes, out) ? kind : 0;
}

// Shares the face a parsed page has already loaded and never loads one itself. On 0 the caller can
// still ask HUL_GetFontProgram for the bytes.
DRAVO_EXPORT int HUL_ShareFontFace(CDLDoc* doc, int32_t fontObjectNumber, std::shared_ptr<const IHULFontFace>* out)
{
    if (out == nullptr)
        return 0;
    out->reset();
    CHULObjectHandle program;
    if (FindFontProgramStream(doc, fontObjectNumber, &program) == 0)
        return 0;
    const CPDFFont* loaded = nullptr;
    // Called for its checks and for the font it finds; the program it returns is not needed here.
    if (ParsedFontProgram(doc, fontObjectNumber, program, &loaded) == nullptr)
        return 0;
    *out = loaded->ShareProgram();
    return 1;
}
