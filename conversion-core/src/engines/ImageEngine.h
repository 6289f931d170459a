#pragma once
// CImage2QUIREngine: one raster image file (.png, .bmp, .jpg, .jpeg) as one
// page. It also holds the rules by which any raster page becomes a book
// page, which the archive engine applies to every image of an archive:
// the page size comes from the pixel size and resolution, the image may be
// reduced to the options' target resolution, it is stored in the encoding
// the options choose for its bit depth (or, where the options say so, as
// the source file itself, byte for byte), and it fills the page.
//
// CHtml2QUIREngine: the engine of .html and .htm sources; it builds nothing.
//
// Engines live for one conversion (see CQUIREngine). Images are encoded in
// memory; the engines write no temporary files.
#include <cstdint>
#include <string>
#include <vector>

#include "core/QUIREngine.h"
#include "engines/RasterBitmap.h"
#include "qob/QOBTypes.h"

class CZulPageBuilder;
struct JpegHeader;

class CImage2QUIREngine : public CQUIREngine
{
public:
    // 0; 16386 (message 356) when the image cannot be loaded; 0 without a
    // page when FirstPage is above 1.
    int32_t Convert(ConvertContext* context) override;

    // Finds or makes page `pageNumber`, reduces the bitmap when allowed
    // (it may be replaced), places it and reports the page. 0, or the code
    // of a page or object that cannot be made.
    // `bytes`, when given, are the image file's content, held in memory
    // (the path then only names it).
    int32_t AddImagePage(const char16_t* path, BitmapPtr& bitmap, int32_t format, const QOBRect& rect,
                         int32_t pageNumber, const std::vector<uint8_t>* bytes = nullptr);
    // Stores the image in the page and places it over rect.
    int32_t PlaceImage(FIBITMAP* bitmap, CZulPageBuilder* page, const char16_t* path, int32_t format,
                       const QOBRect& rect, const std::vector<uint8_t>* bytes = nullptr);

    // A raster page made ready beside the page loop: loaded, reduced and
    // coded by PreparePage (on any thread: it reads only the options), then
    // placed in page order by AddPreparedPage, which makes the book that
    // AddImagePage makes of the same image.
    struct PreparedPage {
        bool loaded = false;      // false: the image could not be read (no page)
        bool outOfMemory = false;
        QOBRect rect{};
        int32_t width = 0, height = 0;
        std::vector<uint8_t> stored;  // the coded picture, when encoded
        int32_t storedFormat = 0;
        bool encoded = false;  // false: the source's own bytes are stored
        std::string key;       // the picture's bytes (PictureKeyOfBytes), when shared
    };
    // With `shareBytes`, the page's key names its stored bytes, so that a
    // picture met again is stored once.
    void PreparePage(const char16_t* path, int32_t format, const std::vector<uint8_t>* bytes, double unit,
                     PreparedPage& out, bool shareBytes = false) const noexcept;
    int32_t AddPreparedPage(const char16_t* path, PreparedPage& prepared, int32_t pageNumber,
                            const std::vector<uint8_t>* bytes = nullptr);

protected:
    // The source file is stored as it is: NoReCompressLossyImage with a
    // ".jpg" path, or UnchangeImage in subset A. Such images need only their
    // header loaded.
    bool KeepsSourceFile(const char16_t* path) const;
    // A kept JPEG made ready from its markers, without the image library:
    // false when its header is not a plain one (the library reads it then).
    bool PrepareKeptJpeg(const char16_t* path, const std::vector<uint8_t>* bytes, double unit,
                         PreparedPage& out) const;
    // A colour JPEG that the options code as PNG, unreduced, is decoded
    // straight into the PNG writer (platform/JpegToPng.h), never into a
    // bitmap: whether the picture of the header is one, with its page and
    // zlib level.
    bool StreamsJpegAsPng(const char16_t* path, const JpegHeader& header, double unit, QOBRect& rect,
                          int& level) const;
    // Such a JPEG made ready that way: false, with `out` as it was, for any
    // other picture and one libjpeg fails or warns on (the image library
    // decodes those as before).
    bool PrepareStreamedJpeg(const char16_t* path, const std::vector<uint8_t>* bytes, double unit,
                             PreparedPage& out) const;
    // Loads the image (its header only when it is kept as it is). A kept
    // JPEG must end with its end-of-image marker.
    BitmapPtr LoadPageImage(const char16_t* path, int32_t format, const std::vector<uint8_t>* bytes = nullptr) const;
    // The document's default page boxes.
    void SetDefaultPageBoxes(const QOBRect& rect);
    double Unit() const;

private:
    // The page of the number, made with the rect when it is new; null when it cannot be made (code).
    CZulPageBuilder* PageFor(int32_t pageNumber, const QOBRect& rect, int32_t& code);
    // Codes the bitmap as the options ask (nothing when the source is kept).
    void CodePicture(FIBITMAP* bitmap, const char16_t* path, int32_t format, PreparedPage& out) const;
    int32_t PlaceCoded(CZulPageBuilder* page, const char16_t* path, PreparedPage& coded,
                       const std::vector<uint8_t>* bytes);
};

class CHtml2QUIREngine : public CQUIREngine
{
public:
    int32_t Convert(ConvertContext*) override { return 0; }
};

// Message "Image file error." of the message table.
inline constexpr int32_t kMsgImageFileError = 356;
