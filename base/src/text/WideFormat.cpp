/*
 * Expands a printf-style char16_t format into a UTF-16 string. FormatWideV copies plain units and,
 * at each '%', lets ReadSpec fill a Directive and FormatOne hand it to the formatter for its
 * conversion. Numbers and pointers go through snprintf with a narrow directive rebuilt from the
 * Directive, while strings and characters are padded here in UTF-16 units. One va_list is passed
 * by reference through these steps, so arguments must be taken in the order width, precision,
 * value. A false from a helper ends the run.
 */
#include "WideFormat.h"

#include "platform/CLocale.h"
#include "platform/CodePage.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>
#include <sys/types.h>

namespace {

enum class Length { None, Char, Short, Long, LongLong, Max, Size, Diff, LongDouble };

// One parsed conversion. A width or precision of -1 means absent, which differs from 0: "%.0f"
// rounds to a whole number, "%f" prints six decimals. leftAlign can be set without a '-' in flags
// when a '*' width is negative.
struct Directive {
    std::string flags;
    bool leftAlign = false;
    int width = -1;
    int precision = -1;
    Length length = Length::None;
    char conversion = 0;
};

bool IsAscii(char16_t unit, const char* set)
{
    // strchr also matches the terminator of set, hence the test for 0. The 0x80 bound stops the
    // cast from folding a wide unit onto a letter: 0x0164 would otherwise become 0x64, 'd'.
    return unit != 0 && unit < 0x80 && std::strchr(set, static_cast<char>(unit)) != nullptr;
}

// Advances p past the digits and fails as soon as the number exceeds limit, which also keeps it
// from growing without bound. No digits at all gives 0, so "%.f" means precision 0.
bool ReadNumber(const char16_t*& p, std::size_t limit, int& value)
{
    long long number = 0;
    while (*p >= u'0' && *p <= u'9') {
        number = number * 10 + (*p++ - u'0');
        if (number > static_cast<long long>(limit))
            return false;
    }
    value = static_cast<int>(number);
    return true;
}

const char* LengthText(Length length)
{
    switch (length) {
    case Length::Char: return "hh";
    case Length::Short: return "h";
    case Length::Long: return "l";
    case Length::LongLong: return "ll";
    case Length::Max: return "j";
    case Length::Size: return "z";
    case Length::Diff: return "t";
    case Length::LongDouble: return "L";
    case Length::None: break;
    }
    return "";
}

std::string NarrowDirective(const Directive& directive)
{
    std::string text = "%" + directive.flags;
    // Covers a negative '*' width: -8 was stored as width 8 plus leftAlign, and becomes "%-8d"
    // here.
    if (directive.leftAlign && directive.flags.find('-') == std::string::npos)
        text += '-';
    if (directive.width >= 0)
        text += std::to_string(directive.width);
    if (directive.precision >= 0) {
        text += '.';
        text += std::to_string(directive.precision);
    }
    text += LengthText(directive.length);
    text += directive.conversion;
    return text;
}

// T must be the type that the directive's length and conversion announce, because snprintf trusts
// the rebuilt format.
template <typename T>
bool AppendNumber(std::u16string& out, const Directive& directive, T value)
{
    const std::string format = NarrowDirective(directive);
    char small[128];
    const int needed = std::snprintf(small, sizeof small, format.c_str(), value);
    if (needed < 0)
        return false;
    std::string big;
    const char* text = small;
    // needed leaves out the terminator, so 127 characters fit in small and 128 do not. Large
    // output is real: "%f" of 1e300 takes 308 characters. The second call then writes into a block
    // of needed + 1.
    if (static_cast<std::size_t>(needed) >= sizeof small) {
        big.resize(static_cast<std::size_t>(needed) + 1);
        if (std::snprintf(big.data(), big.size(), format.c_str(), value) != needed)
            return false;
        text = big.data();
    }
    for (int i = 0; i < needed; ++i)
        out.push_back(static_cast<unsigned char>(text[i]));
    return true;
}

// Cuts to the precision first and pads afterwards, counting UTF-16 units. "%5.2s" with "abc" gives
// three blanks and "ab"; "%-5.2s" puts the blanks behind. Padding is blanks even if the '0' flag
// was given.
void AppendPadded(std::u16string& out, const Directive& directive, std::u16string_view text)
{
    if (directive.precision >= 0 && text.size() > static_cast<std::size_t>(directive.precision))
        text = text.substr(0, static_cast<std::size_t>(directive.precision));
    const std::size_t pad = directive.width > 0 && static_cast<std::size_t>(directive.width) > text.size()
                                ? static_cast<std::size_t>(directive.width) - text.size()
                                : 0;
    if (!directive.leftAlign)
        out.append(pad, u' ');
    out.append(text);
    if (directive.leftAlign)
        out.append(pad, u' ');
}

bool FormatSigned(std::u16string& out, const Directive& directive, va_list& args)
{
    switch (directive.length) {
    case Length::None:
    case Length::Char:
    // char and short arguments arrive promoted to int, so they must be fetched as int. The "hh" or
    // "h" kept in the rebuilt directive makes snprintf narrow the value: 300 under "%hhd" prints
    // 44.
    case Length::Short: return AppendNumber(out, directive, va_arg(args, int));
    case Length::Long: return AppendNumber(out, directive, va_arg(args, long));
    case Length::LongLong: return AppendNumber(out, directive, va_arg(args, long long));
    case Length::Max: return AppendNumber(out, directive, va_arg(args, intmax_t));
    case Length::Size: return AppendNumber(out, directive, va_arg(args, ssize_t));
    case Length::Diff: return AppendNumber(out, directive, va_arg(args, ptrdiff_t));
    case Length::LongDouble: break;
    }
    return false;
}

bool FormatUnsigned(std::u16string& out, const Directive& directive, va_list& args)
{
    switch (directive.length) {
    case Length::None:
    case Length::Char:
    case Length::Short: return AppendNumber(out, directive, va_arg(args, unsigned));
    case Length::Long: return AppendNumber(out, directive, va_arg(args, unsigned long));
    case Length::LongLong: return AppendNumber(out, directive, va_arg(args, unsigned long long));
    case Length::Max: return AppendNumber(out, directive, va_arg(args, uintmax_t));
    case Length::Size: return AppendNumber(out, directive, va_arg(args, size_t));
    case Length::Diff: return AppendNumber(out, directive, va_arg(args, ptrdiff_t));
    case Length::LongDouble: break;
    }
    return false;
}

bool FormatReal(std::u16string& out, const Directive& directive, va_list& args)
{
    if (directive.length == Length::LongDouble)
        return AppendNumber(out, directive, va_arg(args, long double));
    // An 'l' changes nothing for a real, since float and double both arrive as double.
    if (directive.length == Length::None || directive.length == Length::Long)
        return AppendNumber(out, directive, va_arg(args, double));
    return false;
}

// "%hs" takes UTF-8 bytes; "%s" and "%ls" take char16_t text. A null pointer prints as "(null)",
// and bytes that cannot be converted fail the whole format.
bool FormatString(std::u16string& out, const Directive& directive, va_list& args)
{
    if (directive.length == Length::Short) {
        const char* text = va_arg(args, const char*);
        std::optional<std::u16string> wide = platform::Utf8ToUtf16(text ? text : "(null)");
        if (!wide)
            return false;
        AppendPadded(out, directive, *wide);
        return true;
    }
    if (directive.length != Length::None && directive.length != Length::Long)
        return false;
    const char16_t* text = va_arg(args, const char16_t*);
    AppendPadded(out, directive, text ? std::u16string_view(text) : std::u16string_view(u"(null)"));
    return true;
}

bool FormatChar(std::u16string& out, const Directive& directive, va_list& args)
{
    if (directive.length != Length::None && directive.length != Length::Long)
        return false;
    const char16_t unit = static_cast<char16_t>(va_arg(args, int));
    Directive plain = directive;
    // Without this, "%.0c" would have its single unit cut away by AppendPadded.
    plain.precision = -1;
    AppendPadded(out, plain, std::u16string_view(&unit, 1));
    return true;
}

// Parses what follows the '%' and leaves p behind the conversion letter. '*' values are fetched
// from args at once, before FormatOne fetches the value itself. On failure p stays where parsing
// stopped.
bool ReadSpec(const char16_t*& p, std::size_t limit, va_list& args, Directive& directive)
{
    // A leading 0 is taken here as a flag, which is why a written width has to start with 1 to 9.
    while (IsAscii(*p, "-+ #0'")) {
        if (*p == u'-')
            directive.leftAlign = true;
        directive.flags += static_cast<char>(*p++);
    }
    if (*p == u'*') {
        ++p;
        // Held as long long so that negating the smallest int cannot overflow.
        const long long width = va_arg(args, int);
        if (width < 0)
            directive.leftAlign = true;
        if ((width < 0 ? -width : width) > static_cast<long long>(limit))
            return false;
        directive.width = static_cast<int>(width < 0 ? -width : width);
    } else if (*p >= u'1' && *p <= u'9' && !ReadNumber(p, limit, directive.width)) {
        return false;
    }
    if (*p == u'.') {
        ++p;
        if (*p == u'*') {
            ++p;
            const int precision = va_arg(args, int);
            if (precision > static_cast<int>(limit))
                return false;
            // A negative '*' precision counts as not given.
            directive.precision = precision < 0 ? -1 : precision;
        } else if (!ReadNumber(p, limit, directive.precision)) {
            return false;
        }
    }
    switch (*p) {
    // For a doubled letter p moves twice, once inside the conditional and once after it.
    case u'h': directive.length = p[1] == u'h' ? (++p, Length::Char) : Length::Short; ++p; break;
    case u'l': directive.length = p[1] == u'l' ? (++p, Length::LongLong) : Length::Long; ++p; break;
    case u'j': directive.length = Length::Max; ++p; break;
    case u'z': directive.length = Length::Size; ++p; break;
    case u't': directive.length = Length::Diff; ++p; break;
    case u'L': directive.length = Length::LongDouble; ++p; break;
    default: break;
    }
    // 'n' is missing from the set, so "%n" fails. A format that ends within a directive fails too,
    // as its terminator is not accepted.
    if (!IsAscii(*p, "diuoxXeEfFgGaAcsp"))
        return false;
    directive.conversion = static_cast<char>(*p++);
    return true;
}

bool FormatOne(std::u16string& out, const Directive& directive, va_list& args)
{
    switch (directive.conversion) {
    case 'd':
    case 'i': return FormatSigned(out, directive, args);
    case 'u':
    case 'o':
    case 'x':
    case 'X': return FormatUnsigned(out, directive, args);
    case 'c': return FormatChar(out, directive, args);
    case 's': return FormatString(out, directive, args);
    case 'p': return directive.length == Length::None && AppendNumber(out, directive, va_arg(args, void*));
    default: return FormatReal(out, directive, args);
    }
}

}  // namespace

bool FormatWideV(std::u16string& out, std::size_t limit, const char16_t* format, va_list args)
{
    out.clear();
    if (!format)
        return false;
    // Stays in force for the whole loop, because snprintf takes the decimal point from the current
    // locale.
    platform::ScopedCLocale cLocale;
    va_list list;
    // The helpers bind to va_list&, which needs a real va_list object: where the type is an array,
    // the parameter has decayed to a pointer. The caller still ends its own list.
    va_copy(list, args);
    bool ok = true;
    for (const char16_t* p = format; *p && ok; ) {
        if (*p != u'%') {
            out.push_back(*p++);
        } else if (p[1] == u'%') {
            out.push_back(u'%');
            p += 2;
        } else {
            ++p;
            Directive directive;
            ok = ReadSpec(p, limit, list, directive) && FormatOne(out, directive, list);
        }
        // Checked after each step, so out can overshoot by one directive before the loop stops.
        ok = ok && out.size() <= limit;
    }
    va_end(list);
    return ok;
}
