#pragma once
// IQOBImage: a raster image resource (kind 5). Its picture is one of: a
// file's bytes (JPEG, PNG, ... passed through as given), an item of the
// caller's image store, or a device-independent bitmap that the builder
// stores as a BMP file. Small bitmaps of 1 bit (black and white), 8 bits
// (grey ramp) or 24 bits per pixel are gathered into an image file cluster
// when the book is saved and the image then refers to its entry there.
// Written as an "Image" element of the group "Images".
//
// IQOBImagePackage: an image file cluster (kind 19), made by the save for
// the images of one resource container; written as "ImageFileCluster".
//
// Made and owned by the document's object factory. Setters store what they
// get; a save checks the values.
#include <cstdint>

#include "qob/QOBDataPackage.h"
#include "qob/objects/GraphicUnit.h"

// The 40-byte bitmap information header that IQOBImage::SetImageData takes
// (little-endian, as in a BMP file), followed by its palette of 4-byte
// entries (blue, green, red, 0).
struct QOBBitmapInfoHeader {
    uint32_t size;  // 40
    int32_t width;
    int32_t height;  // negative: rows from the top
    uint16_t planes;
    uint16_t bitCount;  // 1, 4, 8, 16, 24 or 32
    uint32_t compression;  // 0: uncompressed rows
    uint32_t sizeImage;
    int32_t xPelsPerMeter;
    int32_t yPelsPerMeter;
    uint32_t colorsUsed;  // palette entries; 0: 2 to the bit count for up to 8 bits
    uint32_t colorsImportant;
};
static_assert(sizeof(QOBBitmapInfoHeader) == 40);

class IQOBImage : public IQOBGraphicUnit
{
public:
    // Pixels; 0 for none. Checked when written: not negative.
    virtual void SetWidth(int32_t width) = 0;
    virtual void SetHeight(int32_t height) = 0;
    // 1 by default; positive.
    virtual void SetUnitWidth(double unitWidth) = 0;
    virtual void SetUnitHeight(double unitHeight) = 0;
    // A picture shown in place of the image (name: its file extension).
    // Returns the copy kept, or null when memory runs out.
    virtual const QOBNamedBuffer* SetSubstitution(const QOBNamedBuffer* picture) = 0;
    // Each form of SetImageData replaces the image data given before.
    // A bitmap: header (with its palette right after it) and pixel rows,
    // each row padded to 4 bytes. 0; 5 for a header that is not a plain
    // uncompressed bitmap (bit count 1, 4, 8, 16, 24, 32, at most 256
    // palette entries) or that describes more than 2 GiB; 8 when memory runs
    // out. The image has no data after a refusal.
    virtual int32_t SetImageData(const QOBBitmapInfoHeader* info, const uint8_t* bits) = 0;
    // Item `index` (from 1) of the caller's image store, fetched when written.
    virtual void SetImageData(IQOBDataPackage* store, int32_t index) = 0;
    // A picture file (name: its file extension). Returns the copy kept, or
    // null when memory runs out.
    virtual const QOBNamedBuffer* SetImageData(const QOBNamedBuffer* file) = 0;
    // Group "Images", element "Image".
    virtual void GetElementNames(CWideString& group, CWideString& element) = 0;
    virtual void SetDocumentKey(QOBDocumentKey key) = 0;
    virtual void SetID(int32_t id) = 0;
    virtual QOBDocumentKey GetDocumentKey() = 0;
    virtual int32_t GetReferenceCount() = 0;
};

class IQOBImagePackage : public IQOBObject
{
public:
    virtual int32_t GetID() = 0;
    // Group "Images", element "ImageFileCluster".
    virtual void GetElementNames(CWideString& group, CWideString& element) = 0;
    virtual void SetDocumentKey(QOBDocumentKey key) = 0;
    virtual void SetID(int32_t id) = 0;
    virtual QOBDocumentKey GetDocumentKey() = 0;
    virtual int32_t GetReferenceCount() = 0;
};
