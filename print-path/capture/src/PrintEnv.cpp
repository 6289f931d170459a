// Environment functions of print capture.
#include "PrintEnv.h"

#include <algorithm>

#include "platform/CodePage.h"
#include "printcapture/PrintRecords.h"
#include "settings_env/DataFolders.h"

namespace printcap {

namespace {

// Works out installation and data folders, file-name tests and copies to and from fixed-size
// UTF-16 fields, keeping no state between calls. The two extension tests share one helper that
// cuts the extension out and a comparison that folds only A to Z, so accented or other letters
// must match exactly.
char16_t LowerAscii(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

// The text after the last '.', when the path qualifies.
bool ExtensionOf(std::u16string_view path, std::u16string_view& extension)
{
    // The length counts the whole path, so "a.md" with 4 units is the shortest form that can pass.
    if (path.size() < 4 || path.size() > kPrintTextUnits)
        return false;
    const size_t dot = path.rfind(u'.');
    if (dot == std::u16string_view::npos)
        return false;
    extension = path.substr(dot + 1);
    return true;
}

bool SameNoCase(std::u16string_view a, std::u16string_view b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char16_t x, char16_t y) { return LowerAscii(x) == LowerAscii(y); });
}

}  // namespace

int GetInstallDir(std::u16string& out)
{
    return ::GetInstallRoot(out);
}

std::u16string GetUserDataFolder()
{
    return ::GetUserDataFolder();
}

bool HasExtension(std::u16string_view path, std::u16string_view extension)
{
    std::u16string_view found;
    return ExtensionOf(path, found) && SameNoCase(found, extension);
}

bool ExtensionStartsWith(std::u16string_view path, std::u16string_view text)
{
    std::u16string_view found;
    // The size test comes first so that the cut piece has the full length of text: "docx" starts
    // with "doc", but "do" does not.
    return ExtensionOf(path, found) && found.size() >= text.size() && SameNoCase(found.substr(0, text.size()), text);
}

bool FileExists(std::u16string_view path)
{
    return ::PathExists(path);
}

int PointInRect(double x, double y, double left, double top, double right, double bottom)
{
    return left <= x && x <= right && top <= y && y <= bottom ? 1 : 0;
}

std::u16string FieldText(const char16_t* field, size_t units)
{
    if (!field)
        return {};
    // The search stops after units characters, so a field filled to its end without a terminator
    // is copied whole and not read past.
    const char16_t* end = std::find(field, field + units, u'\0');
    return std::u16string(field, end);
}

void SetFieldText(char16_t* field, size_t units, std::u16string_view text)
{
    // Needs units of at least 1, because units - 1 would wrap at 0. Text of 300 units in a field
    // of 260 keeps its first 259.
    const size_t n = std::min(text.size(), units - 1);
    std::copy_n(text.data(), n, field);
    std::fill(field + n, field + units, u'\0');
}

std::string NarrowPath(std::u16string_view path)
{
    return platform::Utf16ToUtf8(path).value_or(std::string());
}

}  // namespace printcap
