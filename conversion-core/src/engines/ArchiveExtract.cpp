/*
 * Unpacks the images of an archive through libarchive, one entry after another.
 * ExtractArchiveImages checks its paths, opens a reader for one kind of archive, then loops over
 * the headers: entries are filtered by type, name and extension, and the data of those left is
 * decompressed block by block. An image starts in a byte vector and moves to a file once the
 * memory count shared by all images would pass its bound. A failed read or write or a broken limit
 * ends the loop and empties the result list.
 */
#include "engines/ArchiveExtract.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "core/Extensions.h"
#include "engines/ArchiveCalls.h"
#include "base/WideText.h"
#include "platform/CodePage.h"
#include "quircore/ResultCodes.h"

namespace {

constexpr size_t kCopyBlock = 64 * 1024;
// The archive file is read in pieces of this size: one read for a scanned page or two.
constexpr size_t kArchiveReadBlock = 1024 * 1024;

// archive_read_free also closes the archive, so the early returns after the open need no cleanup
// of their own.
struct ArchiveDeleter {
    void operator()(archive* reader) const { archive_calls::archive_read_free(reader); }
};

struct Descriptor {
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            close(fd);
    }
};

// A name that cannot be converted comes back empty, which IsSafeEntryName refuses, so its entry is
// skipped. The raw name is used only when libarchive gives no UTF-8 form, and is read in the ANSI
// code page.
std::u16string EntryName(archive_entry* entry)
{
    std::u16string name;
    if (const char* utf8 = archive_calls::archive_entry_pathname_utf8(entry))
        name = platform::Utf8ToUtf16(utf8).value_or(u"");
    else if (const char* raw = archive_calls::archive_entry_pathname(entry))
        name = platform::AnsiToUtf16(raw).value_or(u"");
    for (char16_t& c : name)
        if (c == u'\\')
            c = u'/';
    return name;
}

// write may take fewer bytes than asked, so data and size move on by what was taken until nothing
// is left.
bool WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        ssize_t written = write(fd, data, size);
        if (written < 0)
            return false;
        data += written;
        size -= size_t(written);
    }
    return true;
}

// lstat does not follow links, so a symbolic link to a folder is refused as the target.
bool IsFolder(const std::string& path)
{
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// stat follows links, so the archive itself may be reached through one.
bool IsRegularPath(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

bool IsSafeEntryName(const std::u16string& name)
{
    if (name.empty() || name.front() == u'/' || name.front() == u'\\')
        return false;
    if (name.size() >= 2 && name[1] == u':')
        return false;  // drive letter
    for (char16_t c : name)
        if (c < 0x20 || c == 0x7F || c == u':')
            return false;
    // Components are compared whole: "a/../b" splits into "a", ".." and "b" and is refused, while
    // "a..b" is one component and passes. After the last component start is size + 1, which ends
    // the loop.
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find_first_of(u"/\\", start);
        if (end == std::u16string::npos)
            end = name.size();
        if (name.compare(start, end - start, u"..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}

int32_t ExtractArchiveImages(const std::u16string& archivePath, const std::u16string& folder, ArchiveKind kind,
                             const ArchiveLimits& limits, std::vector<ExtractedImage>& images,
                             const std::function<void(const ExtractedImage&)>& extracted)
{
    images.clear();
    std::string source, target;
    if (archivePath.empty() || folder.empty() || !ToUtf8Path(archivePath.c_str(), source) ||
        !ToUtf8Path(folder.c_str(), target) || !IsRegularPath(source) || !IsFolder(target))
        return QUIR_E_ARGUMENT;

    std::unique_ptr<archive, ArchiveDeleter> reader(archive_calls::archive_read_new());
    if (!reader)
        return QUIR_E_ARCHIVE_UNREADABLE;
    // Only the formats registered here are tried, and they must be registered before the archive
    // is opened.
    if (kind == ArchiveKind::Rar) {
        archive_calls::archive_read_support_format_rar(reader.get());
        archive_calls::archive_read_support_format_rar5(reader.get());
    } else {
        archive_calls::archive_read_support_format_zip(reader.get());
    }
    // Names without a Unicode flag are GBK, as the archives of the suite's users are.
    archive_calls::archive_read_set_options(reader.get(), "hdrcharset=CP936");
    if (archive_calls::archive_read_open_filename(reader.get(), source.c_str(), kArchiveReadBlock) != ARCHIVE_OK)
        return QUIR_E_ARCHIVE_UNREADABLE;

    const char16_t prefix = kind == ArchiveKind::Rar ? u'r' : u'z';
    // Stays a failure until a first header is read, so an archive without entries fails. One that
    // holds entries but no images returns QUIR_OK with an empty list.
    int32_t result = QUIR_E_ARCHIVE_UNREADABLE;
    uint64_t entries = 0, total = 0, inMemory = 0;
    std::unique_ptr<char[]> block(new char[kCopyBlock]);
    for (;;) {
        archive_entry* entry = nullptr;
        int status = archive_calls::archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF)
            break;
        // ARCHIVE_WARN still leaves a usable entry; only worse codes end the run. Skipped entries
        // count too: with maxEntries 10000 the 10001st header fails.
        if (status < ARCHIVE_WARN || ++entries > limits.maxEntries) {
            result = QUIR_E_ARCHIVE_UNREADABLE;
            break;
        }
        result = QUIR_OK;
        // Tested before the filters, so even an enciphered entry that would be skipped ends the
        // run.
        if (archive_calls::archive_entry_is_encrypted(entry)) {
            result = QUIR_E_ARCHIVE_ENCIPHERED;
            break;
        }
        std::u16string name = EntryName(entry);
        if (archive_calls::archive_entry_filetype(entry) != AE_IFREG || archive_calls::archive_entry_hardlink(entry) ||
            archive_calls::archive_entry_symlink(entry) || !IsSafeEntryName(name))
            continue;
        // A '/' in the extension means the dot was in a folder name; it would also put a separator
        // into the path built below.
        std::u16string extension = ExtensionWithDot(name.c_str());
        if (extension.find(u'/') != std::u16string::npos || !IsImageExtension(extension.c_str()))
            continue;

        char number[16];
        // Counts kept images, not entries: the third image of a RAR archive, a .png, becomes
        // "r000003.png".
        std::snprintf(number, sizeof number, "%06zu", images.size() + 1);
        ExtractedImage image{name, folder + u"/" + prefix + FromUtf8(number) + extension, {}, true};
        // The bytes stay in memory while the memory bound allows; past it
        // they go on into the image's file.
        Descriptor file;
        // Room for the size the entry claims, as far as the memory bound goes.
        if (archive_calls::archive_entry_size_is_set(entry) && archive_calls::archive_entry_size(entry) > 0 &&
            inMemory < limits.maxMemoryBytes)
            image.bytes.reserve(size_t(std::min<uint64_t>(uint64_t(archive_calls::archive_entry_size(entry)),
                                                          limits.maxMemoryBytes - inMemory)));
        la_ssize_t count;
        while ((count = archive_calls::archive_read_data(reader.get(), block.get(), kCopyBlock)) > 0) {
            // Counts images in memory and in files alike; the data of skipped entries is never
            // read here and adds nothing.
            total += uint64_t(count);
            if (total > limits.maxTotalBytes) {
                count = -1;
                break;
            }
            // With a bound of 64 MiB and 60 MiB already kept, a 10 MiB image gathers 4 MiB here.
            // The next block would pass the bound, so the image moves to its file; inMemory stays
            // at 60 MiB, and a later small image can still be kept.
            if (image.inMemory && inMemory + image.bytes.size() + size_t(count) <= limits.maxMemoryBytes) {
                // Bytes of the vector's own type: one block move, not a loop of conversions.
                const auto* bytes = reinterpret_cast<const uint8_t*>(block.get());
                image.bytes.insert(image.bytes.end(), bytes, bytes + count);
                continue;
            }
            // Runs once per image: the bytes gathered so far go to the file first, so that the
            // current block follows them in order.
            if (image.inMemory) {
                std::string narrow;
                if (ToUtf8Path(image.path.c_str(), narrow))
                    file.fd = open(narrow.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
                if (file.fd < 0 || !WriteAll(file.fd, reinterpret_cast<const char*>(image.bytes.data()), image.bytes.size())) {
                    count = -1;
                    break;
                }
                image.inMemory = false;
                // Swapping with an empty vector frees the memory at once; clear would keep the
                // capacity.
                std::vector<uint8_t>().swap(image.bytes);
            }
            if (!WriteAll(file.fd, block.get(), size_t(count))) {
                count = -1;
                break;
            }
        }
        if (count < 0 || (file.fd >= 0 && close(file.fd) != 0)) {
            file.fd = -1;
            result = QUIR_E_ARCHIVE_UNREADABLE;
            break;
        }
        file.fd = -1;
        // An entry that claimed more than it held keeps no unused room.
        if (image.inMemory && image.bytes.capacity() > image.bytes.size())
            image.bytes.shrink_to_fit();
        if (image.inMemory)
            inMemory += image.bytes.size();
        images.push_back(std::move(image));
        // The reference is good only during the call, since the next push_back may move the
        // images.
        if (extracted)
            extracted(images.back());
    }
    // A late failure also drops images that extracted was already told of.
    if (result != QUIR_OK)
        images.clear();
    return result;
}
