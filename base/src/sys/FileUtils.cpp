/*
 * Offers separate helpers for deleting a folder tree, resolving paths, computing digests and
 * copying named buffers. Path resolution works on text alone and never looks at the disk. The
 * NamedBuffer functions belong together: Clone allocates an empty buffer, fills it through Assign,
 * and passes it to Free if that fails.
 */
#include "base/FileUtils.h"

#include "base/WideString.h"
#include "platform/CodePage.h"
#include "platform/FolderWalk.h"

#include <nettle/md5.h>

#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <vector>

bool DeleteDirectoryTree(const char16_t* path) {
    if (!path || !path[0])
        return false;
    // Text that is not valid UTF-16 is refused, so the recursive delete is not given an altered
    // name.
    std::optional<std::string> utf8 = platform::Utf16ToUtf8(path, platform::OnInvalid::Fail);
    if (!utf8)
        return false;
    std::error_code ec;
    return platform::RemoveTree(*utf8, ec);
}

// Matches just "." and ".."; a name such as "..a" is an ordinary entry.
bool IsDotEntry(const char16_t* name) {
    if (!name || name[0] != u'.')
        return false;
    return name[1] == 0 || (name[1] == u'.' && name[2] == 0);
}

namespace {

bool IsSeparator(char16_t c) { return c == u'/' || c == u'\\'; }

// Appends the non-empty components of text.
void Split(const char16_t* text, int32_t length, std::vector<std::u16string>& parts) {
    int32_t start = 0;
    // Running one step past the last unit flushes a final component that has no separator after
    // it. "a//b\c" gives a, b and c.
    for (int32_t i = 0; i <= length; ++i) {
        if (i == length || IsSeparator(text[i])) {
            if (i > start)
                parts.emplace_back(text + start, text + i);
            start = i + 1;
        }
    }
}

}  // namespace

// Rewrites `path` as a rooted path with "." and ".." resolved: base "/a/b" with "../c" gives
// "/a/c". All of `base` counts as a folder, and a path that starts with a separator ignores it.
// When ".." climbs above the root the result is false, but `path` is still set, with the surplus
// ".." dropped.
bool ResolveRelativePath(const CWideString& base, CWideString& path) {
    const char16_t* text = path.GetText();
    int32_t length = path.GetLength();
    std::vector<std::u16string> parts;
    if (base.GetLength() > 0 && (length == 0 || !IsSeparator(text[0])))
        Split(base.GetText(), base.GetLength(), parts);
    size_t firstOfPath = parts.size();
    Split(text, length, parts);
    bool namesFolder = length == 0 || IsSeparator(text[length - 1]) ||
                       (parts.size() > firstOfPath && (parts.back() == u"." || parts.back() == u".."));
    // The empty last component becomes a closing slash when the parts are joined, so "/a/b/.."
    // gives "/a/".
    if (namesFolder)
        parts.emplace_back();

    bool ok = true;
    std::vector<std::u16string> kept;
    for (std::u16string& part : parts) {
        if (part == u".")
            continue;
        if (part == u"..") {
            if (kept.empty())
                ok = false;
            else
                kept.pop_back();
            continue;
        }
        kept.push_back(std::move(part));
    }

    std::u16string result;
    for (const std::u16string& part : kept) {
        result += u'/';
        result += part;
    }
    if (result.empty())
        result.push_back(u'/');
    path = result.c_str();
    return ok;
}

// Nettle's MD5 needs no start: OpenSSL's first digest maps libcrypto, reads
// its configuration and starts its default provider (several milliseconds of
// processor time), which a book whose only digests are these never needs.
bool ComputeMd5(const uint8_t* data, uint8_t* digest, int32_t length) {
    // `digest` needs room for 16 bytes. A length of 0 is valid and gives the digest of empty
    // input, but `data` must still not be null.
    if (!data || !digest || length < 0)
        return false;
    md5_ctx context;
    md5_init(&context);
    md5_update(&context, static_cast<size_t>(length), data);
    md5_digest(&context, MD5_DIGEST_SIZE, digest);
    return true;
}

uint8_t XorChecksum(int32_t length, const uint8_t* data) {
    if (!data || length < 0)
        return 0;
    // Eight bytes a step, folded at the end: the byte order does not matter to an XOR.
    uint64_t wide = 0;
    int32_t i = 0;
    for (; i + 8 <= length; i += 8) {
        uint64_t word;
        // memcpy reads the word without requiring `data` to be aligned.
        std::memcpy(&word, data + i, sizeof word);
        wide ^= word;
    }
    // Each fold XORs the upper half onto the lower, until the low byte holds the XOR of all eight.
    // For 11 bytes, one word covers eight and the loop below takes the other three.
    wide ^= wide >> 32;
    wide ^= wide >> 16;
    wide ^= wide >> 8;
    auto sum = static_cast<uint8_t>(wide);
    for (; i < length; ++i)
        sum ^= data[i];
    return sum;
}

// Returns 0 on success, 5 for a null argument and 8 when memory runs out. The old contents are
// gone even after an 8, and the name is still copied. `destination->data` must be null or come
// from new[].
int32_t NamedBuffer_Assign(NamedBuffer* destination, const NamedBuffer* source) {
    if (!destination || !source)
        return 5;
    // Without this test, assigning a buffer to itself would free the data it is about to copy.
    if (destination == source)
        return 0;
    delete[] destination->data;
    destination->data = nullptr;
    destination->count = 0;
    destination->name[0] = 0;
    int32_t result = 0;
    if (source->data && source->count > 0) {
        destination->data = new (std::nothrow) uint8_t[source->count];
        if (destination->data) {
            std::memcpy(destination->data, source->data, source->count);
            destination->count = source->count;
        } else {
            result = 8;
        }
    }
    // The source's name need not be terminated within its 32 units.
    size_t n = 0;
    // Stopping at 31 keeps the last unit for the terminator.
    while (n < 31 && source->name[n])
        ++n;
    std::memcpy(destination->name, source->name, n * sizeof(char16_t));
    destination->name[n] = 0;
    return result;
}

NamedBuffer* NamedBuffer_Clone(const NamedBuffer* source) {
    if (!source)
        return nullptr;
    // The braces zero the fields, so the delete[] in Assign meets a null pointer.
    NamedBuffer* copy = new (std::nothrow) NamedBuffer{};
    if (!copy)
        return nullptr;
    if (NamedBuffer_Assign(copy, source) != 0) {
        NamedBuffer_Free(copy);
        return nullptr;
    }
    return copy;
}

// The buffer itself must come from new, as Clone's does; one on the stack must not be passed.
void NamedBuffer_Free(NamedBuffer* buffer) {
    if (!buffer)
        return;
    delete[] buffer->data;
    delete buffer;
}
