#pragma once
// IQOBDataPackage: an image store the caller fills before a save and hands to
// images and composite graphic units, which fetch each item's bytes from it
// while the book is written and release them right after. The caller owns
// the store; the builder never destroys it.
//
// Items are numbered from 1 in the order they were added. The bytes a
// GetItemFormat hands out stay the store's and are valid until ReleaseItem
// for that item (or the store's destruction).
#include <cstdint>

#include "qob/QOBTypes.h"

// Item formats, and the names GetItemFormat gives them.
enum QOBDataFormat : int32_t {
    QOB_DATA_BMP = 0,   // "bmp", kept compressed
    QOB_DATA_JPG = 1,   // "jpg"
    QOB_DATA_PNG = 2,   // "png"
    QOB_DATA_TIF = 3,   // "tif"
    QOB_DATA_EFS = 4,   // "efs": embedded font data
    QOB_DATA_DAT = 5,   // "dat", kept compressed
};

class IQOBDataPackage
{
public:
    virtual ~IQOBDataPackage() = default;
    // Fills record's name with the format's name and its count and data with
    // the item's bytes. False for an index outside 1..count or an item that
    // cannot be read back.
    virtual bool GetItemFormat(int32_t index, QOBNamedBuffer* record) = 0;
    // Frees the item's loaded copy; out-of-range indexes are ignored.
    virtual void ReleaseItem(int32_t index) = 0;
};
