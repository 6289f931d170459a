#pragma once
// The older-container library (libRazuzAzav.so), loaded from the core's own
// folder when a ZID source needs it and unloaded afterwards: the cover and
// the book information of a ZID file, and its version. A missing library or
// export skips that piece silently.
//
// Sizes and texts that come back from the library are outside input: every
// buffer is bounded by what was allocated, every text by its slot and by
// the size the library returned.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The book information record: GBK texts at fixed offsets, an int page count.
struct ZidBookInfo {
    std::string title;       // offset 0
    std::string author;      // 256
    std::string publisher;   // 512
    int32_t pageCount = 0;   // 768
    std::string bookNumber;  // 772
    std::string trimSize;    // 1028
    std::string webAddress;  // 1284
};

// Reads the record from the first `size` bytes of buffer. Each text ends at
// its terminator, at the start of the next slot or at `size`; the page
// count counts only when its four bytes lie within `size`.
void ParseZidBookInfo(const uint8_t* buffer, size_t size, ZidBookInfo& out);

class OlderContainerLibrary
{
public:
    OlderContainerLibrary() = default;
    ~OlderContainerLibrary();
    OlderContainerLibrary(const OlderContainerLibrary&) = delete;
    OlderContainerLibrary& operator=(const OlderContainerLibrary&) = delete;

    // Loads libRazuzAzav.so from the folder (UTF-8; empty: the folder of
    // SetOlderContainerFolder, by default the core's own).
    bool Load(const std::string& folder = std::string());
    bool IsLoaded() const { return m_handle != nullptr; }

    // The cover as BMP bytes; false without the export or data.
    bool GetCover(const char16_t* source, std::vector<uint8_t>& bmp) const;
    // The book information; false without the export or data.
    bool GetBookInfo(const char16_t* source, ZidBookInfo& out) const;
    bool GetVersion(const char16_t* path, uint8_t& major, uint8_t& minor) const;

    // Largest cover and record the core accepts.
    static constexpr int32_t kMaxCoverBytes = 64 << 20;
    static constexpr int32_t kMaxInfoBytes = 64 << 10;

private:
    using CoverFunction = int32_t (*)(const char16_t* source, uint8_t* buffer, int32_t* size);
    using BookInfoFunction = int32_t (*)(const char16_t* source, const char16_t* source2, uint8_t* buffer,
                                         int32_t* size);
    using VersionFunction = int32_t (*)(const char16_t* path, uint8_t* buffer, int32_t* major, int32_t* minor);

    void* m_handle = nullptr;
    CoverFunction m_cover = nullptr;
    BookInfoFunction m_bookInfo = nullptr;
    VersionFunction m_version = nullptr;
};

// The folder the library is loaded from (UTF-8); empty: the core's own
// folder. Returns the previous one.
std::string SetOlderContainerFolder(const std::string& folder);

// The version of a ZID file through the library of the core's folder.
bool GetZidVersion(const char16_t* path, uint8_t& major, uint8_t& minor);
