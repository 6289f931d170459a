/*
 * Formats text for standard output and converts UTF-16 text for it.
 */
#include "console/Console.h"

#include <cstdarg>
#include <cstdio>

#include "platform/CLocale.h"
#include "platform/CodePage.h"

namespace jobrunner {

void Echo(const char* format, ...)
{
    // Must stay in scope until vfprintf has run, since number formatting follows the locale.
    platform::ScopedCLocale cLocale;
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stdout, format, arguments);
    va_end(arguments);
    std::fflush(stdout);
}

std::string Utf8(std::u16string_view text)
{
    return platform::Utf16ToUtf8(text).value_or(std::string());
}

}  // namespace jobrunner
