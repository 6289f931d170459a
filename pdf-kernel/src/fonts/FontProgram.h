#pragma once
// CPdfFontProgram: an embedded font program (FontFile, FontFile2, FontFile3)
// opened by FreeType from memory. The program owns its bytes, its FreeType
// library and its face, so programs of different documents never share
// FreeType state. A program is lent to the conversion engine (IHULFontFace):
// its calls take the program's lock, and a glyph's unscaled outline, loaded
// once, serves both its box here and the engine's subset.
//
// Matrices are six doubles [a b c d e f] that map a glyph point of size 1
// (one em, y up) to the device: (a·x + c·y + e, b·x + d·y + f), y down.
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "hul/PdfValue.h"
#include "hul/SharedFontFace.h"

struct FT_LibraryRec_;
struct FT_FaceRec_;
struct FT_Vector_;
class IZemRenderPath;
class CPdfGlyphRenderings;
class CPdfUnscaledOutlines;

enum class PdfProgramFormat { TrueType, Cff, Type1 };

// A font's program is read up to this many bytes (a longer one is cut there).
inline constexpr size_t kPdfFontProgramReadLimit = size_t(64) << 20;

// A glyph rasterised by FreeType: rows top-down, `pitch` bytes apart, with
// the top-left pixel at device pixel (left, top). Coverage rows hold a byte a
// pixel; one-bit rows a bit a pixel, the first pixel in the high bit.
struct PdfRasterGlyph {
    int32_t left = 0, top = 0;
    int32_t width = 0, height = 0, pitch = 0;
    std::vector<uint8_t> rows;
};

class CPdfFontProgram final : public IHULFontFace {
public:
    ~CPdfFontProgram() override;
    CPdfFontProgram(const CPdfFontProgram&) = delete;
    CPdfFontProgram& operator=(const CPdfFontProgram&) = delete;

    // The program in bytes, or null when FreeType refuses it.
    static std::unique_ptr<CPdfFontProgram> Open(std::vector<uint8_t> bytes);

    PdfProgramFormat Format() const { return m_format; }
    int32_t GlyphCount() const;
    bool HasGlyphNames() const;
    // The glyph of a name; 0 when the program has none.
    uint32_t GlyphOfName(const char* name) const;
    // The glyph's own name, empty when the program names none.
    std::string NameOfGlyph(uint32_t glyph) const;
    // The program's built-in single-byte encoding (Type 1 and CFF): the glyph
    // of a code, 0 when the encoding has none there.
    bool HasBuiltinEncoding() const { return m_builtin >= 0; }
    uint32_t BuiltinGlyph(uint8_t code) const;
    // The glyph of a code through the TrueType cmap (platform, encoding);
    // 0 when the program has no such cmap or the cmap no such code.
    bool HasCmap(int platform, int encoding) const { return CharmapIndex(platform, encoding) >= 0; }
    uint32_t CmapGlyph(int platform, int encoding, uint32_t code) const;

    // The glyph's outline at the matrix, unhinted, into the path: a figure a
    // contour, each closed; conic segments stay quadratic. False when the
    // glyph cannot be loaded or has no outline.
    bool Outline(uint32_t glyph, const double matrix[6], IZemRenderPath* path) const;
    // The glyph rendered at the matrix, unhinted, its origin placed to a
    // quarter pixel: 8-bit coverage, or one bit a pixel when mono. False for a
    // glyph FreeType cannot load, a matrix outside kMaxPixelsPerEm, or a
    // bitmap above kMaxRasterPixels.
    bool Render(uint32_t glyph, const double matrix[6], bool mono, PdfRasterGlyph* out) const;
    // The glyph's bounding box for size 1 (x0, y0, x1, y1, y up); false when
    // it has no outline.
    bool Box(uint32_t glyph, double box[4]) const;

    static constexpr double kMaxPixelsPerEm = 16384;
    static constexpr int64_t kMaxRasterPixels = int64_t(1) << 26;

    const std::vector<uint8_t>& Bytes() const { return m_bytes; }

    // IHULFontFace.
    std::unique_lock<std::mutex> Lock() const override { return std::unique_lock<std::mutex>(m_lock); }
    FT_FaceRec_* Face() const override { return m_face; }
    bool UnscaledOutline(uint32_t glyph, FT_Outline_* view, long* advance) const override;

    // Unscaled outlines are kept up to this many bytes in a process, all
    // programs together; past it they are loaded on every use.
    static constexpr size_t kMaxKeptOutlineBytes = size_t(32) << 20;

private:
    CPdfFontProgram() = default;
    int CharmapIndex(int platform, int encoding) const;
    // Loads the glyph's unhinted outline at kOutlineEm pixels an em.
    bool LoadOutline(uint32_t glyph) const;
    // The box at kOutlineEm pixels an em of a Type 1 or CFF glyph, from its
    // kept unscaled outline scaled as FreeType scales these programs' points.
    bool ScaledBoxOfUnscaled(uint32_t glyph, double box[4]) const;

    std::vector<uint8_t> m_bytes;
    FT_LibraryRec_* m_library = nullptr;
    FT_FaceRec_* m_face = nullptr;
    PdfProgramFormat m_format = PdfProgramFormat::TrueType;
    int m_builtin = -1;  // index of the built-in encoding's charmap
    mutable std::unique_ptr<std::array<uint32_t, 256>> m_builtinGlyphs;  // its glyph of each code
    // Boxes of the glyphs asked so far (an empty box: no outline); shows of
    // the same glyph load its outline once.
    mutable std::unordered_map<uint32_t, std::array<double, 4>> m_boxes;
    // Glyphs rendered so far, by glyph, size, transform and the quarter pixel
    // the origin falls on: a glyph shown again at such a place is copied, not
    // rendered again.
    mutable std::unique_ptr<CPdfGlyphRenderings> m_renderings;
    // Guards the face and the kept outlines and renderings.
    mutable std::mutex m_lock;
    mutable std::unique_ptr<CPdfUnscaledOutlines> m_outlines;
    // FreeType's 16.16 scales of font units at kOutlineEm pixels an em.
    mutable long m_boxScaleX = 0, m_boxScaleY = 0;
    // The points of the glyph whose box is being made, scaled (under the lock).
    mutable std::vector<FT_Vector_> m_boxPoints;
};

// The programs of a document's fonts by their stream, so that the fonts
// drawing from one stream (one program under several encodings) share one
// program, opened once. The store holds each stream it keeps (its object, so
// another object never takes its place) and at most `mostBytes` of program
// bytes; past them a font opens its own program. Not locked: its document's
// font loads run one at a time.
class CPdfFontProgramStore {
public:
    explicit CPdfFontProgramStore(size_t mostBytes = kMostBytes) : m_mostBytes(mostBytes) {}
    // The program kept for that stream (an indirect stream's handle), or null.
    std::shared_ptr<const CPdfFontProgram> Find(const CHULObjectHandle& stream) const;
    void Keep(const CHULObjectHandle& stream, std::shared_ptr<const CPdfFontProgram> program);
    void Clear();
    size_t Bytes() const { return m_bytes; }

    static constexpr size_t kMostBytes = size_t(256) << 20;

private:
    struct Kept {
        CHULObjectHandle stream;
        std::shared_ptr<const CPdfFontProgram> program;
    };
    size_t m_mostBytes;
    size_t m_bytes = 0;
    std::map<const CHULObjectBody*, Kept> m_kept;
};
