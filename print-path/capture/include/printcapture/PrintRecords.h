#pragma once
// The records the printer side fills and hands to the print-capture builder.
// They stay in one process: the field order is the printer side's, pointers
// are native, and the sizes below are checked so that both sides agree.
#include <cstddef>
#include <cstdint>

// Text fields hold at most this many UTF-16 units with their terminator.
inline constexpr size_t kPrintTextUnits = 260;

// One printed document, as the printer side starts it (copied whole by
// NewDocument; the rest of the bytes is the printer side's own).
struct JobRecord {
    uint8_t reserved0[520];
    char16_t outputPath[kPrintTextUnits];  // replaced in the document's copy
    uint8_t reserved1[260];
    char16_t coverPath[kPrintTextUnits];   // empty: no cover file
};
static_assert(sizeof(JobRecord) == 1820);
static_assert(offsetof(JobRecord, outputPath) == 520 && offsetof(JobRecord, coverPath) == 1300);

// The job's settings (the [PrintConfig] keys of QUIRPRINTER.ini), read by BeginJob.
struct JobSettings {
    char16_t srcFile[kPrintTextUnits];
    char16_t destFile[kPrintTextUnits];
    char16_t tplName[kPrintTextUnits];
    char16_t coverFile[kPrintTextUnits];
    char16_t hongtouFile[kPrintTextUnits];
    char16_t watermarkFile[kPrintTextUnits];
    char16_t securityFile[kPrintTextUnits];
    char16_t wordInfoFile[kPrintTextUnits];
    uint8_t reserved0[520];
    int32_t jobId;
    int32_t reserved1;
    double pptWidth;   // millimetres
    double pptHeight;  // millimetres
    const char16_t* title;
    const char16_t* author;
    const char16_t* subject;
    const char16_t* keywords;
};
static_assert(offsetof(JobSettings, tplName) == 1040 && offsetof(JobSettings, wordInfoFile) == 3640);
static_assert(offsetof(JobSettings, jobId) == 4680 && offsetof(JobSettings, pptWidth) == 4688);
static_assert(offsetof(JobSettings, pptHeight) == 4696 && offsetof(JobSettings, title) == 4704);
static_assert(sizeof(JobSettings) == 4704 + 4 * sizeof(void*));

// A code a font was drawn with: a character, or -1 and a glyph index.
struct FontCodeNode {
    int32_t character;
    int32_t glyph;
    FontCodeNode* next;
};

class IQOBFont;

// A font the printer side uses; the document keeps one copy per distinct font.
struct FontRecord {
    char16_t faceName[128];
    double size;          // of the last run drawn with it
    int32_t italic;
    int32_t bold;
    int32_t fontId;       // given by AddFont
    int32_t lastPage;     // index of the page that last used it
    IQOBFont* font;       // the builder font object
    FontCodeNode* codesHead;
    FontCodeNode* codesTail;
    uint8_t charset;      // 2: the symbol set
    uint8_t reserved[3];
    int32_t matchCount;
    int32_t vertical;
    int32_t embedAlways;
};
static_assert(offsetof(FontRecord, size) == 256 && offsetof(FontRecord, fontId) == 272);
static_assert(offsetof(FontRecord, font) == 280 && offsetof(FontRecord, codesHead) == 288);
static_assert(offsetof(FontRecord, charset) == 304 && sizeof(FontRecord) == 320);

// One run of printed text.
struct TextRecord {
    char16_t text[kPrintTextUnits];  // characters, or glyph indices when codeKind is 0
    int32_t fontId;
    int32_t styleA;
    int32_t styleB;
    int32_t reserved0;
    double size;            // points
    int32_t readDirection;  // degrees
    int32_t charDirection;  // degrees
    int32_t color;          // red bits 0-7, green 8-15, blue 16-23
    int32_t kept[4];
    int32_t reserved1;
    double matrix[6];       // a, b, c, d, e, f when matrixFlag is set
    int32_t matrixFlag;
    int32_t originFlag;     // origin valid when positive
    double originX;         // page units
    double originY;
    int32_t joinKey1;
    int32_t joinKey2;
    double charDistance;
    double kept2[2];
    int32_t codeKind;       // 0 glyph indices, else characters
    int32_t reserved2;
};
static_assert(sizeof(TextRecord) == 688);
static_assert(offsetof(TextRecord, fontId) == 520 && offsetof(TextRecord, size) == 536);
static_assert(offsetof(TextRecord, color) == 552 && offsetof(TextRecord, matrix) == 576);
static_assert(offsetof(TextRecord, matrixFlag) == 624 && offsetof(TextRecord, originX) == 632);
static_assert(offsetof(TextRecord, joinKey1) == 648 && offsetof(TextRecord, charDistance) == 656);
static_assert(offsetof(TextRecord, codeKind) == 680);

// Segment types of PathSegment::type.
enum PathSegmentType : int32_t {
    kSegmentMove = 0,
    kSegmentLine = 1,
    kSegmentCubic = 2,
    kSegmentQuadratic = 3,
    kSegmentQuadratic2 = 4,
    kSegmentRect = 5,
    kSegmentClose = 6,
    kSegmentEnd = 7,
    kSegmentEndEvenOdd = 8,
};

struct PathSegment {
    double p[6];  // page units
    int32_t type;
    PathSegment* next;
};
static_assert(offsetof(PathSegment, type) == 48 && offsetof(PathSegment, next) == 56);

// One printed vector shape.
struct PathRecord {
    double lineWidth;  // page units
    int32_t winding;   // 0: path rule 2
    uint8_t brush[3];
    uint8_t reserved0;
    uint8_t pen[3];
    uint8_t reserved1[5];
    double brushOpacity;
    double penOpacity;
    int32_t lineStyle40;  // draw parameter: line join
    int32_t lineStyle44;  // draw parameter: line cap
    int32_t paintMode;    // 2 stroke, 3 fill, 4 and above both
    int32_t reserved2;
    double dash1;         // -1: none
    double dash2;
    double dashOffset;
    uint8_t reserved3[16];
    PathSegment* shape;
    PathSegment* clip;    // null: no clip
    uint8_t reserved4[24];
    PathRecord* next;     // chains of QueuePaths
};
static_assert(offsetof(PathRecord, brush) == 12 && offsetof(PathRecord, pen) == 16);
static_assert(offsetof(PathRecord, brushOpacity) == 24 && offsetof(PathRecord, paintMode) == 48);
static_assert(offsetof(PathRecord, dash1) == 56 && offsetof(PathRecord, shape) == 96);

// One rectangle of an image's clip (page units); the chain ends at null.
struct ClipRect {
    double x0, y0, x1, y1;
    const ClipRect* next;
};

// Data kinds of ImageRecord::kind.
enum ImageDataKind : int32_t {
    kImageDataBitmap = 0,  // a bitmap information header and pixel bits
    kImageDataJpeg = 1,    // JPEG bytes
};

// One printed image.
struct ImageRecord {
    int32_t kind;             // ImageDataKind
    int32_t reserved0;
    double rect[4];           // x0, y0, x1, y1 (page units; either way round)
    uint8_t reserved1[16];
    const uint8_t* header;    // BITMAPINFOHEADER and its colour table (kind 0)
    int32_t headerLength;
    const uint8_t* bits;      // pixel rows (kind 0) or the JPEG bytes (kind 1)
    int32_t bitsLength;
    uint8_t reserved2[48];
    double opacity;           // 0 to 1
    uint8_t reserved3[52];
    const ClipRect* clip;     // null: no clip
    char16_t bitmapPath[kPrintTextUnits];  // a bitmap file of the image (empty: the bytes)
    int32_t keepAsBitmap;     // stored uncompressed, placed in a numbered page block
    uint8_t digest[16];       // MD5 of the image (the document's DigestBuffer)
    int32_t reserved4;
    int32_t flip;             // the bitmap's rows run bottom-up relative to the rectangle
    int32_t reserved5;
    const ImageRecord* next;  // chains of QueueImages
    int32_t reserved6;
};
static_assert(offsetof(ImageRecord, rect) == 8 && offsetof(ImageRecord, header) == 56);
