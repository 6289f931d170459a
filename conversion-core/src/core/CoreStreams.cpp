/*
 * Turns a kind and an untyped record into a kernel stream, and builds the file readers on top of
 * that. The readers first refuse anything that is not a regular file, then create and open a file
 * stream, and check its size against the caller's limit before any buffer is allocated.
 * ReadWholeFile closes and frees its stream itself, whereas OpenSourceFile passes the open stream
 * to the caller.
 */
#include "core/CoreStreams.h"

#include "core/PageBytes.h"

#include <memory>
#include <new>

#include "base/FileHelpers.h"

namespace {

// Lets unique_ptr free a stream on each early return of the readers.
struct StreamDeleter {
    void operator()(IEosStream* stream) const { delete stream; }
};

}  // namespace

int32_t CreateCoreStream(IEosStream** out, int32_t kind, const void* record, int32_t openMode)
{
    if (out == nullptr)
        return EOS_E_INVALID_INPUT;
    IEosStream* stream = nullptr;
    int32_t code;
    switch (kind) {
    case EOS_KIND_FILE: {
        if (record == nullptr)
            return EOS_E_INVALID_INPUT;
        const auto* file = static_cast<const CoreFileStreamRecord*>(record);
        if (file->path == nullptr || file->path[0] == 0)
            return EOS_E_CREATE;
        EosFileStreamParams params{file->path, file->share};
        code = CreateEosStream(EOS_KIND_FILE, &params, 0, &stream);
        break;
    }
    case EOS_KIND_MEMORY: {
        if (record == nullptr)
            return EOS_E_INVALID_INPUT;
        const auto* memory = static_cast<const CoreMemoryStreamRecord*>(record);
        // A start offset equal to the size is accepted and gives a stream of length 0.
        if (memory->buffer == nullptr || memory->startOffset < 0 || memory->size < memory->startOffset)
            return EOS_E_CREATE;
        // With size 100 and startOffset 40 the stream begins at byte 40, and both length values
        // passed on are 60.
        int64_t length = memory->size - memory->startOffset;
        EosMemoryStreamParams params{static_cast<uint8_t*>(memory->buffer) + memory->startOffset, length, length};
        code = CreateEosStream(EOS_KIND_MEMORY, &params, 0, &stream);
        break;
    }
    case EOS_KIND_DYNAMIC_MEMORY:
        code = CreateEosStream(EOS_KIND_DYNAMIC_MEMORY, nullptr, 0, &stream);
        break;
    default:
        return EOS_E_INVALID_INPUT;
    }
    if (code != EOS_OK)
        return code;
    // With openMode 0 the stream is handed over unopened.
    if (openMode != 0) {
        code = stream->Open(openMode);
        if (code != EOS_OK) {
            // The caller has not received the pointer yet, so nobody else could free it.
            delete stream;
            return code;
        }
    }
    *out = stream;
    return EOS_OK;
}

namespace {

// Reads the whole regular file into `out` once `allocate(size)` made it that large.
template <typename Out, typename Allocate>
bool ReadWholeInto(const char16_t* path, Out& out, int64_t maxBytes, Allocate allocate)
{
    // A FIFO or device in place of the file is refused, never waited on.
    if (!IsRegularSource(path))
        return false;
    CoreFileStreamRecord record{path, 0};
    IEosStream* raw = nullptr;
    if (CreateCoreStream(&raw, EOS_KIND_FILE, &record, EOS_MODE_READ) != EOS_OK)
        return false;
    std::unique_ptr<IEosStream, StreamDeleter> stream(raw);
    int64_t size = stream->GetSize();
    // The size is checked before the cast, so a negative value never turns into a huge allocation.
    if (size < 0 || size > maxBytes || !allocate(static_cast<size_t>(size)))
        return false;
    int64_t read = 0;
    // An empty file skips the read and still succeeds. A short read counts as failure, and out may
    // then hold partly filled data.
    if (size > 0 && (stream->Read(out.data(), size, read) != EOS_OK || read != size))
        return false;
    stream->Close();
    return true;
}

}  // namespace

IEosStream* OpenSourceFile(const char16_t* path, int64_t& size, int64_t maxBytes)
{
    size = 0;
    if (!IsRegularSource(path))
        return nullptr;
    CoreFileStreamRecord record{path, 0};
    IEosStream* raw = nullptr;
    if (CreateCoreStream(&raw, EOS_KIND_FILE, &record, EOS_MODE_READ) != EOS_OK)
        return nullptr;
    std::unique_ptr<IEosStream, StreamDeleter> stream(raw);
    size = stream->GetSize();
    if (size < 0 || size > maxBytes) {
        // On failure the caller sees size 0, not the rejected value.
        size = 0;
        return nullptr;
    }
    // Ownership passes to the caller, who deletes the stream.
    return stream.release();
}

bool ReadWholeFile(const char16_t* path, std::vector<uint8_t>& out, int64_t maxBytes)
{
    return ReadWholeInto(path, out, maxBytes, [&out](size_t size) {
        // Turns a failed allocation into false, which ReadWholeInto reports like any other
        // failure.
        try {
            out.assign(size, 0);
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    });
}

bool ReadWholeFile(const char16_t* path, CPageBytes& out, int64_t maxBytes)
{
    return ReadWholeInto(path, out, maxBytes, [&out](size_t size) { return out.Allocate(size); });
}
