/*
 * Owns a FreeType library and the faces opened from it, and reads advances and glyph numbers from
 * an open face. The library is initialised first and its pointer handed to the face holder. Faces
 * must be closed before Done, because FT_Done_FreeType also destroys the library's remaining faces
 * and a later Close would release them twice.
 */
#include "core/FreeTypeHolders.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

FreeTypeLibraryHolder::~FreeTypeLibraryHolder()
{
    Done();
}

bool FreeTypeLibraryHolder::Init()
{
    if (m_library != nullptr)
        return true;
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return false;
    m_library = library;
    return true;
}

void FreeTypeLibraryHolder::Done()
{
    if (m_library != nullptr)
        FT_Done_FreeType(m_library);
    m_library = nullptr;
}

bool FreeTypeFace::OpenFile(const std::string& path)
{
    // The previous face is released first, so a failed open leaves the holder closed.
    Close();
    FT_Face face = nullptr;
    if (m_library == nullptr || FT_New_Face(m_library, path.c_str(), 0, &face) != 0)
        return false;
    m_face = face;
    return true;
}

bool FreeTypeFace::OpenMemory(const uint8_t* data, size_t size)
{
    Close();
    FT_Face face = nullptr;
    if (m_library == nullptr || data == nullptr ||
        FT_New_Memory_Face(m_library, data, static_cast<FT_Long>(size), 0, &face) != 0)
        return false;
    m_face = face;
    return true;
}

void FreeTypeFace::Close()
{
    if (m_face != nullptr)
        FT_Done_Face(m_face);
    m_face = nullptr;
}

double FreeTypeFace::GetAdvance(uint32_t glyph, double size) const
{
    // A face without scalable outlines can have 0 units per em, which must not reach the division.
    if (m_face == nullptr || m_face->units_per_EM == 0)
        return 0.0;
    FT_Fixed advance = 0;
    if (FT_Get_Advance(m_face, glyph, FT_LOAD_NO_SCALE, &advance) != 0)
        return 0.0;
    // Without scaling the advance is in font units: 1024 at 2048 units per em and size 12 gives 6.
    return static_cast<double>(advance) * size / m_face->units_per_EM;
}

uint32_t FreeTypeFace::MapUnicode(uint32_t code) const
{
    if (m_face == nullptr)
        return 0;
    for (FT_Int i = 0; i < m_face->num_charmaps; ++i) {
        FT_CharMap map = m_face->charmaps[i];
        // Setting a charmap looks its format up by the driver's name: only on a change.
        if (map->encoding != FT_ENCODING_UNICODE || (m_face->charmap != map && FT_Set_Charmap(m_face, map) != 0))
            continue;
        // Glyph 0 means the charmap lacks the code, so the next one is tried. The charmap selected
        // last stays selected in the face.
        FT_UInt glyph = FT_Get_Char_Index(m_face, code);
        if (glyph != 0)
            return glyph;
    }
    return 0;
}
