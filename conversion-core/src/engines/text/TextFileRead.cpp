/*
 * Turns a plain-text source, in a file or in memory, into UTF-16 after working out its encoding
 * from the bytes. Construction leads into DetectEncoding, which looks for a mark and otherwise
 * feeds the bytes window by window to an EncodingCensus. ReadAllText then picks the matching
 * decoder and fills either one string or, slice by slice, a CTextStore. Both stages get their
 * bytes through ReadRange, which hides where the source lies. Decoding releases the source, so the
 * text is handed out once and a later call adds nothing.
 */
#include "engines/text/TextFileRead.h"

#include "engines/text/TextStore.h"

#include <cstring>

#include <algorithm>
#include <new>
#include <string>

#include "core/CoreStreams.h"
#include "platform/CodePage.h"

namespace textdecode {

namespace {

constexpr char16_t kReplacement = 0xFFFD;

bool IsContinuation(uint8_t byte)
{
    return (byte & 0xC0) == 0x80;
}

// Leading one bits after the first of a lead byte 11xxxxxx.
int ContinuationCount(uint8_t lead)
{
    // 0xC3 gives 1, 0xE4 gives 2 and 0xF0 gives 3, but 0xFF runs through all the bits and gives 7.
    // A decoder therefore has to bound the lead byte before it uses the count.
    int count = 0;
    for (uint8_t bit = 0x40; bit && (lead & bit); bit >>= 1)
        ++count;
    return count;
}

}  // namespace

bool IsUtf8Content(std::string_view bytes)
{
    // Continuation bytes still owed to the last lead. Only this pattern is tested here, not
    // whether the code point is a valid one.
    int expected = 0;
    bool high = false;
    for (char c : bytes) {
        const auto byte = static_cast<uint8_t>(c);
        if (byte >= 0x80)
            high = true;
        if (expected > 0) {
            if (!IsContinuation(byte))
                return false;
            --expected;
        } else if (byte >= 0xC0) {
            expected = ContinuationCount(byte);
        } else if (byte >= 0x80) {
            return false;
        }
    }
    // Pure ASCII answers false, because it says nothing for UTF-8 over GBK.
    return high;
}

namespace {

char16_t UnitAt(std::string_view bytes, size_t index, bool bigEndian)
{
    // The casts to uint8_t come before the shift, since a signed char of 0x80 or above would
    // otherwise spread its sign into the other byte. `index` must be below half the size.
    const auto first = static_cast<uint8_t>(bytes[2 * index]), second = static_cast<uint8_t>(bytes[2 * index + 1]);
    return bigEndian ? static_cast<char16_t>(first << 8 | second) : static_cast<char16_t>(second << 8 | first);
}

// Units of the scripts and marks a text source is made of.
bool IsLikelyTextUnit(char16_t unit)
{
    return unit == 9 || unit == 10 || unit == 13 || (unit >= 0x20 && unit < 0x7F) || (unit >= 0xA0 && unit < 0x250) ||
           (unit >= 0x370 && unit < 0x530) || (unit >= 0x2000 && unit < 0x2070) || (unit >= 0x3000 && unit < 0x3100) ||
           (unit >= 0x4E00 && unit < 0xA000) || (unit >= 0xAC00 && unit < 0xD7B0) || (unit >= 0xFF00 && unit < 0xFFF0);
}

// Share of likely units in one byte order, surrogate pairs counting as likely.
double TextShare(std::string_view bytes, bool bigEndian)
{
    const size_t units = bytes.size() / 2;
    size_t likely = 0;
    for (size_t i = 0; i < units; ++i) {
        const char16_t unit = UnitAt(bytes, i, bigEndian);
        // A lead counts only together with its trail, and the extra step of `i` keeps the trail
        // from being judged again. A lone surrogate adds nothing and so lowers the share.
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < units) {
            const char16_t next = UnitAt(bytes, i + 1, bigEndian);
            if (next >= 0xDC00 && next < 0xE000) {
                likely += 2;
                ++i;
            }
        } else if (IsLikelyTextUnit(unit)) {
            ++likely;
        }
    }
    return units ? static_cast<double>(likely) / static_cast<double>(units) : 0.0;
}

constexpr double kUtf16Share = 0.95;

}  // namespace

int GuessUtf16Order(std::string_view bytes, bool withoutZeros)
{
    const size_t units = bytes.size() / 2;
    if (units == 0 || bytes.size() % 2 != 0)
        return 0;
    size_t zeros = 0;
    for (char c : bytes)
        zeros += c == 0;
    if (zeros == 0) {
        // Only text that is not GBK either may be UTF-16 without any zero byte.
        char16_t probe[1];
        if (!withoutZeros || platform::MultiByteToUtf16(platform::CodePage::Ansi, bytes,
                                                        std::span<char16_t>(probe, 0), platform::OnInvalid::Fail) >= 0)
            return 0;
        return TextShare(bytes, false) >= kUtf16Share ? 1 : 0;
    }
    // Line ends and other ASCII put zero bytes into UTF-16 text; a stray
    // zero byte or two in GBK or UTF-8 text does not.
    if (zeros < 2 || zeros * 512 < units)
        return 0;
    // The zero count does not tell the byte order, so both orders are scored. When both reach the
    // limit with equal shares, little-endian wins.
    const double little = TextShare(bytes, false), big = TextShare(bytes, true);
    if (little >= kUtf16Share && little >= big)
        return 1;
    if (big >= kUtf16Share)
        return 2;
    return 0;
}

void DecodeUtf8(std::string_view bytes, std::u16string& out)
{
    const size_t size = bytes.size();
    size_t i = 0;
    while (i < size) {
        const auto lead = static_cast<uint8_t>(bytes[i]);
        if (lead < 0x80) {
            if (lead != 0)
                out.push_back(lead);
            ++i;
            continue;
        }
        // Stray continuation bytes and leads from 0xF8 up become -1. What remains is 1 to 3, which
        // keeps the index into kMinimum within its four entries.
        int extra = lead >= 0xC0 && lead < 0xF8 ? ContinuationCount(lead) : -1;
        bool whole = extra > 0 && i + extra < size;
        for (int k = 1; whole && k <= extra; ++k)
            whole = IsContinuation(static_cast<uint8_t>(bytes[i + k]));
        if (!whole) {
            // The lead or stray byte alone is replaced; decoding goes on
            // with the byte after it.
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        // The mask leaves the payload of the lead: 0x1F, 0x0F or 0x07 for 1, 2 or 3 continuation
        // bytes. E4 B8 AD starts with 4, becomes 0x138 and then 0x4E2D.
        uint32_t code = lead & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k)
            code = code << 6 | (static_cast<uint8_t>(bytes[i + k]) & 0x3F);
        // Smallest code point each length may carry, which refuses overlong forms. C0 80 would
        // give 0, below 0x80, so the lead becomes U+FFFD and decoding goes on at 80, which becomes
        // a second one.
        static const uint32_t kMinimum[4] = {0, 0x80, 0x800, 0x10000};
        if (code < kMinimum[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        if (code >= 0x10000) {
            // U+1F600 leaves 0xF600 here; its upper bits 0x3D give D83D and its lower ten bits
            // 0x200 give DE00.
            code -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(code));
        }
        i += extra + 1;
    }
}

void DecodeUtf16(std::string_view bytes, bool bigEndian, std::u16string& out)
{
    // An odd last byte is no unit.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto first = static_cast<uint8_t>(bytes[i]), second = static_cast<uint8_t>(bytes[i + 1]);
        const char16_t unit = bigEndian ? static_cast<char16_t>(first << 8 | second)
                                        : static_cast<char16_t>(second << 8 | first);
        if (unit != 0)
            out.push_back(unit);
    }
}

void DecodeGbk(std::string_view bytes, std::u16string& out)
{
    // A zero byte is never part of a two-byte character, so dropping them
    // first keeps every character whole.
    std::string text;
    text.reserve(bytes.size());
    for (char c : bytes)
        if (c != 0)
            text.push_back(c);
    if (text.empty())
        return;
    // The text is appended: what `out` held before stays, and the units are converted straight
    // into the new room behind it.
    const size_t start = out.size();
    out.resize(start + text.size());
    const long units = platform::MultiByteToUtf16(platform::CodePage::Ansi, text,
                                                  std::span<char16_t>(out.data() + start, text.size()));
    if (units >= 0) {
        out.resize(start + static_cast<size_t>(units));
        return;
    }
    // No converter: keep the ASCII and mark the rest.
    out.resize(start);
    // This goes byte by byte, so a two-byte character becomes two units: two marks, or a mark and
    // an ASCII character when its second byte is below 0x80.
    for (char c : text)
        out.push_back(static_cast<uint8_t>(c) < 0x80 ? static_cast<char16_t>(c) : kReplacement);
}

void EncodingCensus::FeedUnits(std::string_view bytes, bool bigEndian, Share& share)
{
    // As TextShare: a lead surrogate and the trail after it count two, a
    // lead without its trail nothing.
    for (size_t i = 0; i < bytes.size() / 2; ++i) {
        const char16_t unit = UnitAt(bytes, i, bigEndian);
        // The flag lives in the Share and not in a local, because a lead can be the last unit of
        // one window and its trail the first of the next. A unit that is no trail falls through
        // and is judged on its own, possibly as a new lead.
        if (share.pendingLead) {
            share.pendingLead = false;
            if (unit >= 0xDC00 && unit < 0xE000) {
                share.likely += 2;
                continue;
            }
        }
        if (unit >= 0xD800 && unit < 0xDC00)
            share.pendingLead = true;
        else if (IsLikelyTextUnit(unit))
            ++share.likely;
    }
}

void EncodingCensus::Feed(std::string_view bytes)
{
    m_bytes += bytes.size();
    for (char c : bytes) {
        const auto byte = static_cast<uint8_t>(c);
        m_zeros += byte == 0;
        if (byte >= 0x80)
            m_high = true;
        // Once the pattern has failed, the loop still runs on for the zero count, which Utf16Order
        // needs over all the bytes.
        if (m_utf8Failed)
            continue;
        if (m_expected > 0) {
            if (!IsContinuation(byte))
                m_utf8Failed = true;
            else
                --m_expected;
        } else if (byte >= 0xC0) {
            m_expected = ContinuationCount(byte);
        } else if (byte >= 0x80) {
            m_utf8Failed = true;
        }
    }
    // Both orders are scored side by side, as the choice is made only after the last window. A
    // window of odd size would lose its last byte here and shift the pairing of those after it.
    FeedUnits(bytes, false, m_little);
    FeedUnits(bytes, true, m_big);
}

double EncodingCensus::ShareOf(const Share& share) const
{
    const size_t units = m_bytes / 2;
    return units ? static_cast<double>(share.likely) / static_cast<double>(units) : 0.0;
}

// `gbk` matters only for bytes without any zero and with `withoutZeros` set; otherwise its value
// has no effect.
int EncodingCensus::Utf16Order(bool withoutZeros, bool gbk) const
{
    const size_t units = m_bytes / 2;
    if (units == 0 || m_bytes % 2 != 0)
        return 0;
    if (m_zeros == 0) {
        if (!withoutZeros || gbk)
            return 0;
        return ShareOf(m_little) >= kUtf16Share ? 1 : 0;
    }
    // At least two zero bytes and at least one for every 512 units are needed: 5120 units with 9
    // zeros are refused, with 10 they go on to the shares.
    if (m_zeros < 2 || m_zeros * 512 < units)
        return 0;
    const double little = ShareOf(m_little), big = ShareOf(m_big);
    if (little >= kUtf16Share && little >= big)
        return 1;
    if (big >= kUtf16Share)
        return 2;
    return 0;
}

bool IsGbk(std::string_view bytes)
{
    // The array only gives the empty span a valid pointer. The sign of the result is the whole
    // answer.
    char16_t probe[1];
    return platform::MultiByteToUtf16(platform::CodePage::Ansi, bytes, std::span<char16_t>(probe, 0),
                                      platform::OnInvalid::Fail) >= 0;
}

}  // namespace textdecode

namespace {

// Bytes the detection reads at a time (even: whole UTF-16 units).
constexpr size_t kDetectWindow = 64 * 1024;

}  // namespace

void CTextFileRead::SourceCloser::operator()(IEosStream* stream) const
{
    // The header merely declares IEosStream. The delete has to stand where the type is complete,
    // or its destructor would not be run properly.
    delete stream;
}

CTextFileRead::CTextFileRead(const char16_t* path)
{
    int64_t size = 0;
    m_file.reset(path ? OpenSourceFile(path, size, INT32_MAX) : nullptr);
    if (!m_file)
        return;
    // Size and open flag must be set before DetectEncoding: it reads through ReadRange, which
    // checks against m_size, and it reports a failed read by clearing m_open.
    m_size = static_cast<size_t>(size);
    m_open = true;
    DetectEncoding();
    if (!m_open)
        m_file.reset();
}

CTextFileRead CTextFileRead::FromBytes(std::vector<uint8_t> bytes)
{
    CTextFileRead reader;
    // When the memory cannot be had, the reader comes back closed, so the caller has to ask
    // IsOpen.
    if (!reader.m_bytes.Allocate(bytes.size()))
        return reader;
    // data() of an empty vector may be null, which memcpy does not accept even for a length of
    // zero.
    if (!bytes.empty())
        std::memcpy(reader.m_bytes.data(), bytes.data(), bytes.size());
    reader.m_size = bytes.size();
    reader.m_open = true;
    reader.DetectEncoding();
    return reader;
}

void CTextFileRead::Close()
{
    // Size and encoding are kept, so GetFileSize and GetEncoding still answer after closing, while
    // IsEof turns true.
    m_open = false;
    m_bytes.Free();
    m_file.reset();
}

bool CTextFileRead::ReadRange(size_t from, size_t count, std::string& out) const
{
    // Written as a subtraction because `from + count` could wrap around. The first test guarantees
    // that `m_size - from` does not.
    if (from > m_size || count > m_size - from)
        return false;
    const size_t at = out.size();
    try {
        out.resize(at + count);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (count == 0)
        return true;
    if (!m_file) {
        // Once the bytes have been released their size no longer matches m_size, and a read of one
        // byte or more is refused instead of copying from freed memory.
        if (m_bytes.size() != m_size)
            return false;
        std::memcpy(out.data() + at, m_bytes.data() + from, count);
        return true;
    }
    int64_t got = 0;
    // A short read counts as a failure too. `out` is then cut back to its old length, so the
    // caller never sees a half-filled tail.
    if (m_file->Seek(static_cast<int64_t>(from), EOS_SEEK_BEGIN) != EOS_OK ||
        m_file->Read(out.data() + at, static_cast<int64_t>(count), got) != EOS_OK ||
        got != static_cast<int64_t>(count)) {
        out.resize(at);
        return false;
    }
    return true;
}

void CTextFileRead::DetectEncoding()
{
    std::string head;
    // A source of fewer than three bytes gives a shorter head, hence the size tests before each
    // mark.
    if (!ReadRange(0, std::min<size_t>(3, m_size), head)) {
        m_open = false;
        return;
    }
    const auto byte = [&head](size_t i) { return static_cast<uint8_t>(head[i]); };
    m_start = 0;
    if (head.size() >= 2 && byte(0) == 0xFF && byte(1) == 0xFE) {
        m_encoding = TextEncoding::Utf16LittleEndian;
        m_start = 2;
        return;
    }
    if (head.size() >= 2 && byte(0) == 0xFE && byte(1) == 0xFF) {
        m_encoding = TextEncoding::Utf16BigEndian;
        m_start = 2;
        return;
    }
    if (head.size() >= 2 && byte(0) == 0xEF && byte(1) == 0xBB) {
        // EF BB followed by anything but BF is settled as Ansi at once, without a census, and
        // nothing is skipped.
        if (head.size() >= 3 && byte(2) == 0xBF) {
            m_encoding = TextEncoding::Utf8;
            m_start = 3;
        } else {
            m_encoding = TextEncoding::Ansi;
        }
        return;
    }
    // The census of all the bytes, a window at a time.
    textdecode::EncodingCensus census;
    std::string window;
    for (size_t at = 0; at < m_size; at += kDetectWindow) {
        window.clear();
        if (!ReadRange(at, std::min(kDetectWindow, m_size - at), window)) {
            m_open = false;
            return;
        }
        census.Feed(window);
    }
    // A zero byte looks like an ordinary single byte to the UTF-8 pattern, so that test would not
    // rule out UTF-16. The test by zero bytes therefore goes first.
    if (int order = census.Utf16Order(false, false)) {
        m_encoding = order == 1 ? TextEncoding::Utf16LittleEndian : TextEncoding::Utf16BigEndian;
        return;
    }
    if (census.Utf8Content()) {
        m_encoding = TextEncoding::Utf8;
        return;
    }
    m_encoding = TextEncoding::Ansi;
    if (!census.ZeroFree())
        return;  // the last guess answers as the first
    // Whether the bytes are GBK, in pieces that end after a line feed (no
    // GBK character holds one), the first one that is not deciding.
    bool gbk = true;
    // Bytes behind the last line feed wait here for the next window, since a two-byte character
    // may be split at the window's edge.
    std::string pending;
    for (size_t at = 0; at < m_size && gbk; at += kDetectWindow) {
        if (!ReadRange(at, std::min(kDetectWindow, m_size - at), pending)) {
            m_open = false;
            return;
        }
        const size_t last = pending.rfind('\n');
        // Without a line feed the piece just grows, as ReadRange appends. A source with no line
        // feed at all is thus collected whole and tested after the loop.
        if (last == std::string::npos)
            continue;
        gbk = textdecode::IsGbk(std::string_view(pending).substr(0, last + 1));
        pending.erase(0, last + 1);
    }
    if (gbk && !pending.empty())
        gbk = textdecode::IsGbk(pending);
    // For bytes without zeros the answer is 0 or 1, so big-endian cannot come up here.
    if (census.Utf16Order(true, gbk) == 1)
        m_encoding = TextEncoding::Utf16LittleEndian;
}

bool CTextFileRead::ReadAllText(CTextStore& store)
{
    if (!m_open)
        return false;
    // A second call appends nothing and only finishes the store.
    if (m_done)
        return store.Finish();
    constexpr size_t kSlice = 256 * 1024;
    constexpr size_t kMore = 4096;  // read past a slice while its line feed is ahead
    const bool wide = m_encoding == TextEncoding::Utf16BigEndian || m_encoding == TextEncoding::Utf16LittleEndian;
    const bool big = m_encoding == TextEncoding::Utf16BigEndian;
    const size_t bodySize = m_size - m_start;
    std::string part;
    std::u16string slice;
    bool ok = true;
    for (size_t at = 0; at < bodySize && ok;) {
        size_t end = std::min(bodySize, at + kSlice);
        if (wide)
            end = at + (end - at) / 2 * 2;
        part.clear();
        ok = ReadRange(m_start + at, end - at, part);
        // The slice's bytes read so far cover the first `need`.
        const auto cover = [&](size_t need) {
            // Reads on in steps of up to 4096 bytes, each appended where the last ended, so `part`
            // stays one unbroken stretch from `at`. False with `ok` still true means that the body
            // has ended.
            while (ok && part.size() < need) {
                const size_t take = std::min(kMore, bodySize - at - part.size());
                if (take == 0)
                    return false;
                ok = ReadRange(m_start + at + part.size(), take, part);
            }
            return ok;
        };
        // Past the next line feed: a unit 000A (whole units from the slice's start), else a byte 0A.
        if (wide) {
            // Both bytes are tested, as 0A also occurs in other units: U+4E0A holds one and is no
            // line feed. `end` moves by two and stays on a unit's start.
            while (end + 1 < bodySize && cover(end + 2 - at) &&
                   !(part[end - at + (big ? 1 : 0)] == '\n' && part[end - at + (big ? 0 : 1)] == '\0'))
                end += 2;
            // Takes the line feed in. At the end of the body the limit also covers an odd last
            // byte, so `at` reaches bodySize and the outer loop ends.
            end = std::min(bodySize, end + 2);
        } else {
            while (end < bodySize && cover(end + 1 - at) && part[end - at] != '\n')
                ++end;
            end = std::min(bodySize, end + 1);
        }
        // The searches above also stop when a read fails, so the slice is checked once more before
        // it is decoded.
        if (!cover(end - at)) {
            ok = false;
            break;
        }
        // Bytes read beyond the line feed are dropped here; the next slice reads them again.
        part.resize(end - at);
        slice.clear();
        switch (m_encoding) {
        case TextEncoding::Utf8: textdecode::DecodeUtf8(part, slice); break;
        case TextEncoding::Utf16BigEndian:
        case TextEncoding::Utf16LittleEndian:
            textdecode::DecodeUtf16(part, big, slice);
            break;
        case TextEncoding::Ansi: textdecode::DecodeGbk(part, slice); break;
        }
        ok = store.Append(slice.data(), slice.size());
        at = end;
    }
    // Set and released even after a failed slice, so a failed transfer cannot be repeated with
    // this reader.
    m_done = true;
    m_bytes.Free();
    m_file.reset();
    // Finish stands first so that it runs even when `ok` is false.
    return store.Finish() && ok;
}

bool CTextFileRead::ReadAllText(std::u16string& text)
{
    // Cleared before the tests, so a second call returns true with an empty text.
    text.clear();
    if (!m_open)
        return false;
    if (m_done)
        return true;
    std::string body;
    if (!ReadRange(m_start, m_size - m_start, body))
        return false;
    // The source goes before decoding starts. Otherwise in-memory bytes, their copy in `body` and
    // the decoded text would all exist at once.
    m_bytes.Free();
    m_file.reset();
    // At most one unit per byte (GBK, UTF-8) or per two bytes (UTF-16).
    switch (m_encoding) {
    case TextEncoding::Utf8:
        text.reserve(body.size());
        textdecode::DecodeUtf8(body, text);
        break;
    case TextEncoding::Utf16BigEndian:
    case TextEncoding::Utf16LittleEndian:
        text.reserve(body.size() / 2);
        textdecode::DecodeUtf16(body, m_encoding == TextEncoding::Utf16BigEndian, text);
        break;
    case TextEncoding::Ansi:
        // 30000 bytes of two-byte characters reserve 30000 units and fill 15000. That exceeds the
        // 15000 + 3750 + 64 allowed below, so the spare room is given back.
        text.reserve(body.size());
        textdecode::DecodeGbk(body, text);
        break;
    }
    m_done = true;
    // GBK and UTF-8 take fewer units than bytes: the room reserved for one a byte goes.
    if (text.capacity() > text.size() + text.size() / 4 + 64)
        text.shrink_to_fit();
    return true;
}
