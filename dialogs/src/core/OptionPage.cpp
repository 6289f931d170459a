/*
 * Converts between the values of option pages and the text they show, and keeps
 * semicolon-separated folder lists within a length limit. Floats are printed with a format that is
 * checked first, since it may come from the string table. Reading is lenient: text after the
 * number is ignored, and text without a number gives 0.
 */
#include "OptionPage.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>

#include "Helpers.h"
#include "NumericEdit.h"
#include "Strings.h"
#include "settings_env/MessageBox.h"

namespace dravoui {

namespace {

constexpr int kStrLengthFormat = 36;

// True when the format holds one float conversion and nothing else to expand.
bool IsOneFloatFormat(std::string_view f)
{
    // Exactly one conversion is allowed because snprintf gets exactly one double; a second one, or
    // a %s, would read an argument that was not passed.
    int conversions = 0;
    for (std::size_t i = 0; i < f.size(); ++i) {
        if (f[i] != '%')
            continue;
        if (i + 1 < f.size() && f[i + 1] == '%') {
            ++i;
            continue;
        }
        ++i;
        while (i < f.size() && (f[i] == '-' || f[i] == '+' || f[i] == ' ' || f[i] == '0' || f[i] == '#'))
            ++i;
        int width = 0;
        while (i < f.size() && f[i] >= '0' && f[i] <= '9') {
            width = width * 10 + (f[i] - '0');
            // Checked after each digit, so a long run of digits cannot overflow the int, and the
            // output stays short.
            if (width > 40)
                return false;
            ++i;
        }
        if (i < f.size() && f[i] == '.') {
            ++i;
            int precision = 0;
            while (i < f.size() && f[i] >= '0' && f[i] <= '9') {
                precision = precision * 10 + (f[i] - '0');
                if (precision > 40)
                    return false;
                ++i;
            }
        }
        if (i < f.size() && f[i] == 'l')
            ++i;
        if (i >= f.size())
            return false;
        switch (f[i]) {
        case 'f': case 'F': case 'e': case 'E': case 'g': case 'G':
            ++conversions;
            break;
        default:
            // A star for width or precision ends here as well, since it would need an int
            // argument.
            return false;
        }
    }
    return conversions == 1;
}

}  // namespace

void OptionPage::Warn(ControlHost& host, int stringId)
{
    host.MessageBox(GetTPMMessageBoxTitle(), Str(stringId), BoxKind::Warning);
}

std::u16string FormatFloat(std::u16string_view format, double value, const char* fallback)
{
    std::string f = ToUtf8(format);
    // The fallback passes the same check, with "%.2f" as the last resort.
    if (f.size() > 200 || !IsOneFloatFormat(f))
        f = IsOneFloatFormat(fallback) ? fallback : "%.2f";
    char buffer[512];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    int n = std::snprintf(buffer, sizeof buffer, f.c_str(), value);
#pragma GCC diagnostic pop
    if (n < 0)
        return {};
    // snprintf returns the length it wanted, which can exceed the buffer, so at most 511
    // characters are taken.
    return FromUtf8(std::string_view(buffer, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof buffer - 1)));
}

std::u16string FormatLength(float value) { return FormatFloat(Str(kStrLengthFormat), value); }

int TextToInt(std::u16string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    int64_t v = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        v = v * 10 + (text[i] - u'0');
        // Stops only above 2147483648, because that magnitude is still needed for the smallest
        // negative int. "99999999999" leaves the loop early and is clamped to 2147483647.
        if (v > int64_t{std::numeric_limits<int32_t>::max()} + 1)
            break;
    }
    if (negative)
        v = -v;
    if (v > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int>(v);
}

std::u16string IntText(int value) { return FromUtf8(std::to_string(value)); }

float TextToFloat(std::u16string_view text) { return LeadingNumber(text).value_or(0.0f); }

std::u16string CutPathList(const std::u16string& text, std::size_t limit)
{
    if (text.size() <= limit)
        return text;
    // Without this, limit - 1 would wrap around and the search would cover the whole text.
    if (limit == 0)
        return {};
    // Cuts after a semicolon so that no path is left half: "a;bb;ccc" with limit 6 becomes
    // "a;bb;". If no semicolon lies within the limit, the result is empty.
    std::size_t end = text.rfind(u';', limit - 1);
    return end == std::u16string::npos ? std::u16string() : text.substr(0, end + 1);
}

std::optional<std::u16string> AddFolderToList(const std::u16string& list, const std::u16string& folder,
                                              std::size_t limit)
{
    if (folder.empty())
        return std::nullopt;
    std::u16string result = list.empty() ? folder : list + u";" + folder;
    // When the joined list is too long the new folder replaces it: "a;b" plus "cc" with limit 5
    // gives "cc". A folder too long by itself gives nullopt.
    if (result.size() > limit)
        result = folder;
    if (result.size() > limit)
        return std::nullopt;
    return result;
}

}  // namespace dravoui
