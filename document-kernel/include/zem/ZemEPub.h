#pragma once
// IZemEPubHelper: the EPUB export of one opened document (XHTML of story
// parts, the CSS sheet, the objects a part uses), with IZemEPubSink, the
// caller's side that names classes, stores media and lists anchors. The
// helper writes no files itself.
#include <cstdint>

class IEosStream;
class IQuirPage;
class CZemFontEngine;
namespace ostral {
class IHTMLBlockProcessor;
struct BlockContentItem;
}  // namespace ostral

// Filled from a text piece for GetClassName.
struct ClassNameRequest {
    int32_t flags;
    int32_t pageId;
    int32_t fontReference;
    int32_t drawParamReference;
    double fontSize;
    float scale;
};

// Zeroed before use; data belongs to the producer and is freed after StoreMedia.
struct MediaRecord {
    char16_t extension[32];
    int32_t size;
    uint8_t* data;
};

struct AnchorRecord {
    const char16_t* name;
    int32_t offset;  // in characters within the paragraph
};

class IZemEPubSink {
public:
    // 1 same font reference, 2 same font size, 16 same scale and draw
    // parameters: which neighbouring text pieces share one span.
    virtual int32_t GetMergeFlags() = 0;
    virtual double GetImageScale() = 0;
    // The reference to write into src or dynsrc, or null.
    virtual char16_t* StoreMedia(int32_t firstId, int32_t secondId, int32_t pageId, MediaRecord* media) = 0;
    virtual char16_t* GetClassName(const ClassNameRequest* request) = 0;
    virtual void ReleaseString(char16_t* text) = 0;
    virtual void GetAnchors(int32_t paragraph, AnchorRecord** anchors, int32_t* count) = 0;
    virtual void ReleaseAnchors(AnchorRecord* anchors, int32_t count) = 0;
    virtual ~IZemEPubSink() = default;
};

enum EPubExportKind : int32_t {
    EPUB_EXPORT_NODE_XHTML = 1,
    EPUB_EXPORT_RANGE_XHTML = 2,
    EPUB_EXPORT_NODE_IDS = 3,
    EPUB_EXPORT_RANGE_IDS = 4,
    EPUB_EXPORT_CSS = 5,
};

struct EPubExportRequest {
    int32_t kind;
    int32_t story;  // 0 or 1
    IZemEPubSink* sink;
    int32_t nodeId;
    int32_t firstParagraph;
    int32_t endParagraph;  // exclusive; -1 the story's paragraph count
};

// Made by Export, freed by FreeResult.
struct EPubExportResult {
    char16_t* text;
    int32_t* ids;
    int32_t count;
};

// Hands the HTML block processor its next content item.
using HtmlPullCallback = bool (*)(void* userData, ostral::BlockContentItem* item);

class IZemEPubHelper {
public:
    virtual ostral::IHTMLBlockProcessor* CreateHTMLProcessor(void* userData, HtmlPullCallback pull) = 0;
    virtual void DestroyHTMLProcessor(ostral::IHTMLBlockProcessor* processor) = 0;
    virtual CZemFontEngine* GetFontEngine() = 0;
    virtual void ReleasePage(IQuirPage* page) = 0;
    virtual int32_t Export(const EPubExportRequest* request, EPubExportResult** result) = 0;
    virtual void FreeResult(EPubExportResult* result) = 0;
    // The first face with a font file, else the character set's default.
    virtual const char16_t* ChooseFace(const char16_t* const* faceNames, int32_t count, int32_t charset) = 0;
    virtual int32_t GetImageSize(IEosStream* image, int32_t* width, int32_t* height) = 0;
    virtual ~IZemEPubHelper() = default;
};
