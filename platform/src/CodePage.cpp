/*
 * Converts text between UTF-16, UTF-8 and code pages through iconv. The whole-string functions
 * copy seven-bit text directly where the charset allows it; other text goes through ConvertWhole,
 * which runs the conversion twice, first to count and then to fill. Both passes end in Convert,
 * which handles invalid input, with a converter taken from a cache kept by each thread. The ANSI
 * code page is one setting shared by the process, so changing it affects later calls on all
 * threads. CharsetToUtf8 stands apart: it accepts any charset name iconv knows and opens its own
 * converter.
 */
#include "platform/CodePage.h"

#include <iconv.h>

#include <atomic>
#include <bit>
#include <cerrno>
#include <cstring>
#include <new>
#include <type_traits>
#include <vector>

namespace platform {
namespace {

struct CodePageName {
    unsigned number;
    const char* charset;
    // Every seven-bit byte reads as the unit of the same value, both ways.
    // JOHAB's 0x5C is the won sign.
    bool sevenBitAsIs = true;
};

constexpr CodePageName kCodePages[] = {
    {874, "CP874"},     {932, "CP932"},     {936, "CP936"},     {949, "CP949"},
    {950, "CP950"},     {1250, "CP1250"},   {1251, "CP1251"},   {1252, "CP1252"},
    {1253, "CP1253"},   {1254, "CP1254"},   {1255, "CP1255"},   {1256, "CP1256"},
    {1257, "CP1257"},   {1258, "CP1258"},   {20127, "ASCII"},   {28591, "ISO-8859-1"},
    {1361, "JOHAB", false}, {54936, "GB18030"}, {65001, "UTF-8"},
};

// Naming the byte order keeps iconv from writing a byte order mark, and native order lets char16_t
// buffers be passed as they are.
constexpr const char* kUtf16 = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";

std::atomic<unsigned> g_ansiCodePage{kDefaultAnsiCodePage};

const char* CharsetOf(unsigned number)
{
    for (const CodePageName& entry : kCodePages)
        if (entry.number == number)
            return entry.charset;
    return nullptr;
}

// A number missing from the table gives false, which sends the text through the converter.
bool AnsiReadsSevenBitAsIs()
{
    const unsigned number = g_ansiCodePage.load(std::memory_order_relaxed);
    for (const CodePageName& entry : kCodePages)
        if (entry.number == number)
            return entry.sevenBitAsIs;
    return false;
}

const char* CharsetOf(CodePage page)
{
    return page == CodePage::Utf8 ? "UTF-8" : CharsetOf(g_ansiCodePage.load(std::memory_order_relaxed));
}

// Converters are costly to open; each thread keeps the ones it used.
class ConverterCache
{
public:
    ~ConverterCache()
    {
        for (Entry& entry : m_entries)
            iconv_close(entry.cd);
    }

    // Returns a converter that the cache owns; callers must not close it. The two names are kept
    // as pointers, so they must live as long as the thread's cache, as the literals used here do.
    // Failure is iconv's own value, (iconv_t)-1, which Convert checks.
    iconv_t Get(const char* to, const char* from)
    {
        for (Entry& entry : m_entries)
            if (std::strcmp(entry.to, to) == 0 && std::strcmp(entry.from, from) == 0) {
                // An earlier run may have stopped halfway, on invalid input or a full buffer; this
                // call puts the converter back to its initial state.
                iconv(entry.cd, nullptr, nullptr, nullptr, nullptr);
                return entry.cd;
            }
        iconv_t cd = iconv_open(to, from);
        if (cd == reinterpret_cast<iconv_t>(-1))
            return cd;
        try {
            m_entries.push_back({to, from, cd});
        } catch (const std::bad_alloc&) {
            // Not stored, so the destructor would not close it.
            iconv_close(cd);
            return reinterpret_cast<iconv_t>(-1);
        }
        return cd;
    }

private:
    struct Entry {
        const char* to;
        const char* from;
        iconv_t cd;
    };
    std::vector<Entry> m_entries;
};

iconv_t Converter(const char* to, const char* from)
{
    // A converter carries state between calls, so threads must not share one.
    thread_local ConverterCache cache;
    return cache.Get(to, from);
}

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// One conversion run. `skip` says how many input bytes an invalid or
// unmappable sequence at the given position takes.
struct Run {
    iconv_t cd;
    const char* in;
    size_t inBytes;
    char* out;            // null: count only
    size_t outBytes;
    std::string_view replacement;
    OnInvalid onInvalid;
    size_t (*skip)(const char* at, size_t left);
};

// Returns the number of bytes produced, or -1 on failure. Without an output buffer the bytes land
// in a scratch area that is overwritten on each turn, and only the count is kept.
long Convert(const Run& run)
{
    if (run.cd == reinterpret_cast<iconv_t>(-1))
        return -1;
    char scratch[256];
    char* inPtr = const_cast<char*>(run.in);
    size_t inLeft = run.inBytes;
    size_t produced = 0;

    // Adds the replacement, or just counts it; false when it does not fit.
    auto emit = [&](std::string_view bytes) {
        if (run.out) {
            if (run.outBytes - produced < bytes.size())
                return false;
            std::memcpy(run.out + produced, bytes.data(), bytes.size());
        }
        produced += bytes.size();
        return true;
    };

    bool flushed = false;
    // After the input is used up one more call without input is needed: a stateful charset may
    // still have to write its closing sequence.
    while (inLeft > 0 || !flushed) {
        char* dst = run.out ? run.out + produced : scratch;
        size_t dstLeft = run.out ? run.outBytes - produced : sizeof scratch;
        const size_t before = dstLeft;
        size_t result;
        if (inLeft > 0) {
            result = iconv(run.cd, &inPtr, &inLeft, &dst, &dstLeft);
        } else {
            result = iconv(run.cd, nullptr, nullptr, &dst, &dstLeft);  // shift state back
            flushed = result != static_cast<size_t>(-1);
        }
        // Counted before the result is looked at, because iconv can write output and then stop
        // with an error.
        produced += before - dstLeft;
        if (result != static_cast<size_t>(-1))
            continue;
        const int error = errno;
        // A full scratch area only means another turn when counting, while a full caller's buffer
        // is a failure.
        if (error == E2BIG) {
            if (run.out)
                return -1;
            continue;
        }
        // EILSEQ is an invalid or unmappable sequence and EINVAL one cut off at the end of the
        // input. An error with no input left comes from the closing call and cannot be skipped.
        if ((error != EILSEQ && error != EINVAL) || inLeft == 0)
            return -1;
        if (run.onInvalid == OnInvalid::Fail || !emit(run.replacement))
            return -1;
        // A cut-off sequence takes all the remaining bytes, so it yields one replacement;
        // otherwise the skip function decides.
        const size_t skip = error == EINVAL ? inLeft : run.skip(inPtr, inLeft);
        inPtr += skip;
        inLeft -= skip;
    }
    return static_cast<long>(produced);
}

size_t SkipByte(const char*, size_t) { return 1; }

// A surrogate pair is one character and gets one replacement, so all 4 bytes are skipped: D83D
// DE00 turns into a single "?" in CP1252. A lone surrogate takes 2 bytes.
size_t SkipUtf16(const char* at, size_t left)
{
    if (left < 2 * sizeof(char16_t))
        return left;
    char16_t units[2];
    std::memcpy(units, at, sizeof units);
    return IsHighSurrogate(units[0]) && IsLowSurrogate(units[1]) ? sizeof units : sizeof(char16_t);
}

// The unit is static because the returned view points to it.
std::string_view Utf16Replacement()
{
    static const char16_t unit = 0xFFFD;
    return {reinterpret_cast<const char*>(&unit), sizeof unit};
}

// count is called first with an empty span, which asks for the size, then with a buffer of exactly
// that size. A second pass that yields another length is a failure, so the result never has
// unfilled units at its end.
template <typename Result, typename Count>
std::optional<Result> ConvertWhole(std::size_t inSize, Count count)
{
    if (inSize == 0)
        return Result();
    const long needed = count(std::span<typename Result::value_type>());
    if (needed < 0)
        return std::nullopt;
    Result result(static_cast<size_t>(needed), typename Result::value_type());
    if (needed > 0 && count(std::span<typename Result::value_type>(result.data(), result.size())) != needed)
        return std::nullopt;
    return result;
}

}  // namespace

// The code page must be in the table and iconv must be able to open it; otherwise the setting
// stays as it was. The trial converter is closed at once.
bool SetAnsiCodePage(unsigned codePage)
{
    const char* charset = CharsetOf(codePage);
    if (!charset)
        return false;
    iconv_t cd = iconv_open(kUtf16, charset);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    iconv_close(cd);
    g_ansiCodePage.store(codePage, std::memory_order_relaxed);
    return true;
}

unsigned GetAnsiCodePage()
{
    return g_ansiCodePage.load(std::memory_order_relaxed);
}

namespace {

// Counts in UTF-16 units while Convert counts in bytes, hence the division by 2. An empty output
// span asks for the count alone.
long CharsetToUtf16Units(const char* charset, std::string_view in, std::span<char16_t> out, OnInvalid onInvalid)
{
    if (in.empty())
        return 0;
    if (!charset)
        return -1;
    const Run run{Converter(kUtf16, charset), in.data(), in.size(),
                  out.empty() ? nullptr : reinterpret_cast<char*>(out.data()), out.size_bytes(),
                  Utf16Replacement(), onInvalid, SkipByte};
    const long bytes = Convert(run);
    return bytes < 0 ? -1 : bytes / static_cast<long>(sizeof(char16_t));
}

}  // namespace

long MultiByteToUtf16(CodePage page, std::string_view in, std::span<char16_t> out, OnInvalid onInvalid)
{
    return CharsetToUtf16Units(CharsetOf(page), in, out, onInvalid);
}

namespace {

long Utf16ToCharsetBytes(const char* charset, std::u16string_view in, std::span<char> out, OnInvalid onInvalid)
{
    if (in.empty())
        return 0;
    const bool toUtf8 = charset && std::strcmp(charset, "UTF-8") == 0;
    // The replacement has to be in the target charset already, as emit copies it unconverted:
    // U+FFFD in its three UTF-8 bytes, or a question mark for code pages.
    const Run run{Converter(charset ? charset : "", kUtf16), reinterpret_cast<const char*>(in.data()),
                  in.size() * sizeof(char16_t), out.empty() ? nullptr : out.data(), out.size(),
                  toUtf8 ? std::string_view("\xEF\xBF\xBD") : std::string_view("?"), onInvalid, SkipUtf16};
    return Convert(run);
}

}  // namespace

long Utf16ToMultiByte(CodePage page, std::u16string_view in, std::span<char> out, OnInvalid onInvalid)
{
    return Utf16ToCharsetBytes(CharsetOf(page), in, out, onInvalid);
}

namespace {

// Text of seven-bit units only reads the same in UTF-8 and UTF-16, and in
// every ANSI code page but JOHAB: such text (file names, keys, most metadata)
// is widened or narrowed unit by unit, without opening a converter (which maps
// the charset modules on first use).
template <typename Unit>
bool SevenBitOnly(std::basic_string_view<Unit> in)
{
    // The cast matters where char is signed: the byte 0xE9 would be negative there and pass as
    // seven-bit.
    for (const Unit unit : in)
        if (static_cast<std::make_unsigned_t<Unit>>(unit) >= 0x80)
            return false;
    return true;
}

}  // namespace

// Seven-bit text cannot be invalid, so onInvalid only matters past the shortcut. Empty text takes
// the shortcut as well.
std::optional<std::u16string> Utf8ToUtf16(std::string_view in, OnInvalid onInvalid)
{
    if (SevenBitOnly(in))
        return std::u16string(in.begin(), in.end());
    return ConvertWhole<std::u16string>(in.size(), [&](std::span<char16_t> out) {
        return MultiByteToUtf16(CodePage::Utf8, in, out, onInvalid);
    });
}

std::optional<std::string> Utf16ToUtf8(std::u16string_view in, OnInvalid onInvalid)
{
    if (SevenBitOnly(in))
        return std::string(in.begin(), in.end());
    return ConvertWhole<std::string>(in.size(), [&](std::span<char> out) {
        return Utf16ToMultiByte(CodePage::Utf8, in, out, onInvalid);
    });
}

// The shortcut also depends on the current code page: under JOHAB a backslash byte has to go
// through the converter.
std::optional<std::u16string> AnsiToUtf16(std::string_view in, OnInvalid onInvalid)
{
    if (SevenBitOnly(in) && AnsiReadsSevenBitAsIs())
        return std::u16string(in.begin(), in.end());
    return ConvertWhole<std::u16string>(in.size(), [&](std::span<char16_t> out) {
        return MultiByteToUtf16(CodePage::Ansi, in, out, onInvalid);
    });
}

namespace {

struct CharsetAlias {
    const char* name;
    unsigned number;
};

constexpr CharsetAlias kCharsetAliases[] = {
    {"gb2312", 936},       {"gb-2312", 936},       {"gbk", 936},          {"cp936", 936},
    {"x-gbk", 936},        {"gb18030", 54936},     {"gb-18030", 54936},   {"big5", 950},
    {"cp950", 950},        {"shift_jis", 932},     {"shift-jis", 932},    {"sjis", 932},
    {"cp932", 932},        {"windows-31j", 932},   {"euc-kr", 949},       {"cp949", 949},
    {"ks_c_5601-1987", 949}, {"windows-874", 874}, {"windows-1250", 1250}, {"windows-1251", 1251},
    {"windows-1252", 1252}, {"windows-1253", 1253}, {"windows-1254", 1254}, {"windows-1255", 1255},
    {"windows-1256", 1256}, {"windows-1257", 1257}, {"windows-1258", 1258}, {"iso-8859-1", 28591},
    {"latin1", 28591},     {"us-ascii", 20127},    {"ascii", 20127},      {"utf-8", 65001},
    {"utf8", 65001},
};

// Only the first argument is lowered, and only A to Z, so names in the alias table must be written
// in lower case.
bool SameNameNoCase(std::string_view a, const char* b)
{
    const std::size_t length = std::strlen(b);
    if (a.size() != length)
        return false;
    for (std::size_t i = 0; i < length; ++i) {
        char c = a[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != b[i])
            return false;
    }
    return true;
}

}  // namespace

// 0 means an unknown name. It is not in the code page table either, so CharsetToUtf16 passes it on
// and gets nullopt.
unsigned CodePageOfCharset(std::string_view name)
{
    for (const CharsetAlias& alias : kCharsetAliases)
        if (SameNameNoCase(name, alias.name))
            return alias.number;
    return 0;
}

// An unknown code page gives nullopt even for empty text, because it is checked before
// ConvertWhole returns its empty result.
std::optional<std::u16string> CodePageToUtf16(unsigned codePage, std::string_view in, OnInvalid onInvalid)
{
    const char* charset = CharsetOf(codePage);
    if (!charset)
        return std::nullopt;
    return ConvertWhole<std::u16string>(in.size(), [&](std::span<char16_t> out) {
        return CharsetToUtf16Units(charset, in, out, onInvalid);
    });
}

std::optional<std::string> Utf16ToCodePage(unsigned codePage, std::u16string_view in, OnInvalid onInvalid)
{
    const char* charset = CharsetOf(codePage);
    if (!charset)
        return std::nullopt;
    return ConvertWhole<std::string>(in.size(), [&](std::span<char> out) {
        return Utf16ToCharsetBytes(charset, in, out, onInvalid);
    });
}

std::optional<std::u16string> CharsetToUtf16(std::string_view charset, std::string_view in, OnInvalid onInvalid)
{
    return CodePageToUtf16(CodePageOfCharset(charset), in, onInvalid);
}

std::optional<std::string> Utf16ToAnsi(std::u16string_view in, OnInvalid onInvalid)
{
    if (SevenBitOnly(in) && AnsiReadsSevenBitAsIs())
        return std::string(in.begin(), in.end());
    return ConvertWhole<std::string>(in.size(), [&](std::span<char> out) {
        return Utf16ToMultiByte(CodePage::Ansi, in, out, onInvalid);
    });
}

// Strict: an invalid or cut-off sequence fails the whole text, with no replacement.
std::optional<std::string> CharsetToUtf8(std::string_view charset, std::string_view in)
{
    // iconv_open needs a terminated string, which a string_view does not promise. Such a temporary
    // name could not be kept by the converter cache.
    const std::string name(charset);
    iconv_t cd = iconv_open("UTF-8", name.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    // A first guess, 36 bytes for 10 bytes of input; the loop doubles it when it proves too small.
    std::string out(in.size() * 2 + 16, '\0');
    char* inPtr = const_cast<char*>(in.data());
    size_t inLeft = in.size();
    size_t done = 0;
    bool ok = true;
    while (true) {
        // Computed anew on each turn because resize may move the buffer.
        char* dst = out.data() + done;
        size_t dstLeft = out.size() - done;
        const size_t result = inLeft > 0 ? iconv(cd, &inPtr, &inLeft, &dst, &dstLeft)
                                         : iconv(cd, nullptr, nullptr, &dst, &dstLeft);
        done = out.size() - dstLeft;
        if (result != static_cast<size_t>(-1)) {
            if (inLeft == 0)
                break;
            continue;
        }
        if (errno != E2BIG) {
            ok = false;
            break;
        }
        // The converter keeps its place in the input, so the next turn goes on behind the bytes
        // already done.
        out.resize(out.size() * 2);
    }
    iconv_close(cd);
    if (!ok)
        return std::nullopt;
    out.resize(done);
    // The result must itself be valid UTF-8 (no encoded surrogates).
    if (!Utf8ToUtf16(out, OnInvalid::Fail))
        return std::nullopt;
    return out;
}

}  // namespace platform

