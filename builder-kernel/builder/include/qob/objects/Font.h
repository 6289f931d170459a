#pragma once
// IQOBFont: a font resource (kind 17) that texts name by ID: its names,
// style, encoding, width table, descriptor and font program. The program is
// either a data item of its own (IQOBFontFile::SetFontData) or an entry of an
// embedded font cluster (IQOBFontFile::SetClusterFont). A book of subset A
// must embed every font.
//
// IQOBFontPackage: an embedded font cluster (kind 18): font programs and
// character maps stored together as one "!EFC" data item. It is written
// only when it holds at least one directory entry.
//
// Both are made and owned by the document's object factory; the font file
// holder is owned by its font. Setters store what they get; a save checks.
#include <cstdint>

#include "qob/QOBForward.h"
#include "qob/QOBObject.h"
#include "qob/QOBTypes.h"

class CWideString;

// Encodings of IQOBFont::SetEncoding.
enum QOBFontEncoding : int32_t {
    QOB_ENCODING_SYMBOL = 0,
    QOB_ENCODING_UCS2 = 1,  // the default, not written
    QOB_ENCODING_SHIFT_JIS = 2,
    QOB_ENCODING_PRC = 3,
    QOB_ENCODING_BIG5 = 4,
    QOB_ENCODING_OTHER = 5,  // not written
};

// Argument of IQOBFont::SetFontWidthsInfo. The texts are written as given;
// a null text keeps the one stored.
struct FontWidthsInfo {
    int32_t defaultWidth;           // 1000 by default
    int32_t defaultVMetrics[2];     // -880 and 1000 by default
    const char16_t* widths;
    const char16_t* verticalMetrics;
};

class IQOBFontFile
{
public:
    // Keeps a copy of the program (name: its file extension, e.g. "ttf") and
    // drops a cluster reference; the copy, or null when memory runs out.
    virtual const QOBNamedBuffer* SetFontData(const QOBNamedBuffer* data) = 0;
    // Refers to directory entry `index` (from 1) of the cluster and drops
    // the data; a null package changes nothing.
    virtual void SetClusterFont(IQOBFontPackage* package, int32_t index) = 0;
    virtual ~IQOBFontFile() = default;
};

// The weight marks of a font: readers take Weight -1 for bold (700) and -2
// for heavy (900), the mark bytes 255 and 254 read as signed; a weight of 1
// or more is a weight in hundreds (255 would read as 200, a light face).
constexpr int32_t kQobWeightBold = -1;
constexpr int32_t kQobWeightHeavy = -2;

class IQOBFont : public IQOBObject
{
public:
    virtual int32_t GetID() = 0;
    // Required; null empties it.
    virtual void SetFontName(const char16_t* name) = 0;
    virtual void SetFamilyName(const char16_t* name) = 0;
    virtual void SetItalic(int32_t italic) = 0;
    virtual void SetWeight(int32_t weight) = 0;
    // True by default; texts using the font copy it.
    virtual void SetUnicodeText(bool unicode) = 0;
    virtual void SetEncoding(int32_t encoding) = 0;
    // The font file holder, made empty on first call; null when it cannot be made.
    virtual IQOBFontFile* AddFontFile() = 0;
    // Names and style of the embedded program ("Base"); an empty name repeats the font name.
    virtual void SetEmbeddedFontName(const char16_t* name) = 0;
    virtual void SetEmbeddedFamilyName(const char16_t* name) = 0;
    virtual void SetEmbeddedItalic(int32_t italic) = 0;
    virtual void SetEmbeddedWeight(int32_t weight) = 0;
    // Null does nothing.
    virtual void SetFontWidthsInfo(const FontWidthsInfo* info) = 0;
    virtual void SetFontDescriptor(uint8_t fixedPitch, uint8_t serif, uint8_t italic) = 0;
    // Group "Fonts", element "Font".
    virtual void GetElementNames(CWideString& group, CWideString& element) = 0;
    virtual void SetDocumentKey(QOBDocumentKey key) = 0;
    virtual void SetID(int32_t id) = 0;
    virtual QOBDocumentKey GetDocumentKey() = 0;
    virtual int32_t GetReferenceCount() = 0;
};

// One entry of a character map.
struct FontMapEntry {
    int32_t key;
    int32_t value;
};

// Argument of IQOBFontPackage::AddMapTable.
struct FontMapTableRecord {
    int32_t count;
    uint8_t keyKind;     // 0 or 1
    uint8_t valueWidth;  // 2 or 4 bytes per value in the cluster
    const FontMapEntry* entries;
};

class IQOBFontPackage : public IQOBObject
{
public:
    virtual int32_t GetID() = 0;
    // Copies the program's bytes; *index receives the block's index (from 0). 0 or 8.
    virtual int32_t AddFontData(const QOBNamedBuffer* data, int32_t* index) = 0;
    // Copies the map; *index receives the table's index (from 0). 5 without
    // entries, 8 when memory runs out.
    virtual int32_t AddMapTable(const FontMapTableRecord* table, int32_t* index) = 0;
    // A directory entry for a font block and a map table; *count receives the
    // number of entries, which is the new entry's index (from 1) for
    // IQOBFontFile::SetClusterFont. 5 for an index out of range.
    virtual int32_t AddFont(int32_t fontIndex, int32_t tableIndex, int32_t* count) = 0;
    // Group "Fonts", element "EmbeddedFontCluster".
    virtual void GetElementNames(CWideString& group, CWideString& element) = 0;
    virtual void SetDocumentKey(QOBDocumentKey key) = 0;
    virtual void SetID(int32_t id) = 0;
    virtual QOBDocumentKey GetDocumentKey() = 0;
    virtual int32_t GetReferenceCount() = 0;
};
