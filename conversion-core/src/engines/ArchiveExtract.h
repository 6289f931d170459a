#pragma once
// Extraction of the images of a ZIP or RAR archive (libarchive) into memory
// and, past a memory bound, into a folder the caller made for it (mkdtemp:
// private, empty).
//
// Entries are never written under their own names: the n-th image is named
// "<folder>/<n><extension>" (the entry's own extension, so the image's
// format is still read from it); it keeps its bytes in memory while the
// images kept so far and it stay within the memory bound, else it is
// written to that file, made with O_EXCL and O_NOFOLLOW. The
// entry's name is kept for ordering. Refused, and so never written:
// names that are empty, absolute ("/x", "\x"), carry a drive letter
// ("C:x"), hold a ".." component (after '\' is read as '/'), or hold control
// characters; symbolic and hard links and every entry that is not a
// regular file. Entries that are not images (.png, .bmp, .jpg, .jpeg) are
// skipped unwritten.
//
// Against archive bombs the entry count and the bytes written are capped;
// the bytes are counted as they are decompressed, never taken from the
// archive's own size fields.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

enum class ArchiveKind { Rar, Zip };

struct ArchiveLimits {
    uint64_t maxEntries = 10000;
    uint64_t maxTotalBytes = uint64_t(1) << 30;
    uint64_t maxMemoryBytes = uint64_t(64) << 20;  // images kept in memory, together
};

struct ExtractedImage {
    std::u16string entryName;    // the name inside the archive, '\' read as '/'
    std::u16string path;         // the file written, or its name when in memory
    std::vector<uint8_t> bytes;  // the image when in memory
    bool inMemory = false;
};

// Whether an entry name may be extracted (see above).
bool IsSafeEntryName(const std::u16string& name);

// 0, with the images in archive order; 16385 for a missing archive or
// folder; 20737 when the archive is not of that kind or cannot be read,
// has no entries, breaks a limit, or a file cannot be written; 20738 for an
// enciphered entry. On failure `images` is emptied (written files stay in
// the folder for the caller to remove).
// `extracted`, when given, is told of each image once it is whole (its
// file written and closed), before the next entry is read.
int32_t ExtractArchiveImages(const std::u16string& archive, const std::u16string& folder, ArchiveKind kind,
                             const ArchiveLimits& limits, std::vector<ExtractedImage>& images,
                             const std::function<void(const ExtractedImage&)>& extracted = {});
