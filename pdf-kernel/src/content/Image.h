#pragma once
// CSLImage: the graphic object of an image XObject or inline image (kind 2).
// The creator gives it the image stream and its owner context, then parses
// it; parsing reads the image dictionary and its masks and converts the
// samples (CFPPImage) into a device-independent bitmap: a 40-byte header with
// its colour table and rows first row first, padded to 4 bytes, or the
// encoded bytes of a JPEG kept whole. Images in colour spaces that do not go
// straight into a bitmap keep one byte a sample and are converted when first
// drawn, at the drawn size when that is much smaller. The object owns every
// buffer it holds; the mask of a soft-masked image belongs to its soft-mask
// image. Reference counted like every graphic object.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "content/GraphicObject.h"
#include "hul/PdfDib.h"
#include "hul/PdfValue.h"
#include "render/HULFaxStencil.h"

struct CcittRowSpan;

class CPDFStream;
class CPdfColorSpace;
class CPdfImageColorMap;
class CPDFImageLineReader;
class CSLState;
class IHULRenderDevice;

// Mask kinds of an image.
enum CSLImageMaskKind : int32_t {
    IMAGE_MASK_NONE = 0,
    IMAGE_MASK_STENCIL = 1,
    IMAGE_MASK_SOFT = 2,
    IMAGE_MASK_COLOR_KEY = 3,
    IMAGE_MASK_EXPLICIT = 4,
};

// Encoded kinds an image may keep (the image data type's bits).
enum CSLImageEncodedKind : int32_t {
    IMAGE_ENCODED_CCITT = 1,
    IMAGE_ENCODED_DCT = 2,
    IMAGE_ENCODED_JPX = 4,
};

// The kernel-wide image data type: which encoded data pass through unchanged.
void PdfSetImageDataType(int32_t type);
int32_t PdfGetImageDataType();

// A bitmap: header with its colour table in one malloc block, rows in another.
struct CSLBitmap {
    PdfDibHeader* header = nullptr;
    uint8_t* bits = nullptr;
    void Free();
};

// The converted bitmap of an image and its drawing on a render device.
class CFPPImage {
public:
    CFPPImage() = default;
    virtual ~CFPPImage();
    CFPPImage(const CFPPImage&) = delete;
    CFPPImage& operator=(const CFPPImage&) = delete;

    // Converts pending samples for a target of width x height device pixels.
    void DoColorMap(int32_t width, int32_t height);
    // Draws with the draw matrix D (unit square to device).
    void Draw(IHULRenderDevice* device, void* context, const double matrix[6], const CSLState* state, bool drawFlag);
    // The part of the bitmap (header, bits) under the unit-square matrix that
    // lies inside the device clip, nearest-sampled into a device-aligned
    // bitmap of the same depth and palette (top row first); x, y its device
    // position. False when nothing is visible or memory runs out.
    bool TransformToDevice(IHULRenderDevice* device, void* context, const PdfDibHeader* header, const uint8_t* bits,
                           const double matrix[6], int32_t* x, int32_t* y, CSLBitmap* out) const;
    // Pixels decoded again from the stream for an image whose data are encoded.
    virtual bool DecodeToBitmap() { return false; }
    // Brings the mask bitmap up to date (a soft mask converted at full size,
    // a colour key's mask built from the samples once).
    virtual void PrepareMask() {}
    // Decodes pixels left for later (a stencil printed from its own coded
    // bytes needs none); false when they cannot be had.
    virtual bool LoadPendingPixels() { return true; }

    PdfDibHeader* m_pBmpInfo = nullptr;
    uint8_t* m_pData = nullptr;
    int32_t m_dataSize = 0;
    int32_t m_encodedKind = 0;
    bool m_keepEncoded = false;
    bool m_encodedData = false;
    PdfDibHeader* m_pMaskHeader = nullptr;
    uint8_t* m_pMaskBits = nullptr;
    bool m_maskShared = false;
    CSLBitmap m_flippedMask;
    CSLBitmap m_flippedImage;
    CSLBitmap m_decoded;
    bool m_stencil = false;
    int32_t m_maskKind = IMAGE_MASK_NONE;
    bool m_invert = false;
    uint8_t m_keyLow[4] = {};
    uint8_t m_keyHigh[4] = {};
    uint8_t m_fillColor[4] = {};
    // The caller's page-to-device matrix of the draw (tiling patterns use it).
    double m_deviceMatrix[6] = {1, 0, 0, 1, 0, 0};
    bool m_patternCell = false;
    bool m_glyph = false;
    bool m_hasSoftMask = false;
    uint8_t* m_pOriginalData = nullptr;
    int32_t m_sourceSize = 0;
    bool m_conversionPending = false;
    CPdfImageColorMap* m_colorMap = nullptr;
    PdfDibHeader* m_pSourceHeader = nullptr;
    int32_t m_components = 0;
    // Rows of the source that were read; the others are drawn white, or
    // zero in a soft mask.
    int32_t m_rowsRead = 0;
    bool m_softMaskRows = false;
};

// The rows a CCITTFax stream read straight from its coded bytes hands out, at
// most limit, counted from those bytes without making them; -1 for any other
// stream (or coded bytes that cannot be read). *span (may be null) gets
// whether the last row counted was damaged and the bytes the rows take.
int32_t PdfCountCodedFaxRows(CPDFStream* decoded, int32_t limit, CcittRowSpan* span = nullptr);

class CSLImage : public CSLGraphicObject, public CFPPImage {
public:
    CSLImage() = default;
    ~CSLImage() override;

    int32_t GetKind() override { return GRAPHIC_IMAGE; }
    void Draw(IHULRenderDevice* device, void* context, const double matrix[6], const double area[4], void* pass,
              CSLState* state, bool maskFlag, bool passFlag) override;
    bool Load(int32_t level) override { return Parse(level); }
    bool HasMask() override { return m_maskKind != IMAGE_MASK_NONE; }
    void GetBoundingBox(double box[4]) override;
    bool HitTest(const double point[2], const double matrix[6]) override;
    // The image-space box (0, 1, 1, 0) and its corners' box under a matrix.
    bool GetBox(const CSLState* state, double box[4]) override;
    void TransformBox(const double box[4], const double matrix[6], double out[4]) override;
    // The image walk's data: the image itself, and its mask's owner.
    void* DataObject() override { return this; }
    void* MaskData() override { return m_softMask != nullptr ? static_cast<void*>(m_softMask) : this; }

    // The stream value and the image's own reference (empty for soft masks).
    void SetStream(const CHULObjectHandle& stream, const CHULObjectHandle& reference);
    const CHULObjectHandle& GetStreamValue() const { return m_stream; }
    const CHULObjectHandle& GetReference() const { return m_reference; }
    // An inline image's identity: its dictionary's text and its data as
    // written (empty for other images); equal keys are equal images.
    void SetInlineKey(std::string key) { m_inlineKey = std::move(key); }
    const std::string& InlineKey() const { return m_inlineKey; }
    // Level 1 reads the size; any other level parses fully, once.
    bool Parse(int32_t level);
    bool DoImage(const CHULObjectHandle& stream, CPdfContentContext* owner);
    bool IsParsed() const { return m_parsed; }
    int32_t GetWidth() const { return m_size[0]; }
    int32_t GetHeight() const { return m_size[1]; }
    int32_t GetBitsPerPixel() const { return m_size[2]; }
    bool IsStencil() const { return m_stencil; }
    // Whether a stencil's data gave every row (a cut one draws the missing rows unpainted).
    bool HasAllStencilRows() const { return m_stencilRowsComplete; }
    int32_t GetMaskKind() const { return m_maskKind; }
    bool IsSoftMask() const { return m_isSoftMask; }
    CSLImage* GetSoftMask() const { return m_softMask; }
    void GetKeyColors(uint8_t low[4], uint8_t high[4]) const;
    void SetKeyColors(int32_t lowR, int32_t highR, int32_t lowG, int32_t highG, int32_t lowB, int32_t highB);
    bool IsLess(CSLImage* other);
    // Fill colour from the state's fill, stencil palette and pattern flags.
    void SetStencilPalette(const uint8_t color[4]);
    void UpdateBoundingBox();
    // The placement matrix (when given) and the bounding box it makes.
    const double* SetPlacement(const double* matrix);
    // (0, 1, 1, 0) as left, top, right, bottom.
    void GetImageSpaceBox(double box[4]) const;
    // The origin and the box's size mapped by the matrix, as whole pixels
    // (left = smaller x, top = larger y, right = larger x, bottom = smaller y).
    void GetDeviceRect(int32_t rect[4], const double matrix[6]) const;
    // Copies turned upside down for the page data export (first row last).
    bool FlipMask();
    bool FlipImage();
    bool DecodeToBitmap() override;
    void PrepareMask() override;
    bool LoadPendingPixels() override;
    // A stencil of fax data that decoded whole, handed as it is to a device
    // that passes it on (IHULFaxStencilTarget); false when the ordinary
    // drawing must run.
    bool DrawFaxStencil(IHULRenderDevice* device, void* context, const double matrix[6], const CSLState* state);

    // The decoded size of an image dictionary without parsing it (Width/W,
    // Height/H); false when either is missing.
    static bool ReadSize(const CHULObjectHandle& dict, int32_t* width, int32_t* height);

private:
    bool AddImageToFPP(const CHULObjectHandle& stream, CPDFStream* data, int32_t bits, int32_t width, int32_t height,
                       CPdfImageColorMap* map);
    bool ReadSamples(CPDFStream* data, int32_t bits, int32_t width, int32_t height);
    bool ReadMaskHeader(const CHULObjectHandle& mask, int32_t* width, int32_t* height, bool* invert);
    // A zeroed 1-bit bitmap with a two-entry palette (false when too large or
    // out of memory); the mask bitmap replaced by one (owned from then on).
    bool NewMaskBitmap(int32_t width, int32_t height, PdfDibHeader** header, uint8_t** bits) const;
    void AdoptMaskBitmap(PdfDibHeader* header, uint8_t* bits);
    bool BuildMaskBitmap(const CHULObjectHandle& stream, int32_t width, int32_t height, bool invert);
    // The 1-bit rows of a mask's data into bits (rows of the padded stride,
    // unreached stencil rows unpainted), or only counted when bits is null;
    // the rows read, -1 when the data cannot be read.
    int32_t ReadMaskRows(const CHULObjectHandle& stream, int32_t width, int32_t height, bool invert,
                         uint8_t* bits, CcittRowSpan* faxSpan = nullptr) const;
    // A fax stencil's header, palette and complete-rows flag from counting
    // its rows; its pixels wait for LoadPendingPixels.
    bool NoteFaxStencilRows(const CHULObjectHandle& stream, int32_t width, int32_t height, bool invert);
    // The colour-key mask from the raw samples: 1 bit, white where every
    // component lies in its key range (not painted).
    bool BuildColorKeyMask();
    bool BuildStencilBitmap(const CHULObjectHandle& stream, int32_t width, int32_t height, bool invert);
    // Whether the stencil's data is fax data under its only filter, and its parameters.
    void NoteFaxCoding(const CHULObjectHandle& dict, CILXRefTable* xref, int32_t width, int32_t height);
    void FillIndexedPalette(PdfDibHeader* header, const CPdfColorSpace* space);
    void FillGrayPalette(PdfDibHeader* header, int32_t bits);
    // The colour table of a palette image: its size, and filled.
    int32_t PaletteEntries() const;
    void FillPalette(PdfDibHeader* header);
    PdfDibHeader* MakeHeader(int32_t width, int32_t height, int32_t bits, int32_t entries) const;

    CHULObjectHandle m_stream;
    CHULObjectHandle m_reference;
    bool m_faxCoded = false;
    HULFaxStencil m_fax;
    // The coded bytes a fax stencil's rows take (what more the data holds is
    // not passed on), 0 when the data is not passed on as it is.
    size_t m_faxBytes = 0;
    // Whether a stencil's data gave every row.
    bool m_stencilRowsComplete = false;
    // Pixels not decoded yet (a fax stencil's), made once under the lock.
    std::atomic<bool> m_pixelsPending{false};
    std::mutex m_pixelsLock;
    int32_t m_size[3] = {};
    CPdfColorSpace* m_colorSpace = nullptr;
    bool m_parsed = false;
    CSLImage* m_softMask = nullptr;
    bool m_isSoftMask = false;
    double m_placement[6] = {1, 0, 0, -1, 0, 0};
    double m_drawMatrix[6] = {1, 0, 0, -1, 0, 0};
    double m_box[4] = {};
    int32_t m_keys[16] = {};
    int32_t m_keyCount = 0;
    int32_t m_bits = 0;
    std::string m_inlineKey;
};

// JPEG 2000 data: components and bits of its "ihdr" box (a bare codestream
// answers 3 and 8); false when the header cannot be read.
bool ProbeJPXHeader(CPDFStream* data, int32_t* components, int32_t* bits);

// The image of a stream value: a new parsed image with one reference for the
// caller, or null when the stream is not a usable image.
CSLImage* PdfCreateImage(const CHULObjectHandle& stream, const CHULObjectHandle& reference, CPdfContentContext* owner);
