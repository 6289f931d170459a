#pragma once
// The pull-and-lay-out engine of the stream and HTML processors: items are
// pulled through the caller's callback, runs of text (with line breaks,
// inline pictures and ruby, horizontal-in-vertical and combined-lines groups)
// are collected and laid out by an inner complex processor, pictures are
// placed here on lines of their own or as floats with text set beside them.
// The two processors differ in what they collect, in the spacing above text,
// in text beside a float and in vertical text (stream only).
#include <deque>
#include <memory>
#include <vector>

#include "complex/ComplexBlockProcessor.h"
#include "flow/FlowLayoutEnumerator.h"

namespace ostral {

enum class FlowStyle { kHtml, kStream };

class CFlowLayout {
public:
    CFlowLayout(FlowStyle style, const double rect[4], void* user, ContentItemCallback next);

    CComplexBlockProcessor& Inner() { return *inner_; }
    void SetBlockRect(const double rect[4]);
    void SetWritingMode(int mode) { writingMode_ = mode; }

    // One block: the records go to out (cleared first). Throws nothing.
    int Layout(CFlowRecords& out, bool indentFirst, bool measureOnly);
    // Without a width limit: the widest unbreakable stretch and widest line.
    int Measure(CFlowRecords& out, bool indentFirst, double* minWidth, double* maxWidth);

private:
    struct Area {
        double width = 0, height = 0;
    };
    struct TextRect {
        double left = 0, top = 0, right = 0, bottom = 0;
    };

    bool Stream() const { return style_ == FlowStyle::kStream; }
    bool Vertical() const { return Stream() && writingMode_ == 1; }
    int Run(bool indentFirst, bool measureOnly);
    bool Collects(double* largestSize);
    bool Pull(double* largestSize, size_t cap);
    int PlaceText(bool indentFirst, bool measureOnly);
    int TextBesideFloat(bool measureOnly);
    int StreamTextBesideFloat(bool measureOnly);
    int SetText(const TextRect& rect, bool indent, bool acceptOversize, bool firstBlock, bool overflow,
                bool measureOnly);
    int SetTextBelow(double top, bool indent, bool measureOnly);
    TextRect FullWidth(const BlockContentItem& first, double top) const;
    void UseMargins(const BlockContentItem& first, TextRect* rect) const;
    double TextStart(const BlockContentItem& first) const;
    double PictureStart(double over) const;
    int PlacePicture(bool measureOnly);
    void MeasurePicture();
    bool RemoveSet(int n);

    FlowStyle style_;
    double blockWidth_ = 0, blockHeight_ = 0;
    Area area_;
    int writingMode_ = 0;
    void* user_ = nullptr;
    ContentItemCallback next_ = nullptr;
    std::unique_ptr<CComplexBlockProcessor> inner_;
    CFlowRecords* out_ = nullptr;

    BlockContentItem buffer_;
    std::vector<BlockContentItem> pending_;
    std::deque<InlineRunList> continued_;  // combined-lines groups continued from a later glyph
    bool handled_ = false, pulled_ = false, lastAnswer_ = false;
    bool floatMode_ = false;
    int floatSide_ = 0;
    size_t floatLine_ = 0;
    double floatLeft_ = 0, floatTop_ = 0, floatRight_ = 0, floatBottom_ = 0;
    double textBottom_ = 0, textUnder_ = 0, boxBottom_ = 0, boxUnder_ = 0;
    int linesAdded_ = 0;
    int setCount_ = 0;
    size_t pendingCharacters_ = 0;

    bool measuring_ = false;
    double minWidth_ = 0, maxWidth_ = 0;
};

} // namespace ostral
