#pragma once
// Conversion of embedded font programs (Type 1, CFF, CID-keyed CFF,
// OpenType) into TrueType fonts that hold only the glyphs a document uses.
//
// FreeType reads the program from memory; each glyph is taken as its
// unhinted outline in font units, its cubic curves replaced by quadratic
// ones within 1/1000 em, and written with its advance by the TrueType
// subset writer. Nothing touches the file system. Safe to call from several
// threads at once (each call has its own FreeType library, or the face lent
// by its owner under the owner's lock).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "TrueTypeOutlines.h"

struct FT_FaceRec_;
struct FT_Outline_;

namespace ttf {

enum class FontProgramKind { Type1 = 1, TrueType = 2, Cff = 3, CidCff = 4, OpenType = 5 };

// A glyph a document uses: CID-keyed programs find it by cid, simple ones
// by glyph name, else by code in the program's own encoding. code also maps
// to the glyph in the result's character map.
struct ProgramGlyph {
    uint32_t cid = 0;
    std::string name;
    uint32_t code = 0;
};

// A TrueType font holding glyphs[i] as glyph id 3 + i (ids 0-2 .notdef/null/space as the subset writer
// makes them); false (and an empty out) when FreeType refuses the program or an outline is damaged.
// A glyph the program lacks becomes a copy of its .notdef glyph. Damaged
// outlines: a glyph of more than 65535 points after conversion, or points
// more than two ems beyond the union of the font's bounding box and its em
// square. With `emptied`, a glyph that does not load or is damaged does not
// fail the call: it is written as an empty glyph in its place (its advance
// kept when it loaded) and its index in glyphs is listed there.
//
// With `kept`, the first kept->glyphs.size() glyphs are taken from it, as an
// earlier call for the same program and the same first glyphs converted them
// (a document's later pages only add glyphs), and only the others are loaded;
// a call that succeeds without emptying a glyph leaves every glyph's outline there.
struct ConvertedOutlines {
    std::vector<OutlineGlyph> glyphs;
};
bool ConvertFontProgramToTrueType(const uint8_t* program, size_t size, FontProgramKind kind,
                                  const std::vector<ProgramGlyph>& glyphs, std::vector<uint8_t>* out,
                                  std::vector<size_t>* emptied = nullptr, ConvertedOutlines* kept = nullptr);

// A program already opened by FreeType: its face, which the conversion reads
// and whose charmap it selects, and each glyph's outline in font units as
// FreeType's unscaled, unhinted load gives it with its advance (false when
// the glyph does not load or has no outline). The caller holds whatever lock
// the face needs for the whole call.
class ProgramFaceSource {
public:
    virtual ~ProgramFaceSource() = default;
    virtual FT_FaceRec_* Face() const = 0;
    virtual bool UnscaledOutline(uint32_t glyph, FT_Outline_* view, long* advance) const = 0;
    // A face its owner uses on another thread meanwhile is used in turns:
    // the conversion calls Enter before it uses Face() or UnscaledOutline()
    // and Leave once it is through with what they gave, once for what it
    // reads of the face and once for each glyph, so that the owner waits
    // at most for one glyph. By default the caller holds whatever lock the
    // face needs for the whole call.
    virtual void Enter() const {}
    virtual void Leave() const {}
};
// ConvertFontProgramToTrueType on such a face: the same result as on the
// program's bytes.
bool ConvertFontFaceToTrueType(const ProgramFaceSource& source, FontProgramKind kind,
                               const std::vector<ProgramGlyph>& glyphs, std::vector<uint8_t>* out,
                               std::vector<size_t>* emptied = nullptr, ConvertedOutlines* kept = nullptr);

// The conversion's answer alone: true exactly when the calls above would
// convert and write these glyphs without `emptied`, with `kept` taken and
// left as they leave it; no font is written (a caller that writes the font
// later, from the kept outlines, spares the writing now).
bool ConvertFontProgramOutlines(const uint8_t* program, size_t size, FontProgramKind kind,
                                const std::vector<ProgramGlyph>& glyphs, ConvertedOutlines* kept);
bool ConvertFontFaceOutlines(const ProgramFaceSource& source, FontProgramKind kind,
                             const std::vector<ProgramGlyph>& glyphs, ConvertedOutlines* kept);

}  // namespace ttf
