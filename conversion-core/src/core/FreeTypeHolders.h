#pragma once
// FreeType library and face holders of the engines. A face holder borrows
// its library, which must outlive it. One thread at a time per library.
#include <cstddef>
#include <cstdint>
#include <string>

struct FT_LibraryRec_;
struct FT_FaceRec_;

class FreeTypeLibraryHolder
{
public:
    FreeTypeLibraryHolder() = default;
    ~FreeTypeLibraryHolder();  // releases the library when still held
    FreeTypeLibraryHolder(const FreeTypeLibraryHolder&) = delete;
    FreeTypeLibraryHolder& operator=(const FreeTypeLibraryHolder&) = delete;

    bool Init();
    void Done();
    FT_LibraryRec_* Get() const { return m_library; }

private:
    FT_LibraryRec_* m_library = nullptr;
};

class FreeTypeFace
{
public:
    explicit FreeTypeFace(FT_LibraryRec_* library) : m_library(library) {}
    ~FreeTypeFace() { Close(); }
    FreeTypeFace(const FreeTypeFace&) = delete;
    FreeTypeFace& operator=(const FreeTypeFace&) = delete;

    // Face 0 of a font file (UTF-8 path) or of bytes that must outlive the face.
    bool OpenFile(const std::string& path);
    bool OpenMemory(const uint8_t* data, size_t size);
    void Close();
    bool IsOpen() const { return m_face != nullptr; }

    // Unscaled advance x size / units per em; 0 on error.
    double GetAdvance(uint32_t glyph, double size) const;
    // The first non-zero glyph of the code over the face's Unicode charmaps.
    uint32_t MapUnicode(uint32_t code) const;

private:
    FT_LibraryRec_* m_library;
    FT_FaceRec_* m_face = nullptr;
};
