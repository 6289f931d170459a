/*
 * Turns stored bytes into values: the version out of a file header, fields out of an archived
 * item, and text into fixed ANSI fields. The field readers go through Take, which holds the bounds
 * check and moves the shared position, so fields must be read in the order they were stored. A
 * failure is sticky: it uses up the rest of the input, and later reads fail as well.
 */
#include "ZidFormat.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "platform/CodePage.h"

namespace zid {

namespace {

// The decimal value of the leading digits of text; 0 when there are none.
unsigned LeadingDecimal(std::u16string_view text)
{
    unsigned value = 0;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9')
            break;
        value = value * 10 + static_cast<unsigned>(c - u'0');
        if (value > 0xFFFF)
            break;
    }
    return value;
}

}  // namespace

void ReadVersion(const uint8_t header[kHeaderBytes], uint8_t& major, uint8_t& minor)
{
    if (header[11] == 0 && header[12] == 0 && header[13] == 0) {
        major = header[14];
        minor = header[15];
        return;
    }
    size_t length = 0;
    while (length < 16 && header[length] != 0)
        ++length;
    std::optional<std::u16string> text =
        platform::AnsiToUtf16(std::string_view(reinterpret_cast<const char*>(header), length));
    std::u16string tail = text ? *text : std::u16string();
    // Example: bytes 0 to 15 reading "Korrind ZID 2.05" leave the tail "2.05"; major is its first
    // character, 2, and minor its last two, 05, so 5.
    if (tail.size() > 4)
        tail.erase(0, tail.size() - 4);
    major = tail.empty() ? 0 : static_cast<uint8_t>(LeadingDecimal(tail.substr(0, 1)));
    minor = static_cast<uint8_t>(LeadingDecimal(tail.size() >= 2 ? std::u16string_view(tail).substr(tail.size() - 2)
                                                                 : std::u16string_view(tail)));
}

bool ArchiveReader::Take(size_t n, const uint8_t*& p)
{
    // m_at never exceeds m_size, so this subtraction cannot wrap, whereas m_at + n could for a
    // huge n.
    if (m_failed || n > m_size - m_at) {
        m_failed = true;
        m_at = m_size;
        return false;
    }
    p = m_data + m_at;
    m_at += n;
    return true;
}

uint8_t ArchiveReader::Byte()
{
    const uint8_t* p = nullptr;
    return Take(1, p) ? p[0] : 0;
}

uint16_t ArchiveReader::Word()
{
    const uint8_t* p = nullptr;
    return Take(2, p) ? Get16(p) : 0;
}

uint32_t ArchiveReader::Dword()
{
    const uint8_t* p = nullptr;
    return Take(4, p) ? Get32(p) : 0;
}

bool ArchiveReader::Block(void* out, size_t n)
{
    const uint8_t* p = nullptr;
    // On failure out keeps its old contents, unlike the number readers, which return 0; ReadRecord
    // clears its record first for that reason.
    if (!Take(n, p))
        return false;
    if (out != nullptr && n > 0)
        std::memcpy(out, p, n);
    return true;
}

std::u16string ArchiveReader::String()
{
    // The length coding: a byte, 0xFF then a word, 0xFFFE as the UTF-16 mark
    // (the length follows again), 0xFFFF then a dword, 0xFFFFFFFF then 64 bits.
    bool wide = false;
    uint64_t length = 0;
    for (int round = 0; round < 2; ++round) {
        length = Byte();
        if (length == 0xFF) {
            length = Word();
            // Example: FF FE FF 03 sets wide, and the second round reads 3 as the length, so 6
            // bytes of UTF-16 follow. Once wide is set, a second 0xFFFE is taken as a plain length
            // of 65534.
            if (length == 0xFFFE && !wide) {
                wide = true;
                continue;
            }
            if (length == 0xFFFF) {
                length = Dword();
                if (length == 0xFFFFFFFF) {
                    uint32_t low = Dword();
                    uint32_t high = Dword();
                    length = static_cast<uint64_t>(high) << 32 | low;
                    if (length > 0x7FFFFFFF)
                        m_failed = true;
                }
            }
        }
        break;
    }
    if (m_failed)
        return {};
    const uint8_t* p = nullptr;
    if (wide) {
        if (length > Remaining() / 2 || !Take(static_cast<size_t>(length) * 2, p)) {
            m_failed = true;
            return {};
        }
        std::u16string out(static_cast<size_t>(length), u'\0');
        for (size_t k = 0; k < out.size(); ++k)
            out[k] = static_cast<char16_t>(Get16(p + 2 * k));
        return out;
    }
    if (length > Remaining() || !Take(static_cast<size_t>(length), p)) {
        m_failed = true;
        return {};
    }
    // Text that cannot be converted gives an empty string without setting the failed flag; its
    // bytes are already consumed, so the next field still reads correctly.
    std::optional<std::u16string> text =
        platform::AnsiToUtf16(std::string_view(reinterpret_cast<const char*>(p), static_cast<size_t>(length)));
    return text ? *text : std::u16string();
}

void StoreAnsi(const std::u16string& text, char* field, size_t maxBytes)
{
    std::optional<std::string> ansi = platform::Utf16ToAnsi(text);
    std::string bytes = ansi ? *ansi : std::string();
    // GBK: a byte from 0x81 leads a two-byte character.
    size_t cut = 0;
    while (cut < bytes.size()) {
        size_t width = static_cast<uint8_t>(bytes[cut]) >= 0x81 ? 2 : 1;
        // Stops before a character that would not fit whole, or whose second byte is missing. With
        // maxBytes 3, two double-byte characters are cut to 2 bytes, not 3.
        if (cut + width > maxBytes || cut + width > bytes.size())
            break;
        cut += width;
    }
    // Clearing the whole field ends the text with a zero and also makes equal names equal in every
    // byte, which MatchMedia needs for its memcmp.
    std::memset(field, 0, maxBytes + 1);
    std::memcpy(field, bytes.data(), cut);
}

}  // namespace zid
