#pragma once
// IHULFontFace: the FreeType face of an embedded font program as the PDF
// kernel opened it for a document, lent to a caller that works on the same
// program (the conversion engine's font subsets), so that the program is
// opened once and each glyph loaded once for both.
#include <cstdint>
#include <mutex>

struct FT_FaceRec_;
struct FT_Outline_;

class IHULFontFace {
public:
    virtual ~IHULFontFace() = default;
    // The face is used by one thread at a time: hold this lock around every
    // use of Face() and UnscaledOutline(). The kernel takes it too.
    virtual std::unique_lock<std::mutex> Lock() const = 0;
    // The face; a caller may read it and select its charmap, nothing else
    // (no sizes, transforms or glyph loads of its own).
    virtual FT_FaceRec_* Face() const = 0;
    // The glyph's outline in font units, unscaled and unhinted, as FreeType's
    // load of it with FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING |
    // FT_LOAD_NO_BITMAP gives it, and its advance (font units): loaded once
    // and kept (its flags' precision hint is that of the face's size at the
    // load). `view` points into storage that holds until the next call.
    // False when the glyph does not load or has no outline format.
    virtual bool UnscaledOutline(uint32_t glyph, FT_Outline_* view, long* advance) const = 0;
};
