// Annot elements.
#include "serializers/AnnotWriter.h"

#include "model/QuirGraphics.h"
#include "serializers/XmlOut.h"

namespace {

// Types without a case, such as 5, 7 or 11, give null, and WriteAnnotContent then answers 1 before
// it has written anything.
const char16_t* AnnotTypeName(int32_t type)
{
    switch (type) {
    case 1: return u"Text";
    case 2: return u"Note";
    case 3: return u"Link";
    case 4: return u"Path";
    case 6: return u"Highlight";
    case 10: return u"Stamp";
    case 12: return u"Attachment";
    case 13: return u"Watermark";
    default: return nullptr;
    }
}

}  // namespace

int32_t WriteAnnotContent(const CQuirAnnot& annot, IXmlWriter* writer, int32_t subset)
{
    if (!writer)
        return ZEM_E_INVALID_ARG;
    CQuirXmlOut out{writer};
    const char16_t* type = AnnotTypeName(annot.Type);
    if (!type)
        return ZEM_E_FAIL;
    out.Word(u"Type", type);
    // Each required value is checked just before its turn and only while the writer is still fine,
    // so an earlier writer failure is not replaced by 1261 or, below, by 1260.
    if (out.Ok() && annot.Creator.IsEmpty())
        return out.Stop(1261);
    out.Text(u"Creator", annot.Creator);
    out.Int(u"Flag", annot.Flag);
    if (out.Ok() && annot.LastModDate.IsEmpty())
        return out.Stop(1260);
    out.Text(u"LastModDate", annot.LastModDate);
    if (!annot.Remark.IsEmpty())
        out.TextElement(u"Remark", annot.Remark);
    constexpr int32_t kSubsetA = 1;
    constexpr int32_t kSubsetFull = 16;
    // Subset 1 gets neither of these two elements; their values are dropped without an error.
    if (subset != kSubsetA) {
        if (!annot.Associate.IsEmpty())
            out.TextElement(u"Associate", annot.Associate);
        if (!annot.CustomInfomation.IsEmpty())
            out.TextElement(u"CustomInfomation", annot.CustomInfomation);
    }
    if (const CQuirGalleries* galleries = annot.Galleries.get()) {
        // An attachment name needs type 12 and subset 16, so for subset 8 it is left out. A
        // stamp's signature is written for every subset, 1 included.
        const bool attachment = annot.Type == 12 && !galleries->Name().IsEmpty();
        const bool signature = annot.Type == CQuirAnnot::kStampType && galleries->Signature != 0;
        if ((subset == kSubsetFull && attachment) || signature) {
            out.Start(u"Galleries");
            // Galleries receives a single child here: the attachment's name or else the
            // signature's number.
            if (attachment && subset != kSubsetA)
                out.TextElement(u"Attachment", galleries->Name());
            else
                out.IntElement(u"Signature", galleries->Signature);
            out.End(u"Galleries");
        }
    }
    return out.code;
}

int32_t WriteAnnotElement(CQuirAnnot* annot, IXmlWriter* writer, int32_t subset)
{
    if (!writer)
        return ZEM_E_INVALID_ARG;
    if (!annot)
        return ZEM_OK;
    CQuirXmlOut out{writer};
    out.Element(u"Annot", [&] { return WriteAnnotContent(*annot, writer, subset); });
    return out.code;
}
