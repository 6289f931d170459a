#pragma once
// The complex processor's enumerator: refilled by every layout call, one line
// record and then the line's glyph records per emitted line.
#include "frame/LayoutEnumeratorBase.h"
#include "ostral/ComplexBlockProcessor.h"

namespace ostral {

class CComplexBlockLayoutEnumerator final : public IComplexBlockLayoutEnumerator {
public:
    CComplexBlockLayoutEnumerator() { r_.currentChar = -1; }

    void Reset() override { r_.Reset(); }
    void Clear() override { r_.Clear(); }
    BlockTransform* GetBlockSummary(BlockTransform* out) override { return r_.Summary(out); }
    int Count() override { return r_.charCount; }
    bool NextGlyph() override { return r_.NextGlyph(); }
    void GetGlyph(ComplexLayoutGlyph* out) override;
    bool NextLine() override;
    void GetLine(LayoutLine* out) override;

    // Writers (the processor).
    void SetTransform(const BlockTransform& t) { r_.transform = t; }
    void AddGlyph(const ComplexLayoutGlyph& g) { r_.glyphs.push_back(g); }
    void AddLine(const LayoutLine& l) { r_.lines.push_back(l); }
    void AddCharacters(int n) { r_.charCount += n; }
    int GlyphCount() const { return static_cast<int>(r_.glyphs.size()); }
    const std::vector<ComplexLayoutGlyph>& Glyphs() const { return r_.glyphs; }
    const std::vector<LayoutLine>& Lines() const { return r_.lines; }

private:
    TLayoutRecords<ComplexLayoutGlyph> r_;
};

} // namespace ostral
