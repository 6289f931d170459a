// Bytes from outside read as UTF-8, as ANSI text and as UTF-16 units: every
// conversion must agree with its own count query, and replacing conversions
// must never fail. The first byte picks the ANSI code page.
#include "base/TextFormat.h"
#include "base/WideString.h"
#include "platform/CodePage.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace platform;

namespace {

void CheckPage(CodePage page, const std::string& bytes)
{
    const long counted = MultiByteToUtf16(page, bytes, {});
    if (counted < 0)
        std::abort();
    std::u16string wide(static_cast<size_t>(counted), u'\0');
    if (counted > 0 && MultiByteToUtf16(page, bytes, {wide.data(), wide.size()}) != counted)
        std::abort();
    const long strict = MultiByteToUtf16(page, bytes, {}, OnInvalid::Fail);
    if (strict >= 0 && strict != counted)
        std::abort();
    const long back = Utf16ToMultiByte(page, wide, {});
    if (back < 0)
        std::abort();
    std::string narrow(static_cast<size_t>(back), '\0');
    if (back > 0 && Utf16ToMultiByte(page, wide, {narrow.data(), narrow.size()}) != back)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static const unsigned kPages[] = {936, 950, 932, 1252, 65001};
    SetAnsiCodePage(kPages[data[0] % 5]);
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    CheckPage(CodePage::Utf8, bytes);
    CheckPage(CodePage::Ansi, bytes);

    std::u16string units(bytes.size() / 2, u'\0');
    std::memcpy(units.data(), bytes.data(), units.size() * sizeof(char16_t));
    if (!Utf16ToUtf8(units) || !Utf16ToAnsi(units))
        std::abort();

    CWideString text;
    text.SetMultiByte(data[0] & 1, bytes.c_str());
    text.GetAnsi();
    char* utf8 = nullptr;
    WideToUtf8Alloc(text.GetText(), -1, &utf8);
    delete[] utf8;
    char16_t* wide = nullptr;
    Utf8ToWideAlloc(bytes.c_str(), &wide);
    delete[] wide;
    delete[] WideToAnsiAlloc(units.c_str());
    return 0;
}
