#pragma once
// Helpers the kernel's subsystems share: text conversion, bounded copies,
// number and hex formatting, events, critical sections, threads, pools, byte
// helpers, mapped files and line reading. Each is null-safe as it says.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <mutex>

#include "base/WideString.h"
#include "hul/PdfGeometry.h"

// Text: mode 1 UTF-8, any other mode the ANSI code page. new[] results, null
// for a null input or an empty result; the caller frees them with delete[].
char* WideToMultiByteNew(int mode, const char16_t* wide);
char16_t* MultiByteToWideNew(int mode, const char* text);
// Copies at most min(strlen(source), maxLength, size - 1) bytes and a zero;
// -1 for a null destination or size 0.
int CopyTextBounded(const char* source, char* destination, size_t size, size_t maxLength);
// value with at most min(decimals, 6) decimals, trailing zeros dropped; an
// empty text when the buffer is too small or the value too large.
// A real as a 32-bit integer, truncated and held to the integer range (NaN
// gives 0): hostile content carries any magnitude.
inline int32_t PdfClampToInt(double value)
{
    if (!(value == value))
        return 0;
    if (value >= 2147483647.0)
        return 2147483647;
    if (value <= -2147483648.0)
        return -2147483647 - 1;
    return static_cast<int32_t>(value);
}

void FormatReal(char* buffer, size_t size, int decimals, double value);
inline void PdfFormatNumber(char* buffer, size_t size, int decimals, double value)
{
    FormatReal(buffer, size, decimals, value);
}
// Two upper-case hex digits per byte; empty for null bytes or length <= 0.
void FormatHexBytes(const uint8_t* bytes, int32_t length, CWideString* out);
inline void HexEncodeBytes(const uint8_t* bytes, int32_t length, CWideString* out)
{
    FormatHexBytes(bytes, length, out);
}
void FormatWideInt(int value, CWideString* out);

// Events: WaitEventObject answers 1 signalled, 2 timed out, 3 failed or null.
struct PdfEvent;
PdfEvent* CreateEventObject(bool initiallySignalled, bool manualReset);
int WaitEventObject(PdfEvent* event, uint32_t milliseconds);
bool SetEventObject(PdfEvent* event);
void DestroyEventObject(PdfEvent* event);

// Critical sections (recursive, as the system's were); null is ignored.
using PdfCriticalSection = std::recursive_mutex;
PdfCriticalSection* CreateCriticalSectionObject();
void LockCriticalSection(PdfCriticalSection* section);
void UnlockCriticalSection(PdfCriticalSection* section);
void DestroyCriticalSectionObject(PdfCriticalSection* section);

// Threads: JoinThread waits, answers the exit code (0 for null) and frees.
struct PdfThread;
using PdfThreadEntry = uint32_t (*)(void* parameter);
PdfThread* CreateThreadObject(uint32_t* threadId, uint32_t flags, PdfThreadEntry entry, void* parameter);
uint32_t JoinThread(PdfThread* thread);

// Fixed-size pools: counted heap allocations, linked into one list.
struct PdfPool {
    int64_t allocations = 0;
    int64_t frees = 0;
    int64_t peak = 0;
    size_t elementSize = 0;
    const char* name = nullptr;
    PdfPool* next = nullptr;
};
PdfPool* PdfPoolInit(int32_t elementsPerChunk, PdfPool* pool, size_t elementSize, const char* name);
// Throws std::invalid_argument ("invalid size") for another size and
// std::bad_alloc ("bad allocation") when memory runs out.
void* PdfPoolAlloc(size_t size, PdfPool* pool);
void PdfPoolFree(void* memory, PdfPool* pool);
PdfPool* PdfPoolList();

// Byte helpers.
uint32_t ByteSwap32(uint32_t value);
// Sum of the little-endian 32-bit words of data over length rounded up to 4.
uint32_t PdfTableChecksum(const uint8_t* data, size_t length);
uint32_t PdfGetTickCount();
// Whether the filter layer has a decoder of that number (asked once each).
bool PdfFilterAvailable(int32_t number);

// Matrices from and to (scaleX, rotation, shear, scaleY, e, f).
void PdfMatrixCompose(double scaleX, double rotation, double shear, double scaleY, double e, double f,
                      PdfMatrix* out);
void PdfMatrixDecompose(const PdfMatrix* m, double* scaleX, double* rotation, double* shear, double* scaleY,
                        double* e, double* f);

// A read-only (mode 1) or read-write (mode 2) mapping of a whole file.
struct MappedFile {
    int fd = -1;
    void* view = nullptr;
    size_t size = 0;
};
void* MappedFile_Open(MappedFile* file, const char* path, int mode);
uint32_t MappedFile_GetSize(const MappedFile* file);
void MappedFile_Close(MappedFile* file);

// A C stdio file read line by line.
class CPdfCFile {
public:
    ~CPdfCFile();
    bool Open(const char* path, const char* mode);
    // At most size - 1 bytes up to and including LF, CR or CR LF, and a
    // zero; answers the count (0 without a file or at its end).
    size_t ReadLine(char* buffer, size_t size);

private:
    std::FILE* m_file = nullptr;
};
