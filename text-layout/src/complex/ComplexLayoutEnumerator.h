#pragma once
// The complex processor's enumerator: refilled by every layout call, one line
// record and then the line's glyph records per emitted line.
#include <vector>

#include "ostral/ComplexBlockProcessor.h"

namespace ostral {

class CComplexBlockLayoutEnumerator final : public IComplexBlockLayoutEnumerator {
public:
    CComplexBlockLayoutEnumerator() {
        Reset();
        currentChar_ = -1;
    }

    void Reset() override;
    void Clear() override;
    BlockTransform* GetBlockSummary(BlockTransform* out) override;
    int Count() override { return charCount_; }
    bool NextGlyph() override;
    void GetGlyph(ComplexLayoutGlyph* out) override;
    bool NextLine() override;
    void GetLine(LayoutLine* out) override;

    // Writers (the processor).
    void SetTransform(const BlockTransform& t) { transform_ = t; }
    void AddGlyph(const ComplexLayoutGlyph& g) { glyphs_.push_back(g); }
    void AddLine(const LayoutLine& l) { lines_.push_back(l); }
    void AddCharacters(int n) { charCount_ += n; }
    int GlyphCount() const { return static_cast<int>(glyphs_.size()); }
    const std::vector<ComplexLayoutGlyph>& Glyphs() const { return glyphs_; }
    const std::vector<LayoutLine>& Lines() const { return lines_; }

private:
    std::vector<ComplexLayoutGlyph> glyphs_;
    std::vector<LayoutLine> lines_;
    BlockTransform transform_;
    int charCount_ = 0;
    size_t current_ = 0;
    int currentChar_ = -1;
    bool beforeFirst_ = true;
};

} // namespace ostral
