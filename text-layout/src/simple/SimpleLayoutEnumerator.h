/*
 * Joins a reading side, which walks the records through the public interface, to a writing side
 * that layout code appends to; both work on one shared record store.
 */
#pragma once
// The simple processor's enumerator: glyph and line records appended by every
// layout call until Clear.
#include "frame/LayoutEnumeratorBase.h"
#include "ostral/BlockProcessor.h"

namespace ostral {

class CSimpleBlockLayoutEnumerator final : public ISimpleBlockLayoutEnumerator {
public:
    void Reset() override { r_.Reset(); }
    void Clear() override { r_.Clear(); }
    BlockTransform* GetBlockSummary(BlockTransform* out) override { return r_.Summary(out); }
    int Count() override { return r_.charCount; }
    bool NextGlyph() override { return r_.NextGlyph(); }
    void GetGlyph(SimpleLayoutGlyph* out) override;
    bool NextLine() override;
    void GetLine(LayoutLine* out) override;

    // Writers (the processors).
    void SetTransform(const BlockTransform& t) { r_.transform = t; }
    void AddGlyph(const SimpleLayoutGlyph& g) { r_.glyphs.push_back(g); }
    void AddLine(const LayoutLine& l) { r_.lines.push_back(l); }
    // Characters are counted apart from glyphs because an inserted hyphen is a glyph with no
    // character in the text.
    void AddCharacters(int n) { r_.charCount += n; }
    int GlyphCount() const { return static_cast<int>(r_.glyphs.size()); }
    // The pointer leads into the vector, so a later AddLine can invalidate it; it is null when no
    // line exists.
    LayoutLine* LastLine() { return r_.lines.empty() ? nullptr : &r_.lines.back(); }
    const std::vector<SimpleLayoutGlyph>& Glyphs() const { return r_.glyphs; }
    const std::vector<LayoutLine>& Lines() const { return r_.lines; }

private:
    TLayoutRecords<SimpleLayoutGlyph> r_;
};

} // namespace ostral
