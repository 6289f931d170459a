#pragma once
// The enumerators of the stream and HTML processors: FlowGlyph and FlowLine
// records refilled by every layout call. Lines follow the glyphs in order, so
// the line of a glyph is found by adding up the lines' glyph counts.
#include <vector>

#include "ostral/FlowBlockProcessor.h"

namespace ostral {

struct CFlowRecords {
    std::vector<FlowGlyph> glyphs;
    std::vector<FlowLine> lines;
    BlockTransform transform;
    int count = 0;
    size_t current = 0;
    bool firstStep = true;

    void Reset() {
        firstStep = true;
        current = 0;
    }
    void Clear() {
        glyphs.clear();
        lines.clear();
        count = 0;
        Reset();
    }
    bool NextGlyph();
    void GetGlyph(FlowGlyph* out) const;
    bool NextLine();
    void GetLine(FlowLine* out) const;
};

template <class Interface>
class TFlowEnumerator : public Interface {
public:
    void Reset() override { r_.Reset(); }
    void Clear() override { r_.Clear(); }
    BlockTransform* GetBlockSummary(BlockTransform* out) override {
        if (out)
            *out = r_.transform;
        return out;
    }
    int Count() override { return r_.count; }
    bool NextGlyph() override { return r_.NextGlyph(); }
    void GetGlyph(FlowGlyph* out) override { r_.GetGlyph(out); }
    int GetLineCount() override { return static_cast<int>(r_.lines.size()); }
    bool NextLine() override { return r_.NextLine(); }
    void GetLine(FlowLine* out) override { r_.GetLine(out); }

    CFlowRecords& Records() { return r_; }

protected:
    CFlowRecords r_;
};

class CStreamBlockLayoutEnumerator final : public TFlowEnumerator<IStreamBlockLayoutEnumerator> {};

class CHTMLBlockLayoutEnumerator final : public TFlowEnumerator<IHTMLBlockLayoutEnumerator> {
public:
    double GetLastLineBottom() override { return r_.lines.empty() ? 0.0 : r_.lines.back().bottom; }
    BlockTransform* GetOrientationTransform(BlockTransform* out, int orientation) override;

private:
    int blockAngle_ = 0;
};

} // namespace ostral
