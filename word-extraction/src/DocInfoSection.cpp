// The document summary of a logged run in the user's job settings file.
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <system_error>

#include "WordExtractor.h"
#include "platform/CodePage.h"
#include "printjob/PrintJobSettings.h"
#include "settings_env/ProfileFile.h"

namespace docinfo {
namespace {

constexpr int32_t kBuiltInDocumentProperties = 1000;

// A file that cannot be opened for reading is made anew holding FF FE.
bool EnsureUtf16File(const std::string& path)
{
    // An existing file is merely probed here: it keeps its content, whatever its first bytes are.
    const int existing = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (existing >= 0) {
        ::close(existing);
        return true;
    }
    // O_EXCL makes the creation fail when the name is already taken, so a file that exists but
    // cannot be read is not truncated. The new file is readable and writable by its owner alone.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    const unsigned char bom[2] = {0xFF, 0xFE};
    const bool written = ::write(fd, bom, 2) == 2;
    ::close(fd);
    return written;
}

}  // namespace

void WriteDocInfo(const DispatchDriver& document)
{
    std::error_code ec;
    const std::string path = printjob::PrintJobSettingsPath(ec);
    if (path.empty())
        return;
    const DispatchDriver properties = document.GetObject(kBuiltInDocumentProperties, "BuiltInDocumentProperties");
    const char16_t* const names[] = {u"Title", u"Author", u"Subject", u"Keywords"};
    std::u16string values[4];
    // The four values are collected before the first write, so the settings file is still
    // untouched while Word is being asked.
    for (size_t k = 0; k < 4; ++k) {
        const DispatchDriver property = properties.GetObject(0, "Item", {{std::u16string(names[k]), false}});
        const AutoVariant value = property.Get(0, "Value");
        // A property of another type leaves its value empty, and the empty text is written under
        // its key all the same.
        if (value.Type() == platform::automation::VariantType::String)
            values[k] = value.AsString("Value");
    }
    const std::u16string wide = platform::Utf8ToUtf16(path).value_or(u"");
    for (size_t k = 0; k < 4; ++k) {
        // Checked again before each entry; a failure midway leaves the entries already written in
        // place.
        if (!EnsureUtf16File(path))
            return;
        WriteProfileText(wide, u"DocInfo", names[k], values[k].c_str());
    }
}

}  // namespace docinfo
