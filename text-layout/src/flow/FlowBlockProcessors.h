/*
 * Adapts one flow engine to two block processor interfaces that differ only in measuring and in
 * the writing mode. Settings pass straight to the engine or to its inner processor. A layout call
 * creates the enumerator if there is none and lets the engine fill its records, which the caller
 * then reads through GetLayoutEnumerator. The same enumerator serves later calls, so a new block
 * replaces the records of the one before.
 */
#pragma once
// The HTML and stream block processors: their settings, enumerators and the
// shared flow engine (FlowLayout). The HTML processor is horizontal only and
// can measure its content; the stream processor can set vertical text.
#include <memory>

#include "flow/FlowLayout.h"

namespace ostral {

// The operations both processors share, over their flow engine.
template <class Interface, class Enumerator>
class TFlowBlockProcessor : public Interface {
public:
    TFlowBlockProcessor(FlowStyle style, const double rect[4], void* user, ContentItemCallback next)
        : flow_(style, rect, user, next) {}

    void SetUpFonts(IOPFontEngine* engine, int unit, int dpi) { flow_.Inner().SetUpFonts(engine, unit, dpi); }

    bool SetBlockRect(const double rect[4]) override {
        // A null rectangle is refused and the earlier block size stays in force.
        if (!rect)
            return false;
        flow_.SetBlockRect(rect);
        return true;
    }
    // Null until the first layout or measuring call has created the enumerator.
    Enumerator* GetLayoutEnumerator() override { return enumerator_.get(); }
    // Accepted for the interface's sake; the value is not stored and changes nothing.
    bool SetLineFeedMode(int) override { return true; }
    bool SetHyphenation(int mode) override { return flow_.Inner().SetHyphenation(mode); }
    bool SetPunctuationStyle(int style) override { return flow_.Inner().SetPunctuationStyle(style); }
    bool SetFlags(int bits) override { return flow_.Inner().SetFlags(bits); }
    bool SetBlankMode(int mode) override { return flow_.Inner().SetBlankMode(mode); }
    int LayoutPulled() override { return LayoutPulledEx(nullptr, 0); }
    int LayoutPulledEx(const uint8_t* indentFirst, int measureOnly) override {
        // A null indentFirst counts as true; only a pointer to zero turns the first indent off.
        return flow_.Layout(Records(), !indentFirst || *indentFirst != 0, measureOnly != 0);
    }

protected:
    CFlowRecords& Records() {
        if (!enumerator_)
            enumerator_ = std::make_unique<Enumerator>();
        return enumerator_->Records();
    }

    CFlowLayout flow_;
    std::unique_ptr<Enumerator> enumerator_;
};

class CHTMLBlockProcessor final : public TFlowBlockProcessor<IHTMLBlockProcessor, CHTMLBlockLayoutEnumerator> {
public:
    CHTMLBlockProcessor(const double rect[4], void* user, ContentItemCallback next)
        : TFlowBlockProcessor(FlowStyle::kHtml, rect, user, next) {}
    // Reports success but drops the mode, so the text stays horizontal.
    bool SetWritingMode(int) override { return true; }
    int MeasurePulled(const uint8_t* indentFirst, double* minWidth, double* maxWidth) override {
        // Measuring uses the same records as a layout, so read a block's records before measuring.
        return flow_.Measure(Records(), !indentFirst || *indentFirst != 0, minWidth, maxWidth);
    }
};

class CStreamBlockProcessor final
    : public TFlowBlockProcessor<IStreamBlockProcessor, CStreamBlockLayoutEnumerator> {
public:
    CStreamBlockProcessor(const double rect[4], void* user, ContentItemCallback next)
        : TFlowBlockProcessor(FlowStyle::kStream, rect, user, next) {}
    bool SetWritingMode(int mode) override {
        flow_.SetWritingMode(mode);
        return true;
    }
};

} // namespace ostral
