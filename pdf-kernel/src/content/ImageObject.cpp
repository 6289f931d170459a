// Image objects: the image dictionary, its masks and the JPX header probe.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "content/ContentContext.h"
#include "content/Image.h"
#include "hul/Document.h"
#include "hul/PdfColorSpace.h"
#include "hul/PdfGeometry.h"
#include "hul/PdfNames.h"
#include "hul/PdfStream.h"
#include "hul/XRefTable.h"

namespace {

// The long key, else its abbreviation when the long one is missing or null.
CHULObjectHandle ImageKey(const CHULObjectHandle& dict, PdfNameAtom key, PdfNameAtom abbreviation)
{
    CHULObjectHandle value = dict.DictGet(key);
    // An explicit null counts as missing here, but a long key of the wrong type still wins over
    // the abbreviation.
    if ((value.IsNone() || value.IsNull()) && abbreviation != nullptr)
        value = dict.DictGet(abbreviation);
    return value;
}

// Leaves *out untouched on failure, which DoImage relies on to keep its default depth. Fractions
// are cut toward zero, so 7.9 gives 7.
bool ReadNumberKey(const CHULObjectHandle& dict, PdfNameAtom key, PdfNameAtom abbreviation, int32_t* out)
{
    CHULObjectHandle value = ImageKey(dict, key, abbreviation);
    if (!value.IsNumber())
        return false;
    const double number = value.GetNumber();
    // Written as a negated range test so that NaN fails too; the cast below is defined just for
    // values that fit an int32_t.
    if (!(number > -2147483648.0 && number < 2147483648.0))
        return false;
    *out = static_cast<int32_t>(number);
    return true;
}

uint32_t ReadBigEndian(const uint8_t* p, int32_t n)
{
    // n must not exceed 4, or the leading bytes are shifted out. The bytes 00 00 00 16 (hex) give
    // 22.
    uint32_t value = 0;
    for (int32_t i = 0; i < n; ++i)
        value = value << 8 | p[i];
    return value;
}

bool ReadJp2Bytes(CPDFStream* data, uint8_t* buffer, int64_t count)
{
    int64_t got = 0;
    // A short read counts as failure, so callers can use the whole buffer after a true result.
    return data->Read(buffer, count, &got) && got == count;
}

// The "ihdr" box inside "jp2h": components and bits + 1.
bool ReadJP2ImageHeader(CPDFStream* data, int64_t boxLength, int32_t* components, int32_t* bits)
{
    uint8_t head[8];
    if (!ReadJp2Bytes(data, head, 8) || std::memcmp(head + 4, "ihdr", 4) != 0)
        return false;
    const uint32_t length = ReadBigEndian(head, 4);
    uint8_t body[14];
    // The box has a fixed size, 8 header bytes and 14 of body, hence 22. A boxLength of 0 means
    // the outer box runs to the end of the stream, so there is no size to check against.
    if (length != 22 || (boxLength != 0 && boxLength < 8 + 22) || !ReadJp2Bytes(data, body, 14))
        return false;
    *components = static_cast<int32_t>(ReadBigEndian(body + 8, 2));
    *bits = (body[10] & 0x7F) + 1;
    return true;
}

// A box header: length (0 to the end of the stream) and type; false at the end.
bool ReadJP2BoxHeader(CPDFStream* data, int64_t* length, int64_t* headerBytes, char type[5])
{
    // The length counts the header itself. A length field of 1 means that an 8-byte length follows
    // the type, which makes the header 16 bytes long; such a length is taken if its upper four
    // bytes are zero.
    uint8_t head[8];
    if (!ReadJp2Bytes(data, head, 8))
        return false;
    std::memcpy(type, head + 4, 4);
    type[4] = 0;
    *length = ReadBigEndian(head, 4);
    *headerBytes = 8;
    if (*length == 1) {
        uint8_t extended[8];
        if (!ReadJp2Bytes(data, extended, 8) || ReadBigEndian(extended, 4) != 0)
            return false;
        *length = ReadBigEndian(extended + 4, 4);
        *headerBytes = 16;
    }
    // A length shorter than its own header is refused, which keeps the byte count that
    // ProbeJPXHeader skips from going negative.
    return *length == 0 || *length >= *headerBytes;
}

}  // namespace

// Walks the top-level boxes from the start of the encoded data until "jp2h" and takes the answer
// from the "ihdr" box that must come first in it. The stream is left wherever the walk stopped, so
// a caller that wants the data afterwards has to rewind.
bool ProbeJPXHeader(CPDFStream* data, int32_t* components, int32_t* bits)
{
    if (data == nullptr || !data->Rewind())
        return false;
    uint8_t magic[2];
    // FF 4F starts a bare codestream with no boxes around it; it is reported as 3 components of 8
    // bits without reading further.
    if (ReadJp2Bytes(data, magic, 2) && magic[0] == 0xFF && magic[1] == 0x4F) {
        *components = 3;
        *bits = 8;
        return true;
    }
    if (!data->Rewind())
        return false;
    // The count bounds the walk over data made of endless tiny boxes.
    for (int32_t boxes = 0; boxes < 4096; ++boxes) {
        int64_t length = 0, headerBytes = 0;
        char type[5];
        if (!ReadJP2BoxHeader(data, &length, &headerBytes, type))
            return false;
        if (std::strcmp(type, "jp2h") == 0)
            return ReadJP2ImageHeader(data, length, components, bits);
        // The codestream box ends the search, and so does a box of length 0, since nothing can
        // follow it. The test comes after the one for "jp2h", so a "jp2h" of length 0 is still
        // read.
        if (std::strcmp(type, "jp2c") == 0 || length == 0)
            return false;
        // Skip the box's body by reading it (decoded streams do not seek).
        int64_t rest = length - headerBytes;
        uint8_t scratch[4096];
        while (rest > 0) {
            int64_t got = 0;
            if (!data->Read(scratch, std::min<int64_t>(rest, sizeof(scratch)), &got) || got <= 0)
                return false;
            // Read may return less than asked for, so the loop goes on by what really came. A
            // 20-byte box with an 8-byte header leaves 12 bytes to skip.
            rest -= got;
        }
    }
    return false;
}

void CSLBitmap::Free()
{
    std::free(header);
    std::free(bits);
    // Cleared so that a second Free does no harm.
    header = nullptr;
    bits = nullptr;
}

CFPPImage::~CFPPImage()
{
    std::free(m_pBmpInfo);
    std::free(m_pData);
    std::free(m_pOriginalData);
    std::free(m_pSourceHeader);
    m_flippedMask.Free();
    m_flippedImage.Free();
    m_decoded.Free();
    // A shared mask header and its bits belong to the soft mask image, which frees them as its own
    // bitmap; freeing them here as well would be a double free.
    if (!m_maskShared) {
        std::free(m_pMaskHeader);
        std::free(m_pMaskBits);
    }
    if (m_colorMap != nullptr)
        m_colorMap->Release();
}

CSLImage::~CSLImage()
{
    // DoImage stores the result of GetColorSpace without an AddRef, so this gives back the
    // reference taken over there.
    if (m_colorSpace != nullptr)
        m_colorSpace->Release();
    // Matches the AddRef DoImage made when it created the soft mask. m_pMaskHeader and m_pMaskBits
    // may point into that image, so they must not be used after this.
    if (m_softMask != nullptr)
        m_softMask->Release();
}

void CSLImage::SetStream(const CHULObjectHandle& stream, const CHULObjectHandle& reference)
{
    m_stream = stream;
    m_reference = reference;
}

bool CSLImage::ReadSize(const CHULObjectHandle& dict, int32_t* width, int32_t* height)
{
    // Signs are not checked here, and *width may already be written when the height fails, so the
    // outputs count only after a true result.
    return ReadNumberKey(dict, PdfNames::Width, PdfNames::W, width) &&
           ReadNumberKey(dict, PdfNames::Height, PdfNames::H, height);
}

bool CSLImage::Parse(int32_t level)
{
    // A parsed image answers without its owner, which may be gone by now.
    if (GetLoadState() == 2)
        return m_parsed;
    // The load state stays as it is, so a later call with an owner set can still parse.
    if (Owner() == nullptr)
        return false;
    // Level 1 reads just the size from the dictionary and leaves the bit count at 0; other levels
    // build the bitmap through DoImage. If the size cannot be read the state stays 0 and the next
    // call tries again.
    if (level == 1) {
        if (GetLoadState() == 0) {
            m_size[0] = m_size[1] = m_size[2] = 0;
            int32_t width = 0, height = 0;
            if (!ReadSize(m_stream.GetStreamDict(), &width, &height))
                return false;
            m_size[0] = width;
            m_size[1] = height;
            SetLoadState(1);
        }
        return true;
    }
    if (!m_parsed)
        m_parsed = DoImage(m_stream, Owner());
    // The size now comes from the bitmap header instead of the dictionary, and falls back to zeros
    // when no bitmap was made.
    if (m_pBmpInfo != nullptr) {
        m_size[0] = m_pBmpInfo->width;
        m_size[1] = m_pBmpInfo->height;
        m_size[2] = m_pBmpInfo->bitCount;
    } else {
        m_size[0] = m_size[1] = m_size[2] = 0;
    }
    // Set after a failure too, so a broken image is not decoded again: later calls return the
    // stored m_parsed at the top.
    SetLoadState(2);
    return m_parsed;
}

// Settles the stencil flag, the bit depth and the soft mask in that order, then takes one of two
// roads: a stencil goes to BuildStencilBitmap, other images get a colour space and a colour map
// and go to AddImageToFPP. A soft mask that fails is dropped, while a bad size, colour space or
// map fails the image.
bool CSLImage::DoImage(const CHULObjectHandle& stream, CPdfContentContext* owner)
{
    if (stream.GetType() != PDFOBJ_STREAM || owner == nullptr || owner->GetDoc() == nullptr)
        return false;
    const CHULObjectHandle dict = stream.GetStreamDict();
    int32_t width = 0, height = 0;
    if (!ReadSize(dict, &width, &height) || width <= 0 || height <= 0)
        return false;
    const CHULObjectHandle mask = ImageKey(dict, PdfNames::ImageMask, PdfNames::IM);
    // A missing or null key leaves m_stencil as it was; a value of another type fails the image.
    if (mask.GetType() == PDFOBJ_BOOLEAN)
        m_stencil = mask.GetBool();
    else if (!mask.IsNone() && !mask.IsNull())
        return false;
    CPdfStreamRef data(stream.GetStream(), false);
    if (!data)
        return false;
    const bool jpx = data->GetKind() == PDFSTREAM_JPX;
    // The JPEG 2000 header is read from the encoded bytes under the decoder.
    auto* jpxDecoder = jpx ? dynamic_cast<CPDFFilterStream*>(data.Get()) : nullptr;
    // Stays null when the stream is no JPX filter; ProbeJPXHeader answers false for null.
    CPDFStream* jpxData = jpxDecoder != nullptr ? jpxDecoder->GetSource() : nullptr;
    int32_t bits = 8;
    int32_t jpxComponents = 0;
    bool probed = false;
    // The depth comes from the dictionary if it is given there, else it is 1 for a stencil, else
    // the JPX header's, else the 8 set above.
    if (ReadNumberKey(dict, PdfNames::BitsPerComponent, PdfNames::BPC, &bits)) {
        if (m_stencil)
            m_maskKind = IMAGE_MASK_STENCIL;
    } else if (m_stencil) {
        bits = 1;
        m_maskKind = IMAGE_MASK_STENCIL;
    } else if (jpx) {
        if (!ProbeJPXHeader(jpxData, &jpxComponents, &bits))
            return false;
        probed = true;
    }
    const CHULObjectHandle softMask = dict.DictGet(PdfNames::SMask);
    // A soft mask's own SMask is ignored, so masks that refer to each other cannot recurse without
    // end. For this m_isSoftMask has to be set before Parse runs.
    if (softMask.GetType() == PDFOBJ_STREAM && !m_isSoftMask) {
        auto* image = new CSLImage;
        image->AddRef();
        image->m_isSoftMask = true;
        image->SetStream(softMask, CHULObjectHandle());
        image->SetOwner(owner);
        if (image->Parse(2) && image->m_pBmpInfo != nullptr) {
            m_softMask = image;
            // The header and bits are borrowed, not copied: the reference kept in m_softMask keeps
            // them alive, and m_maskShared stops the destructor from freeing them.
            m_pMaskHeader = image->m_pBmpInfo;
            m_pMaskBits = image->m_pData;
            m_maskShared = true;
            m_hasSoftMask = true;
            m_maskKind = IMAGE_MASK_SOFT;
        } else {
            image->Release();
        }
    }
    if (m_stencil) {
        if (bits != 1)
            return false;
        const CHULObjectHandle decode = ImageKey(dict, PdfNames::Decode, PdfNames::D);
        bool invert = false;
        if (decode.GetType() == PDFOBJ_ARRAY) {
            const CHULObjectHandle first = decode.ArrayGetAt(0);
            // A Decode of [1 0] inverts and [0 1] does not; just the first entry is looked at.
            invert = first.IsNumber() && first.GetNumber() == 1;
        } else if (!decode.IsNone() && !decode.IsNull()) {
            return false;
        }
        // This call resets m_faxCoded and m_faxBytes, so anything stored in them earlier is lost.
        NoteFaxCoding(dict, owner->GetDoc()->GetXRef(), width, height);
        return BuildStencilBitmap(stream, width, height, invert);
    }
    CHULObjectHandle space = dict.DictGetRaw(PdfNames::ColorSpace);
    if (space.IsNone() || space.IsNull())
        space = dict.DictGetRaw(PdfNames::CS);
    CDLDoc* doc = owner->GetDoc();
    if ((space.IsNone() || space.IsNull()) && jpx && doc->GetNameTable() != nullptr) {
        // The header is read here if the dictionary gave the depth; the header's depth then
        // replaces it. One component means gray, four CMYK, and other counts RGB.
        if (!probed && !ProbeJPXHeader(jpxData, &jpxComponents, &bits))
            return false;
        const char* name = jpxComponents == 1 ? "DeviceGray" : jpxComponents == 4 ? "DeviceCMYK" : "DeviceRGB";
        space.InitName(doc->GetNameTable()->Intern(name));
    }
    if (space.GetType() == PDFOBJ_NAME && doc->GetNameTable() != nullptr) {
        // Abbreviated names of inline images.
        static constexpr const char* kShort[][2] = {{"G", "DeviceGray"}, {"RGB", "DeviceRGB"}, {"CMYK", "DeviceCMYK"},
                                                    {"I", "Indexed"}};
        // No break is needed: a name already replaced by its long form matches none of the short
        // ones.
        for (const auto& pair : kShort)
            if (std::strcmp(space.GetName(), pair[0]) == 0)
                space.InitName(doc->GetNameTable()->Intern(pair[1]));
    }
    m_colorSpace = owner->GetColorSpace(space);
    if (m_colorSpace == nullptr)
        return false;
    const CHULObjectHandle decode = ImageKey(dict, PdfNames::Decode, PdfNames::D);
    if (decode.GetType() == PDFOBJ_ARRAY) {
        const CHULObjectHandle first = decode.ArrayGetAt(0);
        const bool inverted = first.IsNumber() && first.GetNumber() == 1;
        const uint8_t black[4] = {0, 0, 0, 0}, white[4] = {255, 255, 255, 0};
        // [0 1] stores white as the low colour and black as the high one, [1 0] the reverse. With
        // a colour key mask, AddImageToFPP overwrites both through SetKeyColors.
        std::memcpy(m_keyLow, inverted ? black : white, 4);
        std::memcpy(m_keyHigh, inverted ? white : black, 4);
    }
    // 16-bit samples are read as their high byte, so their map is an 8-bit one.
    const int32_t mapBits = bits == 16 ? 8 : bits;
    CILXRefTable* xref = doc->GetXRef();
    // Unlike the stencil road, a Decode that is not an array is passed over as if missing instead
    // of failing the image.
    CPdfImageColorMap* map = PdfGetImageColorMap(xref != nullptr ? xref->GetImageColorMaps() : nullptr, mapBits,
                                                 decode.GetType() == PDFOBJ_ARRAY ? decode : CHULObjectHandle(),
                                                 m_colorSpace);
    if (map == nullptr)
        return false;
    const bool ok = AddImageToFPP(stream, data.Get(), bits, width, height, map);
    // Gives back this function's reference; AddImageToFPP took its own for m_colorMap.
    map->Release();
    return ok;
}

bool CSLImage::ReadMaskHeader(const CHULObjectHandle& mask, int32_t* width, int32_t* height, bool* invert)
{
    const CHULObjectHandle dict = mask.GetStreamDict();
    int32_t bits = 0;
    // The mask must state a depth of 1 and a positive size. On false, AddImageToFPP goes on
    // without the explicit mask.
    if (!ReadSize(dict, width, height) || !ReadNumberKey(dict, PdfNames::BitsPerComponent, PdfNames::BPC, &bits) ||
        bits != 1 || *width <= 0 || *height <= 0)
        return false;
    const CHULObjectHandle decode = ImageKey(dict, PdfNames::Decode, PdfNames::D);
    *invert = false;
    if (decode.GetType() == PDFOBJ_ARRAY) {
        const CHULObjectHandle first = decode.ArrayGetAt(0);
        *invert = first.IsNumber() && first.GetNumber() == 1;
    } else if (!decode.IsNone() && !decode.IsNull()) {
        return false;
    }
    return true;
}

bool CSLImage::AddImageToFPP(const CHULObjectHandle& stream, CPDFStream* data, int32_t bits, int32_t width,
                             int32_t height, CPdfImageColorMap* map)
{
    // AddRef comes before the Release of the old map, since both may be the same object and
    // releasing first could destroy it.
    map->AddRef();
    if (m_colorMap != nullptr)
        m_colorMap->Release();
    m_colorMap = map;
    m_bits = bits;
    const CHULObjectHandle dict = stream.GetStreamDict();
    // A soft mask takes precedence: once one is loaded, the Mask entry is not read.
    if (m_softMask == nullptr) {
        const CHULObjectHandle mask = dict.DictGet(PdfNames::Mask);
        if (mask.GetType() == PDFOBJ_STREAM) {
            int32_t maskWidth = 0, maskHeight = 0;
            bool invert = false;
            if (ReadMaskHeader(mask, &maskWidth, &maskHeight, &invert) &&
                BuildMaskBitmap(mask, maskWidth, maskHeight, invert))
                m_maskKind = IMAGE_MASK_EXPLICIT;
        } else if (mask.GetType() == PDFOBJ_ARRAY) {
            // More values than 8 components have is no colour key: ignored.
            const int32_t count = mask.ArrayGetCount();
            // Sixteen values are the low and high limits of 8 components, stored in pairs:
            // component i has m_keys[2 * i] and m_keys[2 * i + 1].
            if (count > 0 && count <= 16) {
                m_keyCount = count;
                for (int32_t i = 0; i < count; ++i) {
                    const CHULObjectHandle value = mask.ArrayGetAt(i);
                    const double number = value.IsNumber() ? value.GetNumber() : 0;
                    // Negative, non-numeric and too large values become 0, and fractions are cut,
                    // so 3.7 gives 3.
                    m_keys[i] = number > 0 && number < 2147483647.0 ? static_cast<int32_t>(number) : 0;
                }
                m_maskKind = IMAGE_MASK_COLOR_KEY;
            }
        }
    }
    if (m_maskKind == IMAGE_MASK_COLOR_KEY) {
        // Capped at 8, the size of the low and high arrays. Limits above the largest sample are
        // lowered to it, which is 15 for 4 bits.
        const int32_t n = std::min(map->GetKey().components, 8);
        const int32_t maxValue = bits >= 16 ? 65535 : (1 << bits) - 1;
        uint8_t low[8] = {}, high[8] = {};
        for (int32_t i = 0; i < n; ++i) {
            int32_t lo = std::min(m_keys[2 * i], maxValue), hi = std::min(m_keys[2 * i + 1], maxValue);
            // 16-bit samples are matched by their high byte, so the limits are cut the same way:
            // 4660 (hex 1234) becomes 18 (hex 12).
            if (bits == 16) {
                lo >>= 8;
                hi >>= 8;
            }
            low[i] = static_cast<uint8_t>(lo);
            high[i] = static_cast<uint8_t>(hi);
        }
        double lowRGB[3] = {}, highRGB[3] = {};
        // The key limits are samples in the image's colour space; the map turns them into RGB, and
        // SetKeyColors keeps them as bytes. The conversion cuts, so 0.5 becomes 127.
        map->GetRGB(low, lowRGB, false);
        map->GetRGB(high, highRGB, false);
        auto byte = [](double v) { return static_cast<int32_t>(PdfClip01(v) * 255); };
        SetKeyColors(byte(lowRGB[0]), byte(highRGB[0]), byte(lowRGB[1]), byte(highRGB[1]), byte(lowRGB[2]),
                     byte(highRGB[2]));
    }
    return ReadSamples(data, bits, width, height);
}

void CSLImage::SetKeyColors(int32_t lowR, int32_t highR, int32_t lowG, int32_t highG, int32_t lowB, int32_t highB)
{
    // Stored in the order blue, green, red, with a zero fourth byte, although the parameters come
    // red first.
    m_keyLow[0] = static_cast<uint8_t>(lowB);
    m_keyLow[1] = static_cast<uint8_t>(lowG);
    m_keyLow[2] = static_cast<uint8_t>(lowR);
    m_keyLow[3] = 0;
    m_keyHigh[0] = static_cast<uint8_t>(highB);
    m_keyHigh[1] = static_cast<uint8_t>(highG);
    m_keyHigh[2] = static_cast<uint8_t>(highR);
    m_keyHigh[3] = 0;
}

void CSLImage::GetKeyColors(uint8_t low[4], uint8_t high[4]) const
{
    std::memcpy(low, m_keyLow, 4);
    std::memcpy(high, m_keyHigh, 4);
}

// Orders images by header and palette first and compares pixels just when those are equal. It is
// not a passive test: it runs DoColorMap and may load pending pixels on both images.
bool CSLImage::IsLess(CSLImage* other)
{
    auto block = [](CSLImage* image, int64_t* length) -> const uint8_t* {
        // DoColorMap has to run before m_pBmpInfo is read, as the header compared is the one it
        // leaves behind.
        image->DoColorMap(image->m_pSourceHeader ? image->m_pSourceHeader->width : 0,
                          image->m_pSourceHeader ? image->m_pSourceHeader->height : 0);
        const PdfDibHeader* h = image->m_pBmpInfo;
        *length = h ? 40 + 4 * (h->bitCount >= 24 ? 0 : DibPaletteCount(h)) : 0;
        return reinterpret_cast<const uint8_t*>(h);
    };
    int64_t lengthA = 0, lengthB = 0;
    const uint8_t* a = block(this, &lengthA);
    const uint8_t* b = block(other, &lengthB);
    // The longer block sorts first. An 8-bit image with 256 palette entries has 40 + 4 * 256 =
    // 1064 bytes and so comes before a 24-bit one with 40.
    if (lengthA != lengthB)
        return lengthA > lengthB;
    if (lengthA == 0)
        return false;
    const int cmp = std::memcmp(a, b, static_cast<size_t>(lengthA));
    if (cmp != 0)
        return cmp < 0;
    LoadPendingPixels();
    other->LoadPendingPixels();
    const PdfDibHeader* h = m_pBmpInfo;
    // Both headers are equal by now, so one size serves both images. Rows are padded to 4 bytes:
    // 10 pixels at 24 bits are 240 bits, which gives 32 bytes. The height may be negative, hence
    // the absolute value.
    const int64_t bytes = (int64_t(h->bitCount) * h->width + 31) / 32 * 4 * std::llabs(h->height);
    // Missing or still encoded data cannot be compared over this size. An image without pixels
    // then sorts before one with them, and other pairs count as equal.
    if (m_pData == nullptr || other->m_pData == nullptr || m_encodedData || other->m_encodedData)
        return m_pData == nullptr && other->m_pData != nullptr;
    return std::memcmp(m_pData, other->m_pData, static_cast<size_t>(bytes)) < 0;
}

void CSLImage::UpdateBoundingBox()
{
    double xs[4], ys[4];
    const double corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const PdfMatrix m{m_placement[0], m_placement[1], m_placement[2], m_placement[3], m_placement[4], m_placement[5]};
    // All four corners are needed because a rotation can put the extremes on any of them. The
    // placement 0 100 -50 0 50 0 gives the box 0, 0, 50, 100.
    for (int i = 0; i < 4; ++i)
        PdfMatrixTransformPoint(corners[i][0], corners[i][1], &xs[i], &ys[i], m);
    m_box[0] = *std::min_element(xs, xs + 4);
    m_box[1] = *std::min_element(ys, ys + 4);
    m_box[2] = *std::max_element(xs, xs + 4);
    m_box[3] = *std::max_element(ys, ys + 4);
}

const double* CSLImage::SetPlacement(const double* matrix)
{
    // Null keeps the present placement and just computes the box again. The returned pointer is to
    // m_box itself, so the next SetPlacement or HitTest changes what it shows.
    if (matrix != nullptr)
        std::copy(matrix, matrix + 6, m_placement);
    UpdateBoundingBox();
    return m_box;
}

void CSLImage::GetImageSpaceBox(double box[4]) const
{
    // The order is left, top, right, bottom with y upward, so the second value is the larger one,
    // unlike m_box, which has the smaller y there.
    box[0] = 0;
    box[1] = 1;
    box[2] = 1;
    box[3] = 0;
}

void CSLImage::GetDeviceRect(int32_t rect[4], const double matrix[6]) const
{
    const PdfMatrix m{matrix[0], matrix[1], matrix[2], matrix[3], matrix[4], matrix[5]};
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    PdfMatrixTransformPoint(0, 0, &x0, &y0, m);
    // Just the size of m_box is used, laid out from the origin, so its position has to be part of
    // the matrix. m_box must be up to date before the call.
    PdfMatrixTransformPoint(std::fabs(m_box[2] - m_box[0]), std::fabs(m_box[3] - m_box[1]), &x1, &y1, m);
    auto round = [](double v) {
        // Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3. The clamp keeps the cast
        // within int32_t.
        return static_cast<int32_t>(std::clamp(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5), -2e9, 2e9));
    };
    rect[0] = round(std::min(x0, x1));
    // The larger y goes second and the smaller one last.
    rect[1] = round(std::max(y0, y1));
    rect[2] = round(std::max(x0, x1));
    rect[3] = round(std::min(y0, y1));
}

void CSLImage::GetBoundingBox(double box[4])
{
    std::copy(m_box, m_box + 4, box);
}

bool CSLImage::GetBox(const CSLState*, double box[4])
{
    GetImageSpaceBox(box);
    return true;
}

void CSLImage::TransformBox(const double box[4], const double matrix[6], double out[4])
{
    const PdfMatrix m{matrix[0], matrix[1], matrix[2], matrix[3], matrix[4], matrix[5]};
    double xs[4], ys[4];
    // The corners are built from both pairs, so the input may have its y values in either order;
    // the output has the minima first.
    const double corners[4][2] = {{box[0], box[1]}, {box[2], box[1]}, {box[2], box[3]}, {box[0], box[3]}};
    for (int i = 0; i < 4; ++i)
        PdfMatrixTransformPoint(corners[i][0], corners[i][1], &xs[i], &ys[i], m);
    out[0] = *std::min_element(xs, xs + 4);
    out[1] = *std::min_element(ys, ys + 4);
    out[2] = *std::max_element(xs, xs + 4);
    out[3] = *std::max_element(ys, ys + 4);
}

bool CSLImage::HitTest(const double point[2], const double matrix[6])
{
    // The test replaces the stored placement, so a later GetBoundingBox answers for this matrix.
    std::copy(matrix, matrix + 6, m_placement);
    UpdateBoundingBox();
    // A point on the edge is a miss, and so an image with no width or height cannot be hit. For a
    // rotated image the enclosing box is tested, not its outline.
    return m_box[0] < point[0] && point[0] < m_box[2] && m_box[1] < point[1] && point[1] < m_box[3];
}

CSLImage* PdfCreateImage(const CHULObjectHandle& stream, const CHULObjectHandle& reference, CPdfContentContext* owner)
{
    if (stream.GetType() != PDFOBJ_STREAM || owner == nullptr)
        return nullptr;
    auto* image = new CSLImage;
    // This reference passes to the caller, who must release it; on failure it is given back here
    // and null is returned.
    image->AddRef();
    image->SetStream(stream, reference);
    image->SetOwner(owner);
    // The stream and the owner must be set before this, since Parse reads both. Level 2 builds the
    // bitmap at once.
    if (!image->Parse(2)) {
        image->Release();
        return nullptr;
    }
    return image;
}
