// Image objects: what parsing makes of image dictionaries and samples, the
// masks, the guards on sizes and short data, inline images in a content run,
// and the device calls of drawing on a raster-kind and a GDI-kind device.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "KeepingSink.h"
#include "PdfTestSupport.h"
#include "RecordingDevice.h"
#include "content/ContentContext.h"
#include "content/ContentStream.h"
#include "content/GraphicsState.h"
#include "content/Image.h"
#include "hul/PdfStream.h"
#include "render/PageImageEnum.h"

namespace {

// The length is taken from data.size(), so samples holding zero bytes or line ends are framed
// correctly as long as the std::string was built with its full count. An empty dict is allowed and
// leaves a dictionary with nothing but the length.
std::string Stream(const std::string& dict, const std::string& data)
{
    return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// A document whose object 3 is the image under test and 4 a second stream
// (a mask); the image is made and parsed through a context of the document.
class ImageDoc {
public:
    // Builds the smallest document that can hold the image: a catalog, an empty page tree, the
    // image as object 3 and the second stream as object 4. An image dictionary reaches its mask by
    // writing "/Mask 4 0 R" or "/SMask 4 0 R"; without a second argument object 4 is an empty
    // dictionary.
    ImageDoc(const std::string& image, const std::string& second = "<< >>")
        : m_doc(BuildPdf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                          {2, "<< /Type /Pages /Kids [] /Count 0 >>"},
                          {3, image},
                          {4, second}},
                         "/Root 1 0 R"))
    {
        CHULObjectHandle resources;
        resources.InitDictionary(m_doc.doc.GetXRef(), false, 0, 0);
        // The context is made before the image because the image takes it as its owner, and the
        // owner has to be set before Parse runs.
        m_context = std::make_unique<CPdfContentContext>(&m_doc.doc, resources, nullptr, m_doc.doc.GetObjectCache(), 0);
        m_doc.doc.GetXRef()->FetchObject(&m_stream, 3, 0);
        m_image = new CSLImage;
        // This reference is the fixture's own and is given back by Release in the destructor. The
        // destructor body runs before the members go, so the image is let go while its stream,
        // context and document still exist.
        m_image->AddRef();
        m_image->SetStream(m_stream, CHULObjectHandle());
        m_image->SetOwner(m_context.get());
        // The result is kept instead of asserted, since several tests expect parsing to fail and
        // read it through Parsed(). Tests that call Parse(2) again are checking what a repeated
        // parse does.
        m_parsed = m_image->Parse(2);
    }
    ~ImageDoc() { m_image->Release(); }
    CSLImage* operator->() const { return m_image; }
    CSLImage* Get() const { return m_image; }
    bool Parsed() const { return m_parsed; }

private:
    // Declared first so that it is destroyed last: the context holds a pointer to this document
    // and the stream handle was fetched from it.
    MemoryDoc m_doc;
    std::unique_ptr<CPdfContentContext> m_context;
    CHULObjectHandle m_stream;
    CSLImage* m_image = nullptr;
    bool m_parsed = false;
};

std::string Bytes(size_t count, uint8_t value)
{
    return std::string(count, static_cast<char>(value));
}

TEST(PdfImage, DictionariesGiveBitmapsOfTheirKind)
{
    struct Case {
        const char* label;
        std::string dict;
        size_t dataBytes;
        bool parses;
        int32_t bitCount;
        uint32_t colorsUsed;
        int32_t maskKind;
        bool pending;
    };
    // The data sizes follow from the dictionaries. Four 2-bit samples fill one byte, so two rows
    // take 2 bytes; four CMYK pixels take 16 bytes a row, 32 in all. The indexed case has 10
    // entries of three bytes, which is 30 bytes or 60 hex digits, and so expects 10 colours used.
    // Where parses is false the remaining expectations are placeholders and are not compared.
    const std::vector<Case> cases = {
        {"8-bit gray is a palette image", "/Width 4 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8", 8, true, 8,
         256, IMAGE_MASK_NONE, false},
        {"2-bit gray is converted through the map", "/Width 4 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 2",
         2, true, 24, 0, IMAGE_MASK_NONE, true},
        {"16-bit gray is no palette image", "/Width 4 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 16", 16,
         true, 24, 0, IMAGE_MASK_NONE, true},
        {"4-bit indexed with highest index 9",
         "/Width 4 /Height 2 /ColorSpace [/Indexed /DeviceRGB 9 <" + std::string(60, 'a') + ">] /BitsPerComponent 4",
         4, true, 4, 10, IMAGE_MASK_NONE, false},
        {"8-bit RGB is direct", "/Width 4 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8", 24, true, 24, 0,
         IMAGE_MASK_NONE, false},
        {"CMYK waits for its drawn size", "/Width 4 /Height 2 /ColorSpace /DeviceCMYK /BitsPerComponent 8", 32, true,
         24, 0, IMAGE_MASK_NONE, true},
        {"abbreviated keys", "/W 4 /H 2 /CS /DeviceGray /BPC 8 /D [1 0]", 8, true, 8, 256, IMAGE_MASK_NONE, false},
        {"stencil without a depth", "/Width 8 /Height 2 /ImageMask true", 2, true, 1, 2, IMAGE_MASK_STENCIL, false},
        {"stencil of depth 8", "/Width 8 /Height 2 /ImageMask true /BitsPerComponent 8", 16, false, 0, 0, 0, false},
        {"stencil with a Decode that is no array", "/Width 8 /Height 2 /ImageMask true /Decode 5", 2, false, 0, 0, 0,
         false},
        {"ImageMask of another type", "/Width 8 /Height 2 /ImageMask 1 /ColorSpace /DeviceGray", 16, false, 0, 0, 0,
         false},
        {"colour image with a Decode that is no array",
         "/Width 4 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Decode 5", 24, true, 24, 0, IMAGE_MASK_NONE,
         false},
        {"no width", "/Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8", 8, false, 0, 0, 0, false},
        {"no colour space", "/Width 4 /Height 2 /BitsPerComponent 8", 8, false, 0, 0, 0, false},
        {"colour key on RGB", "/Width 4 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Mask [0 0 0 0 0 0]", 24,
         true, 24, 0, IMAGE_MASK_COLOR_KEY, false},
        {"colour key of more than 16 values is ignored",
         "/Width 4 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8 /Mask [0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1]",
         8, true, 8, 256, IMAGE_MASK_NONE, false},
        {"colour key turns palette rows off", "/Width 4 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8 /Mask [0 9]",
         8, true, 24, 0, IMAGE_MASK_COLOR_KEY, true},
    };
    for (const Case& c : cases) {
        ImageDoc image(Stream(c.dict, Bytes(c.dataBytes, 0x35)));
        EXPECT_EQ(image.Parsed(), c.parses) << c.label;
        // A refused image has no bitmap to look at. The second condition also keeps a case that
        // fails unexpectedly from going on to the header checks, so the cases after it still run.
        if (!c.parses || !image.Parsed())
            continue;
        ASSERT_NE(image->m_pBmpInfo, nullptr) << c.label;
        EXPECT_EQ(image->m_pBmpInfo->bitCount, c.bitCount) << c.label;
        EXPECT_EQ(image->m_pBmpInfo->colorsUsed, c.colorsUsed) << c.label;
        EXPECT_EQ(image->GetMaskKind(), c.maskKind) << c.label;
        // Pending means the samples still await conversion to 24-bit colour. In the table it goes
        // with 24-bit headers whose source is not plain 8-bit RGB, such as CMYK, 16-bit gray, or
        // gray pushed off the palette path by a colour key.
        EXPECT_EQ(image->m_conversionPending, c.pending) << c.label;
    }
}

TEST(PdfImage, StencilDecodeAndKeyColours)
{
    // Decode [1 0] on a stencil shows in two places: the two palette entries are swapped and the
    // image's invert flag is set.
    ImageDoc inverted(Stream("/Width 8 /Height 1 /ImageMask true /Decode [1 0]", Bytes(1, 0x0F)));
    ASSERT_TRUE(inverted.Parsed());
    // Palette entries are four bytes each, so index 4 is the first byte of entry 1.
    const uint8_t* palette = DibPalette(inverted->m_pBmpInfo);
    EXPECT_EQ(palette[0], 255);  // entry 0 white
    EXPECT_EQ(palette[4], 0);    // entry 1 black
    EXPECT_TRUE(inverted->m_invert);

    ImageDoc keyed(Stream("/Width 2 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Mask [0 0 0 0 0 0]",
                          Bytes(6, 0)));
    ASSERT_TRUE(keyed.Parsed());
    uint8_t low[4], high[4];
    // The colours come back as bitmap bytes, blue first, with a fourth byte that is zero in the
    // keys checked here. An all-zero key is a real key, matching black pixels, and has to be told
    // from no key by the mask kind.
    keyed->GetKeyColors(low, high);
    EXPECT_EQ(std::vector<uint8_t>(low, low + 4), std::vector<uint8_t>({0, 0, 0, 0}));
    EXPECT_EQ(std::vector<uint8_t>(high, high + 4), std::vector<uint8_t>({0, 0, 0, 0}));

    // The Mask array goes by component in the order red, green, blue, with a low and a high for
    // each: red 200 to 255, green 0 to 9, blue 0 to 0. The low colour is therefore 0, 0, 200 and
    // the high one 0, 9, 255 in bitmap order.
    ImageDoc red(Stream("/Width 2 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Mask [200 255 0 9 0 0]",
                        Bytes(6, 0)));
    ASSERT_TRUE(red.Parsed());
    red->GetKeyColors(low, high);
    EXPECT_EQ(std::vector<uint8_t>(low, low + 4), std::vector<uint8_t>({0, 0, 200, 0}));    // blue, green, red
    EXPECT_EQ(std::vector<uint8_t>(high, high + 4), std::vector<uint8_t>({0, 9, 255, 0}));

    ImageDoc plain(Stream("/Width 2 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Decode 5", Bytes(6, 0)));
    ASSERT_TRUE(plain.Parsed());
    // The arrays come in holding 200, 9 and 255 from the red key above, so the zeros expected next
    // have to be written by this call.
    plain->GetKeyColors(low, high);
    EXPECT_EQ(low[0] | low[1] | low[2] | high[0] | high[1] | high[2], 0);  // left as they were
}

TEST(PdfImage, ExplicitMasksOfDepthOneOnly)
{
    // The image is 4 by 4 while the mask below is 8 by 2: a mask need not have the size of its
    // image, and the mask header keeps the mask's own width.
    const std::string image = Stream("/Width 4 /Height 4 /ColorSpace /DeviceGray /BitsPerComponent 8 /Mask 4 0 R",
                                     Bytes(16, 0x80));
    ImageDoc good(image, Stream("/Width 8 /Height 2 /BitsPerComponent 1 /Decode [1 0]", Bytes(2, 0xF0)));
    ASSERT_TRUE(good.Parsed());
    EXPECT_EQ(good->GetMaskKind(), IMAGE_MASK_EXPLICIT);
    ASSERT_NE(good->m_pMaskHeader, nullptr);
    EXPECT_EQ(good->m_pMaskHeader->width, 8);
    EXPECT_EQ(good->m_pMaskHeader->bitCount, 1);
    // The invert flag belongs to the image that is drawn, yet here it comes from the Decode array
    // of the mask stream, as the image dictionary has none.
    EXPECT_TRUE(good->m_invert);

    // Three ways for a mask to be unusable: a depth of 8, no depth at all, and a Decode that is no
    // array. Each drops the mask and leaves the image itself parsed, so a bad mask does not cost
    // the page its picture.
    for (const char* dict : {"/Width 8 /Height 2 /BitsPerComponent 8", "/Width 8 /Height 2",
                             "/Width 8 /Height 2 /BitsPerComponent 1 /Decode 3"}) {
        ImageDoc ignored(image, Stream(dict, Bytes(16, 0xF0)));
        EXPECT_TRUE(ignored.Parsed()) << dict;
        EXPECT_EQ(ignored->GetMaskKind(), IMAGE_MASK_NONE) << dict;
        EXPECT_EQ(ignored->m_pMaskHeader, nullptr) << dict;
    }
}

// The mask a colour key gives, built from the raw samples when asked for:
// one bit a pixel, set (white) where every component lies in its range.
TEST(PdfImage, ColourKeyMasksComeFromTheRawSamples)
{
    const std::string rgb = "/Width 4 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent ";
    // The first RGB case traced with the key 10-20, 0-255, 5-5: (10, 0, 5) and (20, 255, 5) are
    // inside, both ends of a range included; (21, 0, 5) fails on red and (10, 0, 6) on blue. The
    // bits are 1100, giving 0xC0. In the 16-bit case the samples are 256, 511, 512 and 255 against
    // 256-511, which a comparison of high or low bytes alone could not settle.
    const struct {
        const char* label;
        std::string image;
        // In the 2-bit case the byte 0x1b holds the samples 0, 1, 2, 3; the range 1-2 takes the
        // middle two, so the bits are 0110 and the row 0x60. 0xFF is free to mean "no mask"
        // because the masks are four pixels wide and the expected rows leave the low four bits
        // clear.
        uint8_t row;  // the mask's first row, bit 7 the first pixel; 0xFF: no mask
    } cases[] = {
        {"8-bit RGB, every component in range", Stream(rgb + "8 /Mask [10 20 0 255 5 5]",
                                                       std::string("\x0a\x00\x05\x14\xff\x05\x15\x00\x05"
                                                                   "\x0a\x00\x06", 12)),
         0xC0},
        {"16-bit grey compares whole values",
         Stream("/Width 4 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 16 /Mask [256 511]",
                std::string("\x01\x00\x01\xff\x02\x00\x00\xff", 8)),
         0xC0},
        {"2-bit grey", Stream("/Width 4 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 2 /Mask [1 2]", "\x1b"),
         0x60},
        {"indexed samples are the indices",
         Stream("/Width 4 /Height 1 /ColorSpace [/Indexed /DeviceRGB 3 <ff000000ff000000ffffff00>] "
                "/BitsPerComponent 8 /Mask [3 3]",
                std::string("\x00\x03\x01\x03", 4)),
         0x50},
        {"rows the data do not reach are painted", Stream(rgb + "8 /Mask [0 255 0 255 0 255]", ""), 0x00},
        {"a key array short of the components masks nothing", Stream(rgb + "8 /Mask [0 255]", Bytes(12, 0)), 0xFF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ImageDoc image(c.image);
        ASSERT_TRUE(image.Parsed());
        // The kind is settled by parsing, even for the key array that is too short for RGB. That
        // case shows its fault later, when PrepareMask leaves the mask header null.
        EXPECT_EQ(image->GetMaskKind(), IMAGE_MASK_COLOR_KEY);
        // The mask bits of a colour key are made by this call, so the header and bits must not be
        // read before it.
        image->PrepareMask();
        if (c.row == 0xFF) {
            EXPECT_EQ(image->m_pMaskHeader, nullptr);
            continue;
        }
        ASSERT_NE(image->m_pMaskHeader, nullptr);
        EXPECT_EQ(image->m_pMaskHeader->bitCount, 1);
        EXPECT_EQ(image->m_pMaskHeader->width, 4);
        // For the indexed case the samples 0, 3, 1, 3 are compared as indices with the range 3-3,
        // not as the colours they stand for: bits 0101, row 0x50.
        EXPECT_EQ(image->m_pMaskBits[0], c.row);
        // Palette: black painted, white not.
        const uint8_t* palette = reinterpret_cast<const uint8_t*>(image->m_pMaskHeader + 1);
        EXPECT_EQ(palette[0], 0);
        EXPECT_EQ(palette[4], 255);
    }
}

TEST(PdfImage, SoftMaskSharesItsBitmap)
{
    ImageDoc image(Stream("/Width 2 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8 /SMask 4 0 R", Bytes(12, 9)),
                   Stream("/Width 2 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8",
                          std::string("\x00\x40\x80\xff", 4)));
    ASSERT_TRUE(image.Parsed());
    EXPECT_EQ(image->GetMaskKind(), IMAGE_MASK_SOFT);
    ASSERT_NE(image->GetSoftMask(), nullptr);
    EXPECT_TRUE(image->GetSoftMask()->IsSoftMask());
    // The pointers are equal, so the image's mask header is the soft mask's own header and not a
    // copy. It must not be freed separately or used after the soft mask image has gone.
    EXPECT_EQ(image->m_pMaskHeader, image->GetSoftMask()->m_pBmpInfo);
    // Depth 8 keeps the mask samples as they are: the second byte of the first row is the second
    // sample, 0x40.
    EXPECT_EQ(image->m_pMaskBits[1], 0x40);
}

TEST(PdfImage, RowsTheDataDoNotReachAreWhiteAndStencilsUnpainted)
{
    // Two of four rows present.
    ImageDoc rgb(Stream("/Width 2 /Height 4 /ColorSpace /DeviceRGB /BitsPerComponent 8", Bytes(12, 0x11)));
    ASSERT_TRUE(rgb.Parsed());
    // Bitmap rows are padded to a multiple of four bytes: 2 pixels of 3 bytes are 6, rounded up to
    // 8.
    const int32_t stride = 8;
    EXPECT_EQ(rgb->m_pData[0], 0x11);
    EXPECT_EQ(rgb->m_pData[stride + 5], 0x11);
    // The range runs over whole rows from offset 16 to 31, so the padding bytes of the missing
    // rows are checked for the fill value too.
    for (int32_t i = 2 * stride; i < 4 * stride; ++i)
        ASSERT_EQ(rgb->m_pData[i], 0xFF) << i;

    // One row of four samples is given for three rows, so the 8 bytes from offset 4 on are fill.
    // The fill has to be picked after Decode is known: 0xFF here would show as black.
    ImageDoc gray(Stream("/Width 4 /Height 3 /ColorSpace /DeviceGray /BitsPerComponent 8 /Decode [1 0]",
                         Bytes(4, 0x22)));
    ASSERT_TRUE(gray.Parsed());
    // With Decode [1 0] white is sample 0.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(gray->m_pData) + 4, 8), Bytes(8, 0));

    // A row of two CMYK pixels takes 8 bytes, so the second row is missing. The fill must come out
    // white after conversion, although sample bytes of 0xFF mean full ink in CMYK, as the row that
    // was read shows by turning dark.
    ImageDoc cmyk(Stream("/Width 2 /Height 2 /ColorSpace /DeviceCMYK /BitsPerComponent 8", Bytes(8, 0xFF)));
    ASSERT_TRUE(cmyk.Parsed());
    // CMYK parses with its conversion pending, so the 24-bit pixels are read after this call.
    // Asking for the image's own size keeps both rows.
    cmyk->DoColorMap(2, 2);
    // Offset 8 is the second row at a stride of 8; the 6 bytes are its two pixels without the
    // padding.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(cmyk->m_pData) + 8, 6), Bytes(6, 0xFF));
    EXPECT_LT(cmyk->m_pData[0], 0x40);  // the row read is dark

    // A stencil's missing rows paint nothing: set bits, or clear ones under
    // Decode [1 0]; a cut stencil is not one whose rows all came.
    ImageDoc stencil(Stream("/Width 8 /Height 3 /ImageMask true", Bytes(1, 0xAA)));
    ASSERT_TRUE(stencil.Parsed());
    EXPECT_EQ(stencil->m_pData[0], 0xAA);
    EXPECT_EQ(stencil->m_pData[4], 0xFF);
    EXPECT_EQ(stencil->m_pData[8], 0xFF);
    EXPECT_FALSE(stencil->HasAllStencilRows());
    ImageDoc inverted(Stream("/Width 8 /Height 3 /ImageMask true /Decode [1 0]", Bytes(1, 0xAA)));
    ASSERT_TRUE(inverted.Parsed());
    // The byte that was read stays as it is under Decode [1 0]; inversion is carried by the
    // palette and the flag. Just the fill of the missing rows has to change, from 0xFF to 0, to go
    // on painting nothing.
    EXPECT_EQ(inverted->m_pData[0], 0xAA);
    EXPECT_EQ(inverted->m_pData[4], 0);
    EXPECT_EQ(inverted->m_pData[8], 0);
    ImageDoc whole(Stream("/Width 8 /Height 3 /ImageMask true", Bytes(3, 0x5A)));
    ASSERT_TRUE(whole.Parsed());
    EXPECT_TRUE(whole->HasAllStencilRows());
    EXPECT_EQ(whole->m_pData[8], 0x5A);
}

// A Group 4 stencil keeps no pixels when parsed: its rows are counted, its
// bitmap decoded on the first drawing that needs it, the same as the one the
// data makes under two filters (which always decode at once).
TEST(PdfImage, FaxStencilsDecodeTheirPixelsWhenNeeded)
{
    // 16 columns: black 0-3 twice, then white rows (horizontal, V0 x3, pass, V0).
    const std::string fax = "\x26\xAF\xC7";
    // The same three bytes written as hex digits, with the end mark that ASCIIHexDecode needs.
    // Both images thus decode one and the same fax data and can be compared byte by byte.
    const std::string hex = "26AFC7>";
    struct Case {
        const char* label;
        int32_t height;
        const char* decode;
        // The data code four rows, so a height of 4 is complete and a height of 6 leaves the last
        // two rows to the fill.
        bool complete;
    };
    const std::vector<Case> cases = {
        {"whole", 4, "", true},
        {"whole, inverted", 4, " /Decode [1 0]", true},
        {"cut rows paint nothing", 6, "", false},
        {"cut rows inverted", 6, " /Decode [1 0]", false},
    };
    for (const Case& c : cases) {
        const std::string size = "/Width 16 /Height " + std::to_string(c.height) + " /ImageMask true" + c.decode;
        const std::string parms = "<< /K -1 /Columns 16 /Rows " + std::to_string(c.height) + " >>";
        ImageDoc deferred(Stream(size + " /Filter /CCITTFaxDecode /DecodeParms " + parms, fax));
        // The extra hex filter is what sends this image down the path that decodes at once.
        // DecodeParms is an array here with one entry a filter, null for the hex one.
        ImageDoc direct(
            Stream(size + " /Filter [/ASCIIHexDecode /CCITTFaxDecode] /DecodeParms [null " + parms + "]", hex));
        ASSERT_TRUE(deferred.Parsed()) << c.label;
        ASSERT_TRUE(direct.Parsed()) << c.label;
        // Null pixels after a successful parse are the normal state of a deferred stencil. Code
        // that reads m_pData has to bring the pixels in first.
        EXPECT_EQ(deferred->m_pData, nullptr) << c.label;
        ASSERT_NE(direct->m_pData, nullptr) << c.label;
        // The answer is already known before a single pixel is kept, because the rows were counted
        // while parsing.
        EXPECT_EQ(deferred->HasAllStencilRows(), c.complete) << c.label;
        EXPECT_EQ(direct->HasAllStencilRows(), c.complete) << c.label;
        ASSERT_NE(deferred->m_pBmpInfo, nullptr) << c.label;
        // The comparison covers the header and the 8 bytes after it, which are the two palette
        // entries of a 1-bit image. It must agree before decoding, so that deferral does not show
        // in the header.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(deferred->m_pBmpInfo), sizeof(PdfDibHeader) + 8),
                  std::string(reinterpret_cast<const char*>(direct->m_pBmpInfo), sizeof(PdfDibHeader) + 8))
            << c.label;
        // This call makes the deferred image decode: the pixel pointer was null before it and must
        // be set after it.
        EXPECT_TRUE(deferred->FlipImage()) << c.label;
        ASSERT_NE(deferred->m_pData, nullptr) << c.label;
        // Sixteen 1-bit pixels are two bytes, padded to a row of four.
        const size_t bytes = size_t(4 * c.height);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(deferred->m_pData), bytes),
                  std::string(reinterpret_cast<const char*>(direct->m_pData), bytes))
            << c.label;
        const bool inverted = c.decode[0] != 0;
        // Black in columns 0 to 3 is four clear bits and then set ones, 0x0F. The value is the
        // same with and without Decode [1 0], since the inversion does not touch decoded pixels.
        EXPECT_EQ(deferred->m_pData[0], 0x0F) << c.label;
        EXPECT_EQ(deferred->m_pData[4], 0x0F) << c.label;
        EXPECT_EQ(deferred->m_pData[8], 0xFF) << c.label;
        if (!c.complete) {
            // Row 5 is the last of the six and lies past the coded rows, so it holds the fill,
            // which does depend on the inversion.
            EXPECT_EQ(deferred->m_pData[4 * 5], inverted ? 0x00 : 0xFF) << c.label;
        }
        // Neither image sorts before the other, so the ordering treats them as equal although one
        // of them had its decoding put off.
        EXPECT_FALSE(deferred->IsLess(direct.Get()) || direct->IsLess(deferred.Get())) << c.label;
    }
}

TEST(PdfImage, ImagesPastThirtyOneBitsAreRefused)
{
    // A row is 300,000 bytes, and 100,000 rows make 30,000,000,000, far past the limit of
    // 2,147,483,647. The refusal must come from the dimensions before memory is asked for; the 30
    // bytes of data play no part in it.
    ImageDoc huge(Stream("/Width 100000 /Height 100000 /ColorSpace /DeviceRGB /BitsPerComponent 8", Bytes(30, 1)));
    EXPECT_FALSE(huge.Parsed());
    EXPECT_EQ(huge->m_pData, nullptr);
    // One bit a pixel does not help here: the row is 250,000,000 bytes and 16 rows make
    // 4,000,000,000.
    ImageDoc mask(Stream("/Width 2000000000 /Height 16 /ImageMask true", Bytes(30, 1)));
    EXPECT_FALSE(mask.Parsed());
    // The limit holds for images whose conversion is put off as well: 40,000 pixels of 3 bytes by
    // 40,000 rows is 4,800,000,000, and it is refused at parsing instead of at the first drawing.
    ImageDoc pending(Stream("/Width 40000 /Height 40000 /ColorSpace /DeviceCMYK /BitsPerComponent 8", Bytes(30, 1)));
    EXPECT_FALSE(pending.Parsed());
}

TEST(PdfImage, PlacementBoxesAndHits)
{
    ImageDoc image(Stream("/Width 2 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8", Bytes(2, 7)));
    ASSERT_TRUE(image.Parsed());
    // The image fills the unit square, so its corners go to (50, 5), (50, 25), (40, 5) and (40,
    // 25). The box is the least and greatest of these, 40, 5, 50, 25, and not simply the origin
    // plus a size.
    const double turned[6] = {0, 20, -10, 0, 50, 5};  // a quarter turn: x to y, y to -x
    const double* box = image->SetPlacement(turned);
    EXPECT_EQ(std::vector<double>(box, box + 4), (std::vector<double>{40, 5, 50, 25}));
    // Taken back through the matrix, (45, 10) is (0.25, 0.5) in the unit square and (35, 10) is
    // (0.25, 1.5), which lies above it.
    const double inside[2] = {45, 10}, outside[2] = {35, 10};
    EXPECT_TRUE(image->HitTest(inside, turned));
    EXPECT_FALSE(image->HitTest(outside, turned));
    int32_t rect[4];
    // The expected numbers are those of a box 10 wide and 20 high, the size of the placed box,
    // with its corner at the origin. In x, 0.5 and 20.5 round up to 1 and 21; in y, 2 * 20 + 1 is
    // 41 and the other edge is 1. The larger y is second in the result.
    const double scale[6] = {2, 0, 0, 2, 0.5, 1};
    image->GetDeviceRect(rect, scale);
    EXPECT_EQ(std::vector<int32_t>(rect, rect + 4), (std::vector<int32_t>{1, 41, 21, 1}));
}

TEST(PdfImage, ParsedOnceAndFailuresStay)
{
    ImageDoc good(Stream("/Width 2 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8", Bytes(2, 7)));
    ASSERT_TRUE(good.Parsed());
    const PdfDibHeader* header = good->m_pBmpInfo;
    EXPECT_TRUE(good->Parse(2));
    // The same header pointer shows that the second Parse answered from the first one and made no
    // new bitmap, so pointers taken earlier stay good.
    EXPECT_EQ(good->m_pBmpInfo, header);
    EXPECT_EQ(good->GetLoadState(), 2);

    ImageDoc bad(Stream("/Width 2 /ColorSpace /DeviceGray", Bytes(2, 7)));
    EXPECT_FALSE(bad.Parsed());
    EXPECT_FALSE(bad->Parse(2));
    // A failed image ends in the same load state as a good one. The state says that parsing is
    // over, not that it worked; the outcome has to be taken from what Parse returns.
    EXPECT_EQ(bad->GetLoadState(), 2);
}

TEST(PdfImage, ConvertedAtTheDrawnSizeWhenMuchSmaller)
{
    const std::string samples(1000 * 1000 * 4, '\x40');
    const std::string dict = "/Width 1000 /Height 1000 /ColorSpace /DeviceCMYK /BitsPerComponent 8 /Filter /FlateDecode";
    ImageDoc reduced(Stream(dict, Deflate(samples)));
    ASSERT_TRUE(reduced.Parsed());
    // 450 is under half of the 1000 samples, so a reduced bitmap is made. The conversion stays
    // pending because the full size has not been produced, which lets a later, larger request
    // convert again.
    reduced->DoColorMap(450, 450);  // a 300-pixel drawing at 1.5 times
    EXPECT_EQ(reduced->m_pBmpInfo->width, 450);
    EXPECT_TRUE(reduced->m_conversionPending);
    // 600 is too near the full size to reduce, so the bitmap grows to all 1000 columns and the
    // conversion is finished for good.
    reduced->DoColorMap(600, 600);
    EXPECT_EQ(reduced->m_pBmpInfo->width, 1000);
    EXPECT_FALSE(reduced->m_conversionPending);
}

// A JPEG 2000 file header: signature, file type and a jp2h with ihdr.
std::string Jp2Header(uint16_t components, uint8_t bitsByte, bool codestreamFirst)
{
    // The bytes go through an initializer list because most lengths have leading zero bytes, which
    // a C string would end at.
    auto be32 = [](uint32_t v) {
        return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    };
    // A box length counts its own 8 header bytes: 12 is 8 and the 4 signature bytes, 20 is 8 and
    // 12 bytes of file type data, and the ihdr box below is 22 for 14 bytes of content.
    std::string out = be32(12) + "jP  " + "\x0d\x0a\x87\x0a";
    out += be32(20) + "ftyp" + "jp2 " + be32(0) + "jp2 ";
    // Placing the codestream box ahead of jp2h makes a file whose header exists but comes too late
    // for the probe.
    if (codestreamFirst)
        out += be32(10) + "jp2c" + "\xff\x4f";
    // Height 48 comes before width 64. The depth byte holds the bits less one, so 7 means 8 bits
    // and 15 means 16.
    std::string ihdr = be32(22) + "ihdr" + be32(48) + be32(64) + char(components >> 8) + char(components & 0xFF) +
                       char(bitsByte) + std::string("\x07\x00\x00", 3);
    out += be32(8 + static_cast<uint32_t>(ihdr.size())) + "jp2h" + ihdr;
    return out;
}

TEST(PdfImage, JpxHeaderProbe)
{
    struct Case {
        const char* label;
        std::string bytes;
        bool found;
        int32_t components, bits;
    };
    // A bare codestream has no boxes to read and is reported as 3 components of 8 bits. The cut at
    // 40 bytes falls right after the jp2h box header (12 + 20 + 8), so its ihdr is absent. In the
    // last case a length of 1 announces a 64-bit length, whose high half is not zero; dropping
    // that half would leave a believable 32.
    const std::vector<Case> cases = {
        {"ihdr of 3 components, bits byte 7", Jp2Header(3, 7, false), true, 3, 8},
        {"gray 16-bit", Jp2Header(1, 15, false), true, 1, 16},
        {"bare codestream", std::string("\xff\x4f\xff\x51", 4), true, 3, 8},
        {"codestream before the header", Jp2Header(3, 7, true), false, 0, 0},
        {"cut short", Jp2Header(3, 7, false).substr(0, 40), false, 0, 0},
        {"extended length with high bytes", std::string("\x00\x00\x00\x01jp2h\x00\x00\x00\x01\x00\x00\x00\x20", 16),
         false, 0, 0},
    };
    for (const Case& c : cases) {
        CPdfStreamRef data(new CPDFBufferStream(c.bytes.data(), static_cast<int64_t>(c.bytes.size())));
        int32_t components = 0, bits = 0;
        EXPECT_EQ(ProbeJPXHeader(data.Get(), &components, &bits), c.found) << c.label;
        // The outputs are compared just for a header that was found; the zeros in the failing rows
        // of the table are not an expectation.
        if (c.found) {
            EXPECT_EQ(components, c.components) << c.label;
            EXPECT_EQ(bits, c.bits) << c.label;
        }
    }
}

TEST(PdfImage, EndOfInlineDataFoundByScanningOnlyWhenNeeded)
{
    MemoryDoc doc(BuildPdf({{1, "<< /Type /Catalog /Pages 2 0 R >>"}, {2, "<< /Type /Pages /Kids [] /Count 0 >>"}},
                           "/Root 1 0 R"));
    CPdfNameTable* names = doc.doc.GetNameTable();
    // Makes an inline image dictionary with its filter either as a plain name or as the one entry
    // of an array; a null key leaves the dictionary empty.
    auto dict = [&](const char* key, const char* filter, bool array) {
        CHULObjectHandle d;
        d.InitDictionary(doc.doc.GetXRef(), false, 0, 0);
        if (key != nullptr) {
            CHULObjectHandle name;
            name.InitName(names->Intern(filter));
            if (array) {
                CHULObjectHandle list;
                list.InitArray(doc.doc.GetXRef(), false, 0, 0);
                list.ArrayAdd(name);
                d.DictSetByName(key, list);
            } else {
                d.DictSetByName(key, name);
            }
        }
        return d;
    };
    // Without a filter the data length follows from width, height and depth, so no search for EI
    // is needed. Searching could stop too early at an "EI" among the samples.
    EXPECT_FALSE(CSLContentStream::NeedEndOfInlineImageChecking(dict(nullptr, nullptr, false)));
    EXPECT_TRUE(CSLContentStream::NeedEndOfInlineImageChecking(dict("F", "AHx", false)));
    EXPECT_TRUE(CSLContentStream::NeedEndOfInlineImageChecking(dict("Filter", "FlateDecode", true)));
    // A null dictionary and, below, a filter entry that is a number give no length to rely on, so
    // both fall back to scanning.
    EXPECT_TRUE(CSLContentStream::NeedEndOfInlineImageChecking(CHULObjectHandle()));
    CHULObjectHandle number;
    number.InitInteger(5);
    CHULObjectHandle odd = dict(nullptr, nullptr, false);
    odd.DictSetByName("F", number);
    EXPECT_TRUE(CSLContentStream::NeedEndOfInlineImageChecking(odd));
    // DCT is scanned unless the decoder finds the end of its data itself.
    const bool dct = CSLContentStream::NeedEndOfInlineImageChecking(dict("F", "DCT", true));
    // The test does not fix the answer for DCT, but it must be the same for the short and the full
    // name, and for an array and a plain name.
    EXPECT_EQ(dct, CSLContentStream::NeedEndOfInlineImageChecking(dict("Filter", "DCTDecode", false)));
}

// Runs a page content (200 x 100) in the drawing mode; resources in object 4.
struct DrawRun {
    // Objects 1 to 4 are taken by the catalog, the pages, the content and the resources, so the
    // ones passed in more start at 5. The content is run here, once; Images() and Draw() then work
    // on the items the sink has kept.
    explicit DrawRun(const std::string& content, const std::string& resources = "<< >>",
                     const std::vector<std::pair<int, std::string>>& more = {})
    {
        std::vector<std::pair<int, std::string>> objects = {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                                                            {2, "<< /Type /Pages /Kids [] /Count 0 >>"},
                                                            {3, Stream("", content)},
                                                            {4, resources}};
        objects.insert(objects.end(), more.begin(), more.end());
        doc = std::make_unique<MemoryDoc>(BuildPdf(objects, "/Root 1 0 R"));
        CHULObjectHandle stream, res;
        doc->doc.GetXRef()->FetchObject(&stream, 3, 0);
        doc->doc.GetXRef()->FetchObject(&res, 4, 0);
        const double box[4] = {0, 0, 200, 100};
        CSLState base(0, box);
        base.SetCTM(1, 0, 0, 1, 0, 0);
        interpreter.RunContent(&doc->doc, stream, res, base, 0, &sink);
    }
    // The pointers are borrowed from the sink's items and must not be released or used after the
    // run has gone.
    std::vector<CSLImage*> Images() const
    {
        std::vector<CSLImage*> out;
        for (const CSLDisplayItem& item : sink.items)
            if (item.object->GetKind() == GRAPHIC_IMAGE)
                out.push_back(static_cast<CSLImage*>(item.object));
        return out;
    }
    // Replays the kept items in content order on a fresh recording device, so one run can be drawn
    // repeatedly. Without a clip the device keeps its own default bounds.
    std::vector<std::string> Draw(int32_t kind, const double* clip = nullptr)
    {
        CRecordingDevice device;
        device.kind = kind;
        if (clip != nullptr)
            std::copy(clip, clip + 4, device.clipBounds);
        // The state's y is measured from the page's top edge, so a page y of 30 on the 100-high
        // page is -70 there, and this flip makes it 70 on the device.
        const double flip[6] = {1, 0, 0, -1, 0, 0};
        for (const CSLDisplayItem& item : sink.items)
            item.object->Draw(&device, &device, flip, nullptr, nullptr, item.state, false, false);
        return device.calls;
    }
    // Declared first so that the document is destroyed after the sink and the interpreter that
    // worked on it.
    std::unique_ptr<MemoryDoc> doc;
    CKeepingSink sink;
    CSLContentStream interpreter;
};

TEST(PdfImage, InlineImagesReadTheirDataAndTheContentGoesOn)
{
    // The data holds "EI " but has no filter, so its length comes from the size.
    const std::string data = "ab EI cdefghijklm";  // 16 bytes before the last one
    // The first image is 4 by 4 at 8 bits and so takes exactly 16 bytes, stepping over the "EI "
    // inside them. The second has a filter, so its end is found by scanning. The third has a stray
    // 5 that breaks the pairing of keys and values; it gives no image, but its EI must still be
    // found for the path to be read.
    DrawRun run("q 40 0 0 40 10 10 cm BI /W 4 /H 4 /BPC 8 /CS /G ID " + data.substr(0, 16) +
                " EI Q q 20 0 0 20 60 60 cm BI /W 2 /H 1 /BPC 8 /CS /RGB /F /AHx ID 0a0b0c0d0e0f> EI Q "
                "BI /W 4 5 /H 4 ID xx EI 0 0 1 rg 0 0 5 5 re f");
    const std::vector<CSLImage*> images = run.Images();
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0]->GetWidth(), 4);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(images[0]->m_pData), 16), data.substr(0, 16));
    EXPECT_EQ(images[1]->GetWidth(), 2);
    // The hex digits start 0a 0b 0c for red, green and blue; the bitmap stores blue first, so 0x0c
    // leads.
    EXPECT_EQ(images[1]->m_pData[0], 0x0c);  // blue of the first pixel
    EXPECT_EQ(images[1]->m_pData[2], 0x0a);
    // The path after the damaged third image is still read.
    bool path = false;
    for (const CSLDisplayItem& item : run.sink.items)
        path = path || item.object->GetKind() == GRAPHIC_PATH;
    EXPECT_TRUE(path);
}

TEST(PdfImage, DoDrawsImageXObjectsOnly)
{
    // Three names, one image: the form has empty content and the name /None is not in the
    // resources. Neither may add an image to the list or end the run.
    DrawRun run("q 50 0 0 50 0 0 cm /Im0 Do /Fm0 Do /None Do Q", "<< /XObject << /Im0 5 0 R /Fm0 6 0 R >> >>",
                {{5, Stream("/Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8", "abcd")},
                 {6, Stream("/Subtype /Form /BBox [0 0 1 1]", "")}});
    const std::vector<CSLImage*> images = run.Images();
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0]->GetReference().GetRefObjNum(), 5);
}

TEST(PdfImage, DeviceCallsByMaskKindAndDevice)
{
    const std::string xobject = "<< /XObject << /Im0 5 0 R >> >>";
    const std::string rgb = "/Subtype /Image /Width 4 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8";
    struct Case {
        const char* label;
        std::string image;
        std::string content;
        int32_t kind;
        std::vector<std::string> calls;
    };
    // The destination follows from the matrix. A 40 by 20 image at (10, 10) has its top at 100 -
    // 30 = 70 and is drawn 41 by 21, one more than its span each way. The reduced raster case
    // passes a matrix by samples instead: 2 / 4 and 1 / 2 give 0.5, with y negative and the origin
    // at 100 - 10 = 90. The key colours are packed red first: 10, 30, 50 is 0a1e32.
    const std::vector<Case> cases = {
        {"enlarged RGB on the GDI device", Stream(rgb, Bytes(24, 1)), "q 40 0 0 20 10 10 cm /Im0 Do Q",
         HUL_DEVICE_GDI, {"save", "dib_at 10 70 41x21x24 rop 00cc0020 ink 00000000", "restore 2"}},
        {"reduced RGB on the raster device", Stream(rgb, Bytes(24, 1)), "q 2 0 0 1 10 10 cm /Im0 Do Q",
         HUL_DEVICE_RASTER, {"save", "dib_matrix 0.5 0 0 -0.5 10 90 4x2x24 rop 00cc0020", "restore 2"}},
        {"palette image on the raster device",
         Stream("/Subtype /Image /Width 4 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8", Bytes(8, 1)),
         "q 2 0 0 1 10 10 cm /Im0 Do Q", HUL_DEVICE_RASTER,
         {"save", "dib_at 10 89 3x2x8 rop 00cc0020 ink 00000000", "restore 2"}},
        {"stencil in the fill colour",
         Stream("/Subtype /Image /Width 8 /Height 2 /ImageMask true", Bytes(2, 0xF0)),
         "1 0 0 rg q 8 0 0 2 10 10 cm /Im0 Do Q", HUL_DEVICE_GDI,
         {"save", "dib_at 10 88 9x3x1 rop 00b8074a ink 00ff0000", "restore 2"}},
        {"colour key passes its colours", Stream(rgb + " /Mask [10 20 30 40 50 60]", Bytes(24, 1)),
         "q 4 0 0 2 10 10 cm /Im0 Do Q", HUL_DEVICE_GDI,
         {"save", "dib_keyed 000a1e32 0014283c 10 88 5x3x24", "restore 2"}},
    };
    for (const Case& c : cases) {
        DrawRun run(c.content, xobject, {{5, c.image}});
        // The save marker of q and Q brackets each image's own save and restore.
        std::vector<std::string> calls = {"save"};
        calls.insert(calls.end(), c.calls.begin(), c.calls.end());
        calls.push_back("restore 1");
        // The whole list is compared, so an added, dropped or reordered device call fails the case
        // as much as a wrong number does.
        EXPECT_EQ(run.Draw(c.kind), calls) << c.label;
    }
}

// Matrices of hostile files: an image a million million million
// pixels wide is still placed by its samples (its count of pixels times
// samples is past 64 bits), and one of 3e114 pixels is left out.
TEST(PdfImage, EnormousSpansArePlacedOrLeftOutWithoutOverflow)
{
    const std::string xobject = "<< /XObject << /Im0 5 0 R >> >>";
    const std::string gray = Stream("/Subtype /Image /Width 16 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8",
                                    Bytes(16, 1));
    const double clip[4] = {0, 0, 100, 100};
    // The width is 2^60 and the offset is 1024 less than that below zero, so the right edge is at
    // 1024 and the image covers the whole clip. Both numbers are exact as doubles. Times the 16
    // samples the width would be 2^64.
    DrawRun wide("q 1152921504606846976 0 0 20 -1152921504606845952 10 cm /Im0 Do Q", xobject, {{5, gray}});
    const std::vector<std::string> calls = wide.Draw(HUL_DEVICE_GDI, clip);
    // Two saves, one drawing call and two restores. The count has to be asserted first because
    // calls[2] is read next. Only the kind of call is compared, not the coordinates it was given.
    ASSERT_EQ(calls.size(), 5u) << ::testing::PrintToString(calls);
    EXPECT_EQ(calls[2].rfind("dib_at ", 0), 0u) << calls[2];
    // PDF numbers have no exponent form, so the height is written out as a 3 followed by these
    // zeros.
    const std::string huge(115, '0');
    DrawRun beyond("q 48 0 0 3" + huge + " 2 4 cm /Im0 Do Q", xobject, {{5, gray}});
    EXPECT_EQ(beyond.Draw(HUL_DEVICE_GDI, clip), (std::vector<std::string>{"save", "save", "restore 2", "restore 1"}));
}

TEST(PdfImage, OutsideTheClipNothingIsDrawn)
{
    DrawRun run("q 40 0 0 20 10 10 cm /Im0 Do Q", "<< /XObject << /Im0 5 0 R >> >>",
                {{5, Stream("/Subtype /Image /Width 4 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8",
                            Bytes(24, 1))}});
    // The image spans 10 to 50 in x and the clip starts at 100, so they do not meet. The saves and
    // restores still come in pairs; just the drawing call between them is left out.
    const double clip[4] = {100, 0, 150, 50};
    EXPECT_EQ(run.Draw(HUL_DEVICE_GDI, clip), (std::vector<std::string>{"save", "save", "restore 2", "restore 1"}));
}

}  // namespace

namespace {

// A 1-bit image whose palette holds one entry keeps a header of two entries,
// both that one (an index past an indexed space's last entry means the last),
// read from nothing past its own header.
TEST(PdfImage, OneBitImagesWithOnePaletteEntryAreKeptWithinTheirHeader)
{
    MemoryDoc doc(BuildPdf(
        {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
         {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 100 100] >>"},
         {3, "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << /XObject << /Im0 5 0 R >> >> >>"},
         {4, Stream("", "q 20 0 0 30 0 0 cm /Im0 Do Q")},
         {5, Stream("/Subtype /Image /Width 8 /Height 2 /ColorSpace [/Indexed /DeviceRGB 0 <102030>] "
                    "/BitsPerComponent 1",
                    std::string("\xF0\x0F", 2))}},
        "/Root 1 0 R"));
    ASSERT_TRUE(doc.opened);
    CDLPage* page = doc.doc.GetPageAt(0);
    CKeepingSink sink;
    ASSERT_TRUE(page->RunContent(0, &sink, nullptr));
    const PdfDibHeader* header = nullptr;
    const uint8_t* bits = nullptr;
    for (const CSLDisplayItem& item : sink.items) {
        if (item.object->GetKind() == GRAPHIC_IMAGE) {
            EXPECT_TRUE(page->DecodeImage(static_cast<CSLImage*>(item.object), false, &header, &bits));
        }
    }

    // A kept copy of such an image: its header and the one entry, no more.
    PdfDibHeader kept;
    kept.width = 8;
    kept.height = 2;
    kept.bitCount = 1;
    kept.colorsUsed = 1;
    // The buffer ends right after the single palette entry. Copying two entries from it without
    // looking at the count would read four bytes past its end.
    std::vector<uint8_t> keptHeader(sizeof(PdfDibHeader) + 4);
    std::memcpy(keptHeader.data(), &kept, sizeof kept);
    // The colour 102030 of the indexed image above in palette order: blue 0x30, green 0x20, red
    // 0x10.
    const uint8_t entry[4] = {0x30, 0x20, 0x10, 0};
    std::memcpy(keptHeader.data() + sizeof kept, entry, 4);
    // Two rows of four bytes, one byte of pixels and three of padding. They come back in the order
    // given, so this overload takes rows already in bitmap order.
    const std::vector<uint8_t> keptBits = {0x0F, 0, 0, 0, 0xF0, 0, 0, 0};
    ASSERT_TRUE(page->DecodeImage(keptHeader, keptBits, &header, &bits, nullptr));
    EXPECT_EQ(header->bitCount, 1);
    // The count goes from one to two because a 1-bit pixel can hold index 1; the second entry
    // repeats the first, so both pixel values have a colour.
    EXPECT_EQ(header->colorsUsed, 2u);
    const uint8_t* palette = DibPalette(header);
    EXPECT_EQ(std::vector<uint8_t>(palette, palette + 8), (std::vector<uint8_t>{0x30, 0x20, 0x10, 0, 0x30, 0x20, 0x10, 0}));
    EXPECT_EQ(bits[0], 0x0F);
    EXPECT_EQ(bits[4], 0xF0);
}

TEST(PdfImage, PageDataPixelsBottomRowFirst)
{
    // Each row has values of its own, so a wrong row order shows at once. Object 6 serves twice
    // below, as the mask of the first image and as a stencil drawn by itself.
    const std::string rows = std::string("\x10\x20", 2) + std::string("\x30\x40", 2) + std::string("\x50\x60", 2);
    MemoryDoc doc(BuildPdf(
        {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
         {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 100 100] >>"},
         {3, "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << /XObject << /Im0 5 0 R /Im1 6 0 R >> >> >>"},
         {4, Stream("", "q 20 0 0 30 0 0 cm /Im0 Do /Im1 Do Q")},
         {5, Stream("/Subtype /Image /Width 2 /Height 3 /ColorSpace /DeviceGray /BitsPerComponent 8 /Mask 6 0 R",
                    rows)},
         {6, Stream("/Subtype /Image /Width 8 /Height 2 /ImageMask true /BitsPerComponent 1",
                    std::string("\xF0\x0F", 2))}},
        "/Root 1 0 R"));
    ASSERT_TRUE(doc.opened);
    CDLPage* page = doc.doc.GetPageAt(0);
    CKeepingSink sink;
    ASSERT_TRUE(page->RunContent(0, &sink, nullptr));
    std::vector<CSLImage*> images;
    for (const CSLDisplayItem& item : sink.items)
        if (item.object->GetKind() == GRAPHIC_IMAGE)
            images.push_back(static_cast<CSLImage*>(item.object));
    ASSERT_EQ(images.size(), 2u);

    const PdfDibHeader* header = nullptr;
    const uint8_t* bits = nullptr;
    ASSERT_TRUE(page->DecodeImage(images[0], false, &header, &bits));
    // The gray image is a palette image inside the kernel but is handed out as 24-bit pixels, with
    // the gray value repeated in each byte of a pixel. That is why the second pixel is read at
    // offset 3.
    EXPECT_EQ(header->bitCount, 24);
    EXPECT_EQ(header->width, 2);
    EXPECT_EQ(header->height, 3);
    EXPECT_EQ(bits[0], 0x50);   // the image's last row comes first
    EXPECT_EQ(bits[3], 0x60);
    EXPECT_EQ(bits[16], 0x10);  // and its first row last (stride 8)

    // The flag true asks for the image's mask instead of its pixels. The mask rows are turned over
    // too: the second data row, 0x0F, comes first, and the first follows at the stride of 4.
    ASSERT_TRUE(page->DecodeImage(images[0], true, &header, &bits));
    EXPECT_EQ(header->bitCount, 1);
    EXPECT_EQ(header->colorsUsed, 2u);
    EXPECT_EQ(bits[0], 0x0F);
    EXPECT_EQ(bits[4], 0xF0);

    ASSERT_TRUE(page->DecodeImage(images[1], false, &header, &bits));
    EXPECT_EQ(header->bitCount, 1);
    EXPECT_EQ(bits[0], 0x0F);
    EXPECT_FALSE(page->DecodeImage(images[1], true, &header, &bits));  // a stencil has no mask of its own
    // The header still pointed at the stencil from the call before, so a failing call has to clear
    // it; callers can test the pointer and will not pick up an older image.
    EXPECT_EQ(header, nullptr);
}

}  // namespace

namespace {

TEST(PdfImage, PageImageEnumeratorWalksTheDrawnImages)
{
    // The first page draws one image twice with a filled rectangle between, so the walk has to
    // give two records and skip the path. The second page's contents are an array of numbers, not
    // streams, which leaves nothing to walk.
    MemoryDoc doc(BuildPdf(
        {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
         {2, "<< /Type /Pages /Kids [3 0 R 7 0 R] /Count 2 /MediaBox [0 0 100 100] >>"},
         {3, "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << /XObject << /Im0 5 0 R >> >> >>"},
         {4, Stream("", "q 20 0 0 30 5 10 cm /Im0 Do Q 0 0 1 1 re f q 10 0 0 10 50 50 cm /Im0 Do Q")},
         {5, Stream("/Subtype /Image /Width 2 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8", "ab")},
         {7, "<< /Type /Page /Parent 2 0 R /Contents 8 0 R >>"},
         {8, "[1 2 3]"}},
        "/Root 1 0 R"));
    ASSERT_TRUE(doc.opened);
    // The caller owns the enumerator, whether it comes from this function or from the page's
    // NewImageEnum as further down.
    std::unique_ptr<CDLPageImageEnum> images(NewPageImageEnum(doc.doc.GetPageAt(0)));
    ASSERT_NE(images, nullptr);
    EXPECT_EQ(images->QueryInterface(5), images.get());
    EXPECT_EQ(images->QueryInterface(0), images.get());
    EXPECT_EQ(images->QueryInterface(3), nullptr);
    // First has to succeed before GetCurrent has a record to give, and its false result is how an
    // empty page shows.
    ASSERT_TRUE(images->First());
    PdfImageRecord record;
    ASSERT_TRUE(images->GetCurrent(&record));
    ASSERT_NE(record.data, nullptr);
    EXPECT_EQ(static_cast<CSLImage*>(record.data)->GetWidth(), 2);
    EXPECT_EQ(record.hasMask, 0);
    // The page state's y runs up from the top edge: 100 below.
    EXPECT_DOUBLE_EQ(record.transform[0], 20);
    // The image is placed at page y 10, which is 10 - 100 = -90 from the top edge. With a height
    // of 30 the box runs from -90 to -60, and in x from 5 to 25.
    EXPECT_DOUBLE_EQ(record.transform[5], -90);
    EXPECT_DOUBLE_EQ(record.box[0], 5);
    EXPECT_DOUBLE_EQ(record.box[1], -90);
    EXPECT_DOUBLE_EQ(record.box[2], 25);
    EXPECT_DOUBLE_EQ(record.box[3], -60);
    ASSERT_TRUE(images->Next());
    ASSERT_TRUE(images->GetCurrent(&record));
    // The same image object comes again with the second placement; 50 is the x offset of the
    // second cm, which shows that records go by drawing and not by distinct image.
    EXPECT_DOUBLE_EQ(record.transform[4], 50);
    EXPECT_FALSE(images->Next());

    std::unique_ptr<CDLPageImageEnum> none(doc.doc.GetPageAt(1)->NewImageEnum());
    EXPECT_FALSE(none->First());
    // An arbitrary mark put in beforehand: it must survive the failed call, which shows that
    // GetCurrent leaves this field alone when there is no current image.
    record.hasMask = 7;
    EXPECT_FALSE(none->GetCurrent(&record));
    EXPECT_EQ(record.hasMask, 7);
}

}  // namespace
