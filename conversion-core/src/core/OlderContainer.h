#pragma once
// The older-container library (libRazuzAzav.so), loaded from the core's own
// folder when a ZID source needs it and unloaded afterwards: the cover and
// the book information of a ZID file, and its version, through the library's
// read-only exports (razuz/RazuzAzav.h), which never change the file. A
// missing library or export skips that piece silently.
//
// Sizes and texts that come back from the library are outside input: every
// buffer is bounded by what was allocated, every text by its slot and by
// the size the library returned.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "razuz/RazuzAzav.h"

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

    // The cover item's bytes (a picture file, whole); false without the
    // export or data.
    bool GetCover(const char16_t* source, std::vector<uint8_t>& bytes) const;
    // The book information; false without the export or data.
    bool GetBookInfo(const char16_t* source, ZidBookInfo& out) const;
    // The version of a ZID file; false without the export or when the file
    // is not a ZID file (the library reports no signature).
    bool GetVersion(const char16_t* path, uint8_t& major, uint8_t& minor) const;

    // Largest cover and record the core accepts.
    static constexpr int32_t kMaxCoverBytes = 64 << 20;
    static constexpr int32_t kMaxInfoBytes = 64 << 10;

private:
    void* m_handle = nullptr;
    ZidGetBytesFunction m_cover = nullptr;
    ZidGetBytesFunction m_bookInfo = nullptr;
    ZidGetVersionFunction m_version = nullptr;
};

// The folder the library is loaded from (UTF-8); empty: the core's own
// folder. Returns the previous one.
std::string SetOlderContainerFolder(const std::string& folder);

// The version of a ZID file through the library of the core's folder;
// false when the library is missing or the file is not a ZID file.
bool GetZidVersion(const char16_t* path, uint8_t& major, uint8_t& minor);
