// Kernel lock, text strings, traces and folders.
#include "hul/PdfPlatform.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/CodePage.h"
#include "platform/Folders.h"
#include "platform/TempNames.h"

namespace {

// Guards g_resourceFolder. The functions below return copies made under this lock, so a caller
// never reads the string while it is being changed.
std::mutex g_resourceLock;
std::string g_resourceFolder;

}  // namespace

// The mutex is built on the first call, so code running during static initialisation can already
// take it.
std::mutex& PdfKernelLock()
{
    static std::mutex lock;
    return lock;
}

std::string PdfDefaultResourceFolder()
{
    return platform::InstallFolder() + "/Resource/";
}

// The default found on the first call is stored, so PdfResourceFolderIfSet then returns it as if
// it had been set.
std::string PdfResourceFolder()
{
    std::lock_guard lock(g_resourceLock);
    if (g_resourceFolder.empty())
        g_resourceFolder = PdfDefaultResourceFolder();
    return g_resourceFolder;
}

std::string PdfResourceFolderIfSet()
{
    std::lock_guard lock(g_resourceLock);
    return g_resourceFolder;
}

// Callers append file names directly, so "/opt/res" is kept as "/opt/res/". An empty folder stays
// empty and brings the default back at the next PdfResourceFolder call.
void PdfSetResourceFolder(const std::string& folder)
{
    std::lock_guard lock(g_resourceLock);
    g_resourceFolder = folder;
    if (!g_resourceFolder.empty() && g_resourceFolder.back() != '/')
        g_resourceFolder += '/';
}

const PdfDocEncodingTable& PdfDocEncodingTable::Get()
{
    // Loaded once, from the folder in force at the first call: a later change of folder does not
    // reload it, and a failed load is not tried again.
    static const PdfDocEncodingTable table = [] {
        PdfDocEncodingTable made;
        made.Load(PdfResourceFolder() + "CodeConvert/DocEncoding.dat");
        return made;
    }();
    return table;
}

bool PdfDocEncodingTable::Load(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Four signature bytes and 256 two-byte entries make 516; a file that cannot be opened gives
    // no data and fails here too.
    if (data.size() != 4 + 512 || data.compare(0, 4, "PDE1") != 0)
        return false;
    // Low byte first: the entry of byte 65 lies at offsets 134 and 135, and hex 22 20 there gives
    // 2022.
    for (int i = 0; i < 256; ++i)
        m_table[i] = static_cast<char16_t>(static_cast<uint8_t>(data[4 + 2 * i]) |
                                           (static_cast<uint8_t>(data[5 + 2 * i]) << 8));
    m_loaded = true;
    return true;
}

std::u16string PdfDecodeText(const uint8_t* bytes, int32_t length)
{
    std::u16string text;
    if (bytes == nullptr || length <= 0)
        return text;
    // After a byte order mark zero units are kept and an odd last byte is dropped, so five bytes
    // give one unit.
    if (length >= 2 && ((bytes[0] == 0xFE && bytes[1] == 0xFF) || (bytes[0] == 0xFF && bytes[1] == 0xFE))) {
        const bool bigEndian = bytes[0] == 0xFE;
        for (int32_t i = 2; i + 1 < length; i += 2)
            text += static_cast<char16_t>(bigEndian ? (bytes[i] << 8) | bytes[i + 1] : bytes[i] | (bytes[i + 1] << 8));
        return text;
    }
    const int32_t n = static_cast<int32_t>(std::find(bytes, bytes + length, 0) - bytes);
    const PdfDocEncodingTable& table = PdfDocEncodingTable::Get();
    if (table.IsLoaded()) {
        for (int32_t i = 0; i < n; ++i) {
            const char16_t c = table.Map(bytes[i]);
            // One byte without a mapping rejects the table for the whole text, which then goes to
            // the code page converter.
            if (c == 0) {
                text.clear();
                break;
            }
            text += c;
        }
        if (static_cast<int32_t>(text.size()) == n)
            return text;
    }
    return PdfCodePageConverter::Convert(std::string(reinterpret_cast<const char*>(bytes), n).c_str(), 936);
}

void PdfTrace(const char* format, ...)
{
    if (std::getenv("DRAVO_PDF_TRACE") == nullptr)
        return;
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    std::fprintf(stderr, "%s\n", buffer);
}

void PdfLexTrace(const char*, int64_t) {}

// Stops at the first character that is no hex digit: "1Fz" gives 31 and true, "z" gives 0 and
// false. Beyond eight digits only the last eight count.
bool PdfParseHex(const char* text, uint32_t* value)
{
    uint32_t result = 0;
    bool any = false;
    for (const char* p = text; p && *p; ++p) {
        int digit;
        if (*p >= '0' && *p <= '9')
            digit = *p - '0';
        else if (*p >= 'a' && *p <= 'f')
            digit = *p - 'a' + 10;
        else if (*p >= 'A' && *p <= 'F')
            digit = *p - 'A' + 10;
        else
            break;
        result = result * 16 + digit;
        any = true;
    }
    if (value)
        *value = result;
    return any;
}

// The caller releases the copy with free; null comes back for null text or when memory runs out.
char* PdfStrDup(const char* text)
{
    if (text == nullptr)
        return nullptr;
    const size_t n = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(n));
    if (copy)
        std::memcpy(copy, text, n);
    return copy;
}

CPdfPlatform::CPdfPlatform() = default;

const std::string& CPdfPlatform::GetModuleDir() const
{
    std::call_once(m_moduleOnce, [this] { m_moduleDir = platform::InstallFolder() + "/"; });
    return m_moduleDir;
}

namespace {

// The buffer needs room for the terminating zero: "abc" fits in 4, while a size of 3 leaves an
// empty string and returns 0.
size_t CopyOut(const std::string& text, size_t size, char* buffer)
{
    if (buffer == nullptr || size == 0)
        return 0;
    if (text.empty() || text.size() + 1 > size) {
        buffer[0] = '\0';
        return 0;
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return text.size();
}

// An empty folder stays empty, so it does not turn into the root "/".
std::string WithSlash(std::string folder)
{
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

}  // namespace

size_t CPdfKernelPaths::GetCurrentDir(size_t size, char* buffer)
{
    char path[PATH_MAX];
    return CopyOut(getcwd(path, sizeof(path)) ? path : "", size, buffer);
}

size_t CPdfKernelPaths::GetModuleDir(size_t size, char* buffer)
{
    return CopyOut(WithSlash(platform::InstallFolder()), size, buffer);
}

size_t CPdfKernelPaths::GetTempDir(size_t size, char* buffer)
{
    std::error_code ec;
    return CopyOut(WithSlash(platform::PrivateTempFolder(ec)), size, buffer);
}

size_t CPdfKernelPaths::GetTempFileName(const char* folder, const char* prefix, unsigned, size_t size, char* buffer)
{
    std::error_code ec;
    const std::string path = platform::CreateTempFile(folder ? folder : "", prefix ? prefix : "", ec);
    return CopyOut(ec ? std::string() : path, size, buffer);
}

// m_count guards m_readers, and the first reader takes m_writer for the whole group. While it
// waits there it keeps m_count, so later readers queue behind it.
void CPdfSemRWLock::ReadLock()
{
    m_count.acquire();
    if (m_readers++ == 0)
        m_writer.acquire();
    m_count.release();
}

void CPdfSemRWLock::ReadUnlock()
{
    m_count.acquire();
    // The last reader may be on another thread than the first, which a semaphore allows and a
    // mutex would not.
    if (--m_readers == 0)
        m_writer.release();
    m_count.release();
}
