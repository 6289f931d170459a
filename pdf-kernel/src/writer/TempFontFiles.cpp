// Temporary font files in a private owned folder.
#include "writer/TempFontFiles.h"

#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <system_error>

#include "platform/OwnedTempFolders.h"
#include "platform/TempNames.h"

namespace {

// Guards g_tempFolder, which the whole process shares. A CPdfTempFontFiles made without a parent
// reads it once, in its constructor, so a later change affects only objects made afterwards.
std::mutex g_tempFolderLock;
std::string g_tempFolder;

}  // namespace

void PdfSetKernelTempFolder(const std::string& folder)
{
    std::lock_guard lock(g_tempFolderLock);
    g_tempFolder = folder;
    // "/tmp//" becomes "/tmp", while a lone "/" stays as the root.
    while (g_tempFolder.size() > 1 && g_tempFolder.back() == '/')
        g_tempFolder.pop_back();
}

std::string PdfKernelTempFolder()
{
    std::lock_guard lock(g_tempFolderLock);
    return g_tempFolder;
}

CPdfTempFontFiles::CPdfTempFontFiles(const std::string& parent)
{
    std::error_code ec;
    m_folder = platform::CreateOwnedTempFolder(parent.empty() ? PdfKernelTempFolder() : parent, "FontFiles-", ec);
    // A constructor has no result, so the error is kept for NewTempFontFile to return; EIO covers
    // an empty path without an error code.
    if (ec || m_folder.empty()) {
        m_folder.clear();
        m_folderError = ec ? ec.value() : EIO;
    }
}

CPdfTempFontFiles::~CPdfTempFontFiles()
{
    // Files go first, because rmdir removes only an empty folder.
    DeleteTempFontFiles();
    if (!m_folder.empty()) {
        // The marker goes first, then the folder (empty by now).
        platform::ReleaseOwnedTempFolder(m_folder);
        ::rmdir(m_folder.c_str());
    }
}

int CPdfTempFontFiles::NewTempFontFile(std::string* out)
{
    if (out == nullptr)
        return EINVAL;
    out->clear();
    if (m_folder.empty())
        return m_folderError;
    // Counts failed attempts too, so a number is not used again until DeleteTempFontFiles resets
    // it.
    ++m_counter;
    std::error_code ec;
    const std::string path =
        platform::CreateTempFile(m_folder, "FontFile-" + std::to_string(m_counter) + "-", ec);
    if (ec || path.empty())
        return ec ? ec.value() : EIO;
    m_created.push_back(path);
    *out = path;
    return 0;
}

void CPdfTempFontFiles::DeleteTempFontFiles()
{
    m_counter = 0;
    for (const std::string& path : m_created)
        ::unlink(path.c_str());
    m_created.clear();
}
