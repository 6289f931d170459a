#pragma once
// Platform services of the kernel: the kernel lock around file reads, text
// strings, traces, the CMYK table and the semaphore reader-writer lock.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <semaphore>
#include <string>

#include "hul/PdfCodeConverter.h"

// Held around every seek-and-read on a document's shared file object.
std::mutex& PdfKernelLock();

// A PDF text string as UTF-16: after FE FF (FF FE) the byte pairs big-
// (little-) endian; otherwise through the document encoding, or the whole
// text through code page 936 when a byte has no mapping.
std::u16string PdfDecodeText(const uint8_t* bytes, int32_t length);

// The document-encoding table (Resource/CodeConvert/DocEncoding.dat), made on
// first use: byte -> UTF-16, 0 for no mapping.
class PdfDocEncodingTable {
public:
    static const PdfDocEncodingTable& Get();
    bool IsLoaded() const { return m_loaded; }
    char16_t Map(uint8_t byte) const { return m_table[byte]; }
    // Reads a table file: "PDE1" and 256 little-endian 16-bit codes.
    bool Load(const std::string& path);

private:
    char16_t m_table[256] = {};
    bool m_loaded = false;
};

// Zero-terminated bytes in code page 936 (or 0: the ANSI page) to UTF-16:
// PdfCodePageConverter::Convert, the code converter's other name.
using PdfCodePageConverter = CPdfCodeConverter;

// The folder of the kernel's resources (Resource/ beside the library).
std::string PdfResourceFolder();
// The folder set by PdfSetResourceFolder or found by PdfResourceFolder so far, else empty.
std::string PdfResourceFolderIfSet();
// Resource/ beside the library, whatever was set.
std::string PdfDefaultResourceFolder();
void PdfSetResourceFolder(const std::string& folder);

void PdfTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
void PdfLexTrace(const char* format, int64_t position);
// Hex digits up to the first other character; false when none.
bool PdfParseHex(const char* text, uint32_t* value);
char* PdfStrDup(const char* text);

// The kernel's folders as narrow UTF-8 text. Each answers the length of the
// text, or 0 (and an empty buffer when it has room) on failure or when the
// buffer is too small.
class CPdfKernelPaths {
public:
    virtual ~CPdfKernelPaths() = default;
    virtual size_t GetCurrentDir(size_t size, char* buffer);
    // The folder of the kernel's own module, ending with '/'.
    virtual size_t GetModuleDir(size_t size, char* buffer);
    // The private temporary folder, ending with '/'.
    virtual size_t GetTempDir(size_t size, char* buffer);
    // Creates a new empty file (mkstemp) in folder (the temporary folder when
    // null or empty) named after prefix; unique is not used.
    virtual size_t GetTempFileName(const char* folder, const char* prefix, unsigned unique, size_t size,
                                   char* buffer);
};

// The kernel's platform object, made by HUL_Initialize; owns the paths.
class CPdfPlatform {
public:
    CPdfPlatform();
    virtual ~CPdfPlatform() = default;
    // Found the first time it is asked for.
    const std::string& GetModuleDir() const;
    CPdfKernelPaths* GetPaths() { return &m_paths; }

private:
    mutable std::once_flag m_moduleOnce;
    mutable std::string m_moduleDir;
    CPdfKernelPaths m_paths;
};

// The CMYK to RGB table: a 17^4 grid of RGB nodes read from cmyk2rgb.dat (a
// little-endian TIFF whose StripOffsets give the grid). Convert is not
// thread-safe: callers hold the colour lock.
class CPdfCmykTable {
public:
    static constexpr int32_t kGrid = 17;
    static constexpr int32_t kBytes = 3 * 17 * 17 * 17 * 17;  // 250563
    static CPdfCmykTable& Get();
    // Takes the table file (a TIFF strip of kBytes); it is read when a
    // conversion first needs it (IsLoaded, Data, Convert), so a job without
    // CMYK colours never reads it. False when the file cannot be read.
    bool Init(const std::string& path);
    // Takes the table file of the kernel's resource folder as it is now
    // (PdfResourceFolder), without looking for it: the folder and the file
    // are found when a conversion first needs them.
    void InitFromResourceFolder();
    void Release();
    bool IsLoaded() const { return Load(); }
    // Whether conversions shall go through the table (HUL_SetUseColorCMS).
    void SetUse(bool use) { m_use = use; }
    bool GetUse() const { return m_use; }
    void Convert(uint8_t c, uint8_t m, uint8_t y, uint8_t k, uint8_t rgb[3]) const;
    // The table bytes (kBytes), or null when none is loaded.
    const uint8_t* Data() const { return Load() ? reinterpret_cast<const uint8_t*>(m_table.data()) : nullptr; }

private:
    enum State { kNone, kPending, kLoaded };
    // Reads the table taken by Init the first time; whether one is loaded.
    bool Load() const;
    // The table file, or empty while it is still to be found in
    // m_resourceFolder (PdfDefaultResourceFolder when that is empty too).
    mutable std::string m_path;
    std::string m_resourceFolder;
    mutable std::string m_table;
    mutable std::mutex m_lock;
    mutable std::atomic<int> m_state{kNone};
    std::atomic<bool> m_use{true};
};

// Readers first: the first reader takes the writer semaphore for the group
// and the last one gives it back, often on another thread.
class CPdfSemRWLock {
public:
    void ReadLock();
    void ReadUnlock();
    void WriteLock() { m_writer.acquire(); }
    void WriteUnlock() { m_writer.release(); }

private:
    std::binary_semaphore m_count{1};
    std::binary_semaphore m_writer{1};
    int32_t m_readers = 0;
};
using CPdfObjectListLock = CPdfSemRWLock;
