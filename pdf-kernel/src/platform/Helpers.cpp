// Shared helpers of the kernel.
#include "hul/PdfHelpers.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <new>
#include <stdexcept>
#include <thread>

#include "base/GeoMatrix.h"
#include "filters/FilterLibrary.h"
#include "platform/CodePage.h"

namespace {

// Gives the kernel its text conversion, number formatting, events, locks, threads, allocation
// counters, checksums and file access over the standard library and POSIX. Objects made by a
// create or open call belong to the caller, who ends them with the matching destroy, join or close
// call. The pools form one linked list whose head is guarded by g_poolLock. Failures are mostly
// reported as null, false or a code, but the pool allocator throws.
std::mutex g_poolLock;
PdfPool* g_pools = nullptr;

}  // namespace

// Mode 1 produces UTF-8 and any other mode the ANSI code page. Null input, failed conversion, an
// empty result and lack of memory all return null, so callers can't tell them apart. The caller
// frees the result with delete[].
char* WideToMultiByteNew(int mode, const char16_t* wide)
{
    if (wide == nullptr)
        return nullptr;
    auto text = mode == 1 ? platform::Utf16ToUtf8(wide) : platform::Utf16ToAnsi(wide);
    if (!text || text->empty())
        return nullptr;
    char* out = new (std::nothrow) char[text->size() + 1];
    if (out)
        std::memcpy(out, text->c_str(), text->size() + 1);
    return out;
}

char16_t* MultiByteToWideNew(int mode, const char* text)
{
    if (text == nullptr)
        return nullptr;
    auto wide = mode == 1 ? platform::Utf8ToUtf16(text) : platform::AnsiToUtf16(text);
    if (!wide || wide->empty())
        return nullptr;
    auto* out = new (std::nothrow) char16_t[wide->size() + 1];
    if (out)
        std::copy_n(wide->c_str(), wide->size() + 1, out);
    return out;
}

// Cuts silently: a shortened copy still returns 0, and a null source yields an empty string. With
// size 4 and a large maxLength, "abcdef" becomes "abc". The source must be terminated even when
// maxLength is small, because strlen reads it to the end.
int CopyTextBounded(const char* source, char* destination, size_t size, size_t maxLength)
{
    if (destination == nullptr || size == 0)
        return -1;
    const size_t length = source ? std::min({std::strlen(source), maxLength, size - 1}) : 0;
    if (length)
        std::memcpy(destination, source, length);
    destination[length] = '\0';
    return 0;
}

void FormatReal(char* buffer, size_t size, int decimals, double value)
{
    if (buffer == nullptr || size == 0)
        return;
    // The buffer holds an empty string from here on, which is what the caller sees if the value is
    // out of range or the text doesn't fit.
    buffer[0] = '\0';
    decimals = std::clamp(decimals, 0, 6);
    const bool negative = value < 0;
    // Rounds the magnitude half up, as an integer count of the smallest decimal unit: 3.14 with 3
    // decimals becomes 3140.
    const double scaled = std::fabs(value) * std::pow(10.0, decimals) + 0.5;
    // Written as a negated comparison so that NaN is refused too; from 2^64 upward the cast to
    // uint64_t would be undefined.
    if (!(scaled < 18446744073709551616.0))
        return;
    uint64_t units = static_cast<uint64_t>(scaled);
    uint64_t whole = units;
    for (int i = 0; i < decimals; ++i)
        whole /= 10;
    uint64_t fraction = units;
    int kept = decimals;
    uint64_t power = 1;
    for (int i = 0; i < decimals; ++i)
        power *= 10;
    fraction = units % power;
    // Drops trailing zeros: 140 with three digits becomes 14 with two, giving "3.14". The zero
    // padding to the kept width below preserves leading zeros, so 1.05 doesn't turn into 1.5.
    while (kept > 0 && fraction % 10 == 0) {
        fraction /= 10;
        --kept;
    }
    char text[64];
    int n;
    if (kept > 0)
        n = std::snprintf(text, sizeof(text), "%s%llu.%0*llu", negative && units ? "-" : "",
                          static_cast<unsigned long long>(whole), kept, static_cast<unsigned long long>(fraction));
    else
        n = std::snprintf(text, sizeof(text), "%s%llu", negative && units ? "-" : "",
                          static_cast<unsigned long long>(whole));
    if (n < 0 || static_cast<size_t>(n) + 1 > size)
        return;
    std::memcpy(buffer, text, n + 1);
}

void FormatHexBytes(const uint8_t* bytes, int32_t length, CWideString* out)
{
    if (out == nullptr)
        return;
    // Emptied before the input check, so null or empty input leaves no old text behind.
    out->Empty();
    if (bytes == nullptr || length <= 0)
        return;
    for (int32_t i = 0; i < length; ++i) {
        CWideString pair;
        pair.Format(u"%02X", bytes[i]);
        out->AppendString(pair);
    }
}

void FormatWideInt(int value, CWideString* out)
{
    if (out)
        out->Format(u"%d", value);
}

// The flag is read and changed only under the lock. It remembers a signal that arrives before
// anyone waits, which a bare condition variable would lose.
struct PdfEvent {
    std::mutex lock;
    std::condition_variable changed;
    bool signalled;
    bool manualReset;
};

PdfEvent* CreateEventObject(bool initiallySignalled, bool manualReset)
{
    return new (std::nothrow) PdfEvent{{}, {}, initiallySignalled, manualReset};
}

// Returns 1 when signalled, 2 on timeout and 3 for a null event. No millisecond value is treated
// as endless.
int WaitEventObject(PdfEvent* event, uint32_t milliseconds)
{
    if (event == nullptr)
        return 3;
    std::unique_lock lock(event->lock);
    if (!event->changed.wait_for(lock, std::chrono::milliseconds(milliseconds), [event] { return event->signalled; }))
        return 2;
    // An automatic event is consumed while the lock is still held, so one signal releases one
    // waiter. The others woken by notify_all find the flag cleared and go on waiting for their
    // remaining time.
    if (!event->manualReset)
        event->signalled = false;
    return 1;
}

bool SetEventObject(PdfEvent* event)
{
    if (event == nullptr)
        return false;
    {
        std::lock_guard lock(event->lock);
        event->signalled = true;
    }
    event->changed.notify_all();
    return true;
}

void DestroyEventObject(PdfEvent* event)
{
    delete event;
}

PdfCriticalSection* CreateCriticalSectionObject()
{
    return new (std::nothrow) PdfCriticalSection();
}

void LockCriticalSection(PdfCriticalSection* section)
{
    if (section)
        section->lock();
}

void UnlockCriticalSection(PdfCriticalSection* section)
{
    if (section)
        section->unlock();
}

void DestroyCriticalSectionObject(PdfCriticalSection* section)
{
    delete section;
}

// Shared by the creator and the running thread, which stores its exit code here; it must therefore
// live until JoinThread.
struct PdfThread {
    std::thread thread;
    uint32_t exitCode = 0;
};

PdfThread* CreateThreadObject(uint32_t* threadId, uint32_t, PdfThreadEntry entry, void* parameter)
{
    if (entry == nullptr)
        return nullptr;
    auto* made = new (std::nothrow) PdfThread();
    if (made == nullptr)
        return nullptr;
    made->thread = std::thread([made, entry, parameter] { made->exitCode = entry(parameter); });
    // A hash of the library's thread id, not a system thread number. It is written after the
    // start, so the entry function may run before the caller's variable is set.
    if (threadId)
        *threadId = static_cast<uint32_t>(std::hash<std::thread::id>()(made->thread.get_id()));
    return made;
}

uint32_t JoinThread(PdfThread* thread)
{
    if (thread == nullptr)
        return 0;
    // The join must come first: it makes the exit code visible to this thread, and destroying a
    // std::thread that is still joinable ends the process. The handle is gone afterwards, so join
    // only once.
    if (thread->thread.joinable())
        thread->thread.join();
    const uint32_t code = thread->exitCode;
    delete thread;
    return code;
}

PdfPool* PdfPoolInit(int32_t, PdfPool* pool, size_t elementSize, const char* name)
{
    pool->allocations = 0;
    pool->frees = 0;
    pool->peak = 0;
    pool->elementSize = elementSize;
    pool->name = name;
    std::lock_guard lock(g_poolLock);
    // The caller's object itself is linked in, so it must stay alive while the list is used.
    // Initialising the pool at the head again would make it point to itself and a walk would never
    // end.
    pool->next = g_pools;
    g_pools = pool;
    return pool;
}

void* PdfPoolAlloc(size_t size, PdfPool* pool)
{
    // A pool serves a single element size, and any other request throws before anything is
    // counted.
    if (size != pool->elementSize)
        throw std::invalid_argument("invalid size");
    void* memory = std::malloc(size);
    if (memory == nullptr)
        throw std::bad_alloc();
    ++pool->allocations;
    // Live elements are allocations minus frees: after 6 allocations and 2 frees the peak is at
    // least 4.
    pool->peak = std::max(pool->peak, pool->allocations - pool->frees);
    return memory;
}

void PdfPoolFree(void* memory, PdfPool* pool)
{
    if (memory == nullptr)
        return;
    std::free(memory);
    ++pool->frees;
}

PdfPool* PdfPoolList()
{
    std::lock_guard lock(g_poolLock);
    return g_pools;
}

uint32_t ByteSwap32(uint32_t value)
{
    return (value >> 24) | ((value >> 8) & 0xFF00) | ((value << 8) & 0xFF0000) | (value << 24);
}

// Adds little-endian 32-bit words modulo 2^32, padding the last one with zeros. Bytes 1 2 3 4 5
// give 0x04030201 + 0x00000005 = 0x04030206. Null data sums to 0.
uint32_t PdfTableChecksum(const uint8_t* data, size_t length)
{
    uint32_t sum = 0;
    for (size_t i = 0; data && i < length; i += 4) {
        uint32_t word = 0;
        for (size_t k = 0; k < 4; ++k)
            word |= static_cast<uint32_t>(i + k < length ? data[i + k] : 0) << (8 * k);
        sum += word;
    }
    return sum;
}

uint32_t PdfGetTickCount()
{
    using namespace std::chrono;
    // The monotonic clock ignores changes of the system time. The 32-bit count wraps after about
    // 49.7 days, so compare ticks by unsigned subtraction.
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

bool PdfFilterAvailable(int32_t number)
{
    static std::mutex lock;
    static uint8_t cache[256] = {};
    if (number < 0 || number > 255)
        return false;
    std::lock_guard guard(lock);
    // 0 means not yet probed, 1 available and 255 unavailable. A number is probed by creating a
    // decoder once, and the answer then holds for the life of the process.
    if (cache[number] == 0) {
        IFilterCodec* codec = CreateDecoder(number);
        cache[number] = codec ? 1 : 255;
        DestroyDecoder(&codec);
    }
    return cache[number] == 1;
}

void PdfMatrixCompose(double scaleX, double rotation, double shear, double scaleY, double e, double f,
                      PdfMatrix* out)
{
    GeoMatrixParts parts;
    parts.scaleX = scaleX;
    parts.scaleY = scaleY;
    parts.shear = shear;
    parts.rotation = rotation;
    const CGeoMatrix m = GeoMatrixCompose(parts);
    *out = PdfMatrix{m.a(), m.b(), m.c(), m.d(), e, f};
}

void PdfMatrixDecompose(const PdfMatrix* m, double* scaleX, double* rotation, double* shear, double* scaleY,
                        double* e, double* f)
{
    if (m == nullptr)
        return;
    GeoMatrixParts parts;
    // Only the linear part is decomposed; e and f pass through unchanged, as they do in
    // PdfMatrixCompose.
    GeoMatrixDecompose(CGeoMatrix(m->a, m->b, m->c, m->d), parts);
    *scaleX = parts.scaleX;
    *rotation = parts.rotation;
    *shear = parts.shear;
    *scaleY = parts.scaleY;
    *e = m->e;
    *f = m->f;
}

// Mode 1 maps an existing file for reading; mode 2 opens for reading and writing, and the shared
// mapping carries changes to the file. The structure is filled only on success and then owns both
// descriptor and view until MappedFile_Close. Pass one that holds no open mapping, since its old
// contents are overwritten.
void* MappedFile_Open(MappedFile* file, const char* path, int mode)
{
    if (file == nullptr || path == nullptr || (mode != 1 && mode != 2))
        return nullptr;
    const int fd = mode == 1 ? ::open(path, O_RDONLY | O_CLOEXEC) : ::open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    struct stat info {};
    if (fd < 0)
        return nullptr;
    // A mapping can't have length zero, so an empty file is refused.
    if (::fstat(fd, &info) != 0 || info.st_size <= 0) {
        ::close(fd);
        return nullptr;
    }
    void* view = ::mmap(nullptr, static_cast<size_t>(info.st_size), mode == 1 ? PROT_READ : PROT_READ | PROT_WRITE,
                        MAP_SHARED, fd, 0);
    if (view == MAP_FAILED) {
        ::close(fd);
        return nullptr;
    }
    *file = MappedFile{fd, view, static_cast<size_t>(info.st_size)};
    return view;
}

uint32_t MappedFile_GetSize(const MappedFile* file)
{
    return file ? static_cast<uint32_t>(file->size) : 0;
}

void MappedFile_Close(MappedFile* file)
{
    if (file == nullptr)
        return;
    if (file->view)
        ::munmap(file->view, file->size);
    if (file->fd >= 0)
        ::close(file->fd);
    *file = MappedFile{};
}

CPdfCFile::~CPdfCFile()
{
    if (m_file)
        std::fclose(m_file);
}

// Closes any file opened earlier, even if the new open then fails.
bool CPdfCFile::Open(const char* path, const char* mode)
{
    if (m_file)
        std::fclose(m_file);
    m_file = path && mode ? std::fopen(path, mode) : nullptr;
    return m_file != nullptr;
}

// Returns the bytes stored, line ending included; 0 means end of file, no file or no room. A line
// longer than size - 1 is continued by the next call.
size_t CPdfCFile::ReadLine(char* buffer, size_t size)
{
    if (buffer == nullptr || size == 0)
        return 0;
    std::memset(buffer, 0, size);
    if (m_file == nullptr)
        return 0;
    size_t n = 0;
    while (n + 1 < size) {
        const int c = std::fgetc(m_file);
        if (c == EOF)
            break;
        buffer[n++] = static_cast<char>(c);
        if (c == '\n')
            break;
        // CR, LF and CR LF all end a line. Telling CR from CR LF takes one byte of lookahead,
        // which is pushed back when it isn't stored.
        if (c == '\r') {
            const int next = std::fgetc(m_file);
            if (next == '\n' && n + 1 < size)
                buffer[n++] = '\n';
            else if (next != EOF)
                std::ungetc(next, m_file);
            break;
        }
    }
    buffer[n] = '\0';
    return n;
}
