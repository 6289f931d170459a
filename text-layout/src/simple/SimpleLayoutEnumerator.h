#pragma once
// The simple processor's enumerator: glyph and line records appended by every
// layout call until Clear.
#include <vector>

#include "ostral/BlockProcessor.h"

namespace ostral {

class CSimpleBlockLayoutEnumerator final : public ISimpleBlockLayoutEnumerator {
public:
    CSimpleBlockLayoutEnumerator() { Reset(); }

    void Reset() override;
    void Clear() override;
    BlockTransform* GetBlockSummary(BlockTransform* out) override;
    int Count() override { return charCount_; }
    bool NextGlyph() override;
    void GetGlyph(SimpleLayoutGlyph* out) override;
    bool NextLine() override;
    void GetLine(LayoutLine* out) override;

    // Writers (the processors).
    void SetTransform(const BlockTransform& t) { transform_ = t; }
    void AddGlyph(const SimpleLayoutGlyph& g) { glyphs_.push_back(g); }
    void AddLine(const LayoutLine& l) { lines_.push_back(l); }
    void AddCharacters(int n) { charCount_ += n; }
    int GlyphCount() const { return static_cast<int>(glyphs_.size()); }
    LayoutLine* LastLine() { return lines_.empty() ? nullptr : &lines_.back(); }
    const std::vector<SimpleLayoutGlyph>& Glyphs() const { return glyphs_; }
    const std::vector<LayoutLine>& Lines() const { return lines_; }

private:
    std::vector<SimpleLayoutGlyph> glyphs_;
    std::vector<LayoutLine> lines_;
    BlockTransform transform_;
    int charCount_ = 0;
    size_t current_ = 0;
    int currentChar_ = 0;
    bool beforeFirst_ = true;
};

} // namespace ostral
