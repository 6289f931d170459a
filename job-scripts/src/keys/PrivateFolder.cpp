/*
 * Supplies the platform's private folder with a closing '/', so a file name can be appended
 * directly.
 */
#include "keys/PrivateFolder.h"

#include <system_error>

#include "platform/Folders.h"

namespace jobdeck {

std::string PrivateTempFolder()
{
    std::error_code ec;
    const std::string folder = platform::PrivateTempFolder(ec);
    return ec || folder.empty() ? std::string() : folder + "/";
}

}  // namespace jobdeck
