// Inline images: BI, the image dictionary, the data after ID up to EI, and
// the image object made from them.
#include <cstring>
#include <string>

#include "content/ContentContext.h"
#include "content/ContentResources.h"
#include "content/ContentStream.h"
#include "content/GraphicsState.h"
#include "content/Image.h"
#include "filters/FilterLibrary.h"
#include "hul/Document.h"
#include "hul/PdfColorSpace.h"
#include "hul/PdfLexer.h"
#include "hul/PdfNames.h"
#include "hul/PdfParser.h"
#include "hul/PdfStream.h"
#include "writer/ContentBuffer.h"

namespace {

// The data of one inline image with its dictionary, so the decoders and the
// stream value built over them answer the image's keys.
class CPDFInlineImageStream final : public CPDFSubStream {
public:
    CPDFInlineImageStream(CPDFStream* content, bool scan, int64_t lengthHint, const char* filterEnd,
                          const CHULObjectHandle& dict)
        : CPDFSubStream(content, scan, lengthHint, filterEnd), m_dict(dict)
    {
    }
    void GetDict(CHULObjectHandle* out) const override { *out = m_dict; }

private:
    CHULObjectHandle m_dict;
};

// The first filter name of an inline dictionary (F, else Filter), or null.
PdfNameAtom InlineFilter(const CHULObjectHandle& dict, bool* other)
{
    CHULObjectHandle filter = dict.DictGet(PdfNames::F);
    if (filter.IsNone() || filter.IsNull())
        filter = dict.DictGet(PdfNames::Filter);
    if (filter.GetType() == PDFOBJ_ARRAY)
        filter = filter.ArrayGetAt(0);
    *other = !filter.IsNone() && !filter.IsNull() && filter.GetType() != PDFOBJ_NAME;
    return filter.GetType() == PDFOBJ_NAME ? filter.GetName() : nullptr;
}

bool InlineNameIs(PdfNameAtom name, const char* text)
{
    return name != nullptr && std::strcmp(name, text) == 0;
}

bool HasDefiniteDctDecoder()
{
    IFilterCodec* probe = CreateDecoder(FILTER_DCT_DEFINITE_INPUT);
    const bool found = probe != nullptr;
    DestroyDecoder(&probe);
    return found;
}

// Inline images compared by their data are at most this large.
constexpr int64_t kMaxKeyedInlineData = 1 << 20;

// The dictionary's text, a zero, and the data as written; empty for data
// beyond the bound. The data is read from its start and left there.
void InlineImageKey(const CHULObjectHandle& dict, CPDFStream* data, std::string* key)
{
    key->clear();
    PdfWriteValueText(dict, key);
    key->push_back('\0');
    const size_t start = key->size();
    char chunk[4096];
    int64_t got = 0;
    while (data->Read(chunk, sizeof chunk, &got) && got > 0) {
        if (static_cast<int64_t>(key->size() - start) + got > kMaxKeyedInlineData) {
            key->clear();
            break;
        }
        key->append(chunk, static_cast<size_t>(got));
    }
    data->Rewind();
}

}  // namespace

bool CSLContentStream::NeedEndOfInlineImageChecking(const CHULObjectHandle& dict)
{
    if (dict.GetType() != PDFOBJ_DICTIONARY)
        return true;
    bool other = false;
    const PdfNameAtom filter = InlineFilter(dict, &other);
    if (filter == nullptr)
        return other;
    if (InlineNameIs(filter, "DCT") || InlineNameIs(filter, "DCTDecode"))
        return !HasDefiniteDctDecoder();
    return true;
}

// Components of an inline image's colour space; 0 when unknown.
int32_t CSLContentStream::InlineComponents(const CHULObjectHandle& dict)
{
    const CHULObjectHandle mask = dict.DictHasKey(PdfNames::ImageMask) ? dict.DictGet(PdfNames::ImageMask)
                                                                      : dict.DictGet(PdfNames::IM);
    if (mask.GetType() == PDFOBJ_BOOLEAN && mask.GetBool())
        return 1;
    CHULObjectHandle space = dict.DictGet(PdfNames::ColorSpace);
    if (space.IsNone() || space.IsNull())
        space = dict.DictGet(PdfNames::CS);
    CHULObjectHandle name = space.GetType() == PDFOBJ_ARRAY ? space.ArrayGetAt(0) : space;
    if (name.GetType() == PDFOBJ_NAME) {
        static constexpr struct {
            const char* name;
            int32_t components;
        } kKnown[] = {{"G", 1}, {"DeviceGray", 1}, {"CalGray", 1}, {"RGB", 3}, {"DeviceRGB", 3}, {"CalRGB", 3},
                      {"CMYK", 4}, {"DeviceCMYK", 4}, {"I", 1}, {"Indexed", 1}};
        for (const auto& known : kKnown)
            if (InlineNameIs(name.GetName(), known.name))
                return known.components;
    }
    if (m_pSLResource == nullptr || space.IsNone() || space.IsNull())
        return 0;
    CPdfColorSpace* made = m_pSLResource->GetColorSpace(space);
    if (made == nullptr)
        return 0;
    const int32_t components = made->GetComponentCount();
    made->Release();
    return components;
}

CHULObjectHandle CSLContentStream::ReadInlineImage(std::string* key)
{
    if (m_pParser == nullptr || m_pDoc == nullptr)
        return {};
    CHULObjectHandle dict;
    dict.InitDictionary(m_pDoc->GetXRef(), false, 0, 0);
    CHULObjectHandle object;
    m_pParser->GetObject(&object, nullptr, false, 0, 0);
    bool keys = true;
    while (!object.IsNone() && object.GetType() != PDFOBJ_ENDOFINPUT && !object.IsOperator("ID")) {
        if (keys && object.GetType() == PDFOBJ_NAME) {
            const PdfNameAtom key = object.GetName();
            CHULObjectHandle value;
            m_pParser->GetObject(&value, nullptr, false, 0, 0);
            if (value.IsNone() || value.GetType() == PDFOBJ_ENDOFINPUT || value.GetType() == PDFOBJ_LEXERROR)
                return {};
            if (value.IsOperator("ID")) {
                object = value;
                break;
            }
            dict.DictSet(key, value);
        } else {
            // A value where a key belongs ends the dictionary; the rest up to
            // ID is skipped.
            keys = false;
        }
        object = CHULObjectHandle();
        m_pParser->GetObject(&object, nullptr, false, 0, 0);
    }
    if (!object.IsOperator("ID"))
        return {};
    const bool scan = NeedEndOfInlineImageChecking(dict);
    int64_t length = -1;
    const CHULObjectHandle stated = dict.DictHasKey(PdfNames::Length) ? dict.DictGet(PdfNames::Length)
                                                                     : dict.DictGet(PdfNames::L);
    if (stated.GetType() == PDFOBJ_INTEGER && stated.GetInteger() >= 0) {
        length = stated.GetInteger();
    } else if (!scan) {
        int32_t width = 0, height = 0, bits = 0;
        const int32_t components = InlineComponents(dict);
        CHULObjectHandle depth = dict.DictGet(PdfNames::BitsPerComponent);
        if (!depth.IsNumber())
            depth = dict.DictGet(PdfNames::BPC);
        bits = depth.IsNumber() ? static_cast<int32_t>(depth.GetNumber()) : (components == 1 ? 1 : 8);
        if (CSLImage::ReadSize(dict, &width, &height) && width > 0 && height > 0 && components > 0 && bits > 0 &&
            bits <= 16)
            length = (int64_t(width) * components * bits + 7) / 8 * height;
    }
    bool other = false;
    const PdfNameAtom filter = InlineFilter(dict, &other);
    const char* filterEnd = nullptr;
    // A length that cannot be known (a damaged dictionary) is found by scanning too.
    if (length < 0) {
        if (InlineNameIs(filter, "A85") || InlineNameIs(filter, "ASCII85Decode"))
            filterEnd = "~>";
        else if (InlineNameIs(filter, "AHx") || InlineNameIs(filter, "ASCIIHexDecode"))
            filterEnd = ">";
    }
    CPdfStreamRef data(new CPDFInlineImageStream(m_pParser->GetLexer(), length < 0, length, filterEnd, dict));
    data->Rewind();  // takes the data (and EI when scanning) out of the content now
    if (key != nullptr)
        InlineImageKey(dict, data.Get(), key);
    CPdfStreamRef decoded(PdfBuildDecodeChain(data.Get(), m_pDoc->GetXRef(), dict, 0, 0, 1), false);
    if (!decoded)
        return {};
    CHULObjectHandle stream;
    stream.InitStreamFromObject(m_pDoc->GetXRef(), false, 0, 0, decoded.Get());
    return stream;
}

void CSLContentStream::OP_BeginImage(CHULObjectHandle*, int32_t)
{
    EmitCurrentObject();
    // An inline image is emitted as an image XObject without a reference;
    // one equal to an image met before in the context is that image again.
    std::string key;
    const CHULObjectHandle stream = ReadInlineImage(&key);
    if (stream.GetType() != PDFOBJ_STREAM || m_pSLResource == nullptr || m_pState == nullptr)
        return;
    CSLImage* image = PdfCreateImage(stream, CHULObjectHandle(), m_pSLResource);
    if (image == nullptr)
        return;
    image->SetInlineKey(std::move(key));
    if (CSLImage* same = m_pSLResource->FindOrAddInlineImage(image)) {
        image->Release();
        image = same;
    }
    DrawImageObject(image);
    image->Release();
}
