/*
 * Lets a file be written under a temporary path and put in place of the output by one rename. The
 * constructor makes a folder in the output's own directory, Publish moves the file out of it, and
 * the destructor deletes the folder with whatever is left. When no staged path could be made,
 * Publish reports success and touches nothing.
 */
#include "StagedBook.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "PrintEnv.h"
#include "platform/CodePage.h"
#include "platform/TempNames.h"

namespace printcap {

StagedBook::StagedBook(std::u16string output) : m_output(std::move(output))
{
    const std::string narrow = NarrowPath(m_output);
    const size_t slash = narrow.find_last_of('/');
    if (narrow.empty() || slash == std::string::npos || slash + 1 == narrow.size())
        return;
    std::error_code ec;
    // Hidden, as the builder's own file beside the output is.
    m_folder = platform::CreateTempFolder(slash == 0 ? "/" : narrow.substr(0, slash), ".~QUIRbook", ec);
    if (m_folder.empty())
        return;
    const std::optional<std::u16string> staged = platform::Utf8ToUtf16(m_folder + narrow.substr(slash));
    if (staged)
        m_staged = *staged;
}

StagedBook::~StagedBook()
{
    if (m_folder.empty())
        return;
    std::error_code ec;
    std::filesystem::remove_all(m_folder, ec);
}

bool StagedBook::Publish()
{
    if (m_staged.empty())
        return true;
    const std::string staged = NarrowPath(m_staged), output = NarrowPath(m_output);
    struct stat old {};
    // The rename replaces the old file together with its permissions, so they are copied to the
    // new one first.
    if (::stat(output.c_str(), &old) == 0 && S_ISREG(old.st_mode))
        ::chmod(staged.c_str(), old.st_mode & 07777);
    return std::rename(staged.c_str(), output.c_str()) == 0;
}

}  // namespace printcap
