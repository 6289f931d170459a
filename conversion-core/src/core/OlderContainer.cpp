/*
 * Reads the cover, the book record and the version of ZID files through a shared library opened at
 * run time. Load has to succeed before a getter can return anything; it looks up three exports,
 * and each getter checks its own pointer, so an absent export disables just that getter. The cover
 * and the record share a two-call fetch, and the record's bytes then go through ParseZidBookInfo.
 * The folder set by SetOlderContainerFolder is shared by the whole process and read by Load.
 */
#include "core/OlderContainer.h"

#include <dlfcn.h>

#include <cstring>

#include "platform/Folders.h"

namespace {

constexpr char kLibraryName[] = "libRazuzAzav.so";

std::string& LibraryFolder()
{
    static std::string folder;
    return folder;
}

struct Slot {
    size_t offset;
    size_t end;
    std::string ZidBookInfo::*field;
};

constexpr size_t kPageCountOffset = 768;
constexpr size_t kLastSlotBytes = 256;

// The gap from 768 to 772 holds the page count, which ParseZidBookInfo copies separately.
const Slot kSlots[] = {
    {0, 256, &ZidBookInfo::title},
    {256, 512, &ZidBookInfo::author},
    {512, 768, &ZidBookInfo::publisher},
    {772, 1028, &ZidBookInfo::bookNumber},
    {1028, 1284, &ZidBookInfo::trimSize},
    {1284, 1284 + kLastSlotBytes, &ZidBookInfo::webAddress},
};

// Asks for the size with a null buffer, then fills a buffer of that size.
template <class Call>
bool FetchSized(Call call, int32_t limit, std::vector<uint8_t>& out)
{
    int32_t size = 0;
    call(nullptr, &size);
    // This size decides the allocation, so zero, negative and over-limit values are refused before
    // any memory is taken.
    if (size <= 0 || size > limit)
        return false;
    try {
        out.assign(static_cast<size_t>(size), 0);
    } catch (...) {
        return false;
    }
    int32_t filled = size;
    int32_t ok = call(out.data(), &filled);
    // The old contents of out are already replaced here, so its bytes count only when the result
    // is true.
    if (!ok)
        return false;
    // A shorter fill trims the buffer. A count of zero, below zero or above size leaves the
    // allocated length as it is.
    if (filled > 0 && filled < size)
        out.resize(static_cast<size_t>(filled));
    return true;
}

}  // namespace

void ParseZidBookInfo(const uint8_t* buffer, size_t size, ZidBookInfo& out)
{
    out = ZidBookInfo();
    if (buffer == nullptr)
        return;
    for (const Slot& slot : kSlots) {
        if (slot.offset >= size)
            continue;
        // With size 300 the title may use its full 256 bytes, the author at most 44, and the later
        // slots are skipped and stay empty.
        size_t end = slot.end < size ? slot.end : size;
        const char* text = reinterpret_cast<const char*>(buffer + slot.offset);
        out.*slot.field = std::string(text, strnlen(text, end - slot.offset));
    }
    if (kPageCountOffset + 4 <= size)
        std::memcpy(&out.pageCount, buffer + kPageCountOffset, 4);
}

OlderContainerLibrary::~OlderContainerLibrary()
{
    if (m_handle != nullptr)
        ::dlclose(m_handle);
}

bool OlderContainerLibrary::Load(const std::string& folder)
{
    // An object keeps the library it has: a second call with another folder returns true without
    // looking there.
    if (m_handle != nullptr)
        return true;
    std::string base = !folder.empty() ? folder : !LibraryFolder().empty() ? LibraryFolder() : platform::InstallFolder();
    if (base.empty())
        return false;
    std::string path = base + "/" + kLibraryName;
    m_handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (m_handle == nullptr)
        return false;
    m_cover = reinterpret_cast<ZidGetBytesFunction>(::dlsym(m_handle, "GetCoverData"));
    m_bookInfo = reinterpret_cast<ZidGetBytesFunction>(::dlsym(m_handle, "GetBookInfoData"));
    m_version = reinterpret_cast<ZidGetVersionFunction>(::dlsym(m_handle, "GetZIDVersion"));
    return true;
}

bool OlderContainerLibrary::GetCover(const char16_t* source, std::vector<uint8_t>& bytes) const
{
    if (m_cover == nullptr || source == nullptr)
        return false;
    auto call = [&](uint8_t* buffer, int32_t* size) { return m_cover(source, buffer, size); };
    return FetchSized(call, kMaxCoverBytes, bytes);
}

bool OlderContainerLibrary::GetBookInfo(const char16_t* source, ZidBookInfo& out) const
{
    if (m_bookInfo == nullptr || source == nullptr)
        return false;
    std::vector<uint8_t> record;
    auto call = [&](uint8_t* buffer, int32_t* size) { return m_bookInfo(source, buffer, size); };
    if (!FetchSized(call, kMaxInfoBytes, record))
        return false;
    ParseZidBookInfo(record.data(), record.size(), out);
    return true;
}

bool OlderContainerLibrary::GetVersion(const char16_t* path, uint8_t& major, uint8_t& minor) const
{
    if (m_version == nullptr || path == nullptr)
        return false;
    // Zeroed so that a call that writes nothing reads as no signature. The last unit is set to 0
    // again afterwards, whatever the library wrote.
    char16_t signature[kZidVersionTextUnits] = {};
    uint8_t high = 0;
    uint8_t low = 0;
    m_version(path, signature, &high, &low);
    signature[kZidVersionTextUnits - 1] = 0;
    if (signature[0] == 0)
        return false;
    major = high;
    minor = low;
    return true;
}

std::string SetOlderContainerFolder(const std::string& folder)
{
    std::string previous = LibraryFolder();
    LibraryFolder() = folder;
    return previous;
}

bool GetZidVersion(const char16_t* path, uint8_t& major, uint8_t& minor)
{
    // Lives for this one call: its destructor closes the library on return.
    OlderContainerLibrary library;
    return library.Load() && library.GetVersion(path, major, minor);
}
