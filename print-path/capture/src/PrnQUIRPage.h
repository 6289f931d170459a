#pragma once
// CPrnQUIRPage: the drawing of one printed page turned into one builder
// page. Records are placed at once (AddText, AddImage, Draw) or queued and
// replayed at EndPage (QueueText, QueueImages, QueuePaths).
#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "PrnQUIRDoc.h"
#include "QUIRText.h"

class IQOBDrawParam;
class IQOBGraphicRef;
class IQOBImage;
class IQOBLayer;
class IQOBLayerList;
class IQOBPage;
class IQOBPageBlock;
class IQOBPath;
class IQOBResource;

class CFlowPage;

class CPrnQUIRPage final : public CPrnPage {
public:
    CPrnQUIRPage(CPrnQUIRDoc* document, int32_t a, int32_t b, int32_t width, int32_t height);
    ~CPrnQUIRPage() override;

    void SetIndex(int32_t index) override { m_index = index; }
    int32_t StartPage() override;
    int32_t EndPage() override;
    void AddText(const TextRecord* run, FontRecord* font) override;
    void QueueText(const TextRecord* run) override;
    int32_t UseFont(FontRecord* font) override;
    void AddImage(const ImageRecord* image) override;
    void QueueImages(const ImageRecord* first) override;
    void Draw(const PathRecord* path) override;
    void QueuePaths(const PathRecord* first) override;
    void AddImageHeld(const ImageRecord* image, std::shared_ptr<const void> owner) override;

    int32_t Index() const { return m_index; }
    // The two values NewPage was given (kept, not used).
    int32_t ValueA() const { return m_a; }
    int32_t ValueB() const { return m_b; }
    bool IsEnded() const { return m_ended; }
    // No record at all reached the page (placed or queued).
    bool IsBlank() const { return !m_received; }
    IQOBPage* BuilderPage() const { return m_page; }
    IQOBResource* Resources() const { return m_resources; }
    const double* BodyBox() const { return m_bodyBox; }

    // Puts a reference into the body block when y lies within the body box,
    // else into the margin block; false when no block can be had.
    bool PlaceReference(IQOBGraphicRef* reference, double y);
    // The margin block of the page's content layer (made on first use).
    IQOBPageBlock* MarginBlock() { return Block(false); }
    // The Word areas of the page, null when the job has no reflow structure.
    CFlowPage* Flow() const { return m_flow.get(); }
    CPrnQUIRDoc* Document() const { return m_document; }
    IQOBLayer* ContentLayer() const { return m_content; }
    void SetBodyBox(const double box[4]) { std::copy_n(box, 4, m_bodyBox); }
    // A text object's reference into its Word area's block, else by its
    // baseline into the body or margin block; origin: the area's, for
    // objects drawn inside a table or formula frame.
    bool PlaceText(IQOBGraphicRef* reference, const TextRecord& run, const FontRecord& font, double origin[2]);
    // The path part: a draw parameter of the record and its placing.
    int32_t DrawPath(const PathRecord& record);
    // The image part: the image of the record's digest (made and coded on
    // its first use) placed by a reference; 0 or a code. With the owner of
    // the record's rows, a 24-bit JPEG is coded beside the page loop.
    int32_t PlaceImage(const ImageRecord& record, const std::shared_ptr<const void>& rowsOwner = {});
    int32_t BuildImageData(const ImageRecord& record, IQOBImage* image,
                           const std::shared_ptr<const void>& rowsOwner = {});
    int32_t EncodeImage(const ImageRecord& record, IQOBImage* image, const std::shared_ptr<const void>& rowsOwner = {});
    // A held 24-bit bitmap the template stores as JPEG at a plain quality:
    // sized now and queued to be coded by libjpeg alone beside the page
    // loop. False when the record is not one: it is coded in place.
    bool QueueHeldJpeg(const ImageRecord& record, IQOBImage* image, const std::shared_ptr<const void>& rowsOwner);
    // The watermark in a layer of its own made now: 0 or a code.
    int32_t DrawWatermark(printcap::CWatermark& watermark);

private:
    struct QueuedPath {
        PathRecord record;
        std::vector<PathSegment> shape;
        std::vector<PathSegment> clip;
    };
    struct QueuedImage {
        ImageRecord record;
        std::vector<uint8_t> header;
        std::vector<uint8_t> bits;
        std::vector<ClipRect> clips;
    };
    struct QueuedRecord {
        int32_t kind;  // 0 text, 1 image, 2 path
        std::unique_ptr<TextRecord> text;
        std::unique_ptr<QueuedPath> path;
        std::unique_ptr<QueuedImage> image;
    };
    // A chain longer than this is cut (one that loops ends here too).
    static constexpr size_t kMaxQueuedImages = size_t(1) << 20;
    int32_t MakeDrawParam(const PathRecord& record, IQOBDrawParam* param);
    int32_t PlacePath(const PathRecord& record, IQOBDrawParam* param);
    int32_t SetUpReference(const PathRecord& record, IQOBGraphicRef* reference, IQOBDrawParam* param);
    IQOBPath* NewPath(int32_t paintMode, int32_t winding);
    IQOBPageBlock* Block(bool body);
    void RegisterFont(FontRecord* font, double size);

    CPrnQUIRDoc* m_document;
    int32_t m_a, m_b;
    int32_t m_width, m_height;
    int32_t m_index = 0;
    bool m_ended = false;
    bool m_started = false;
    IQOBPage* m_page = nullptr;
    IQOBResource* m_resources = nullptr;
    IQOBLayerList* m_layers = nullptr;
    IQOBLayer* m_content = nullptr;
    IQOBPageBlock* m_bodyBlock = nullptr;
    IQOBPageBlock* m_marginBlock = nullptr;
    CUtil m_util;
    std::chrono::steady_clock::time_point m_start;
    int32_t m_addTextCalls = 0;
    std::unique_ptr<CQUIRText> m_text;
    std::vector<QueuedRecord> m_queue;
    double m_bodyBox[4] = {};
    bool m_received = false;
    // The next numbered page block of images kept as bitmaps.
    int32_t m_imageBlockNumber = 0;
    std::unique_ptr<CFlowPage> m_flow;
};
