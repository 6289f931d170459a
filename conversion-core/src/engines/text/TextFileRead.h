#pragma once
// CTextFileRead: reads a plain-text source as UTF-16. The encoding
// comes from a byte-order mark (UTF-8, UTF-16 in either order), else from
// the bytes: well-formed UTF-8 with at least one non-ASCII byte is UTF-8,
// text whose zero bytes sit in one byte lane is UTF-16 without a mark,
// anything else is GBK. The mark is not part of the text.
//
// Decoding never drops more than it must: a byte that is not valid in its
// encoding becomes one U+FFFD, zero bytes (GBK) and zero units (UTF-8,
// UTF-16) are skipped, and a four-byte UTF-8 sequence becomes a surrogate
// pair.
//
// A file is read a window at a time, for the detection and again for the
// decoding into a store, so a long source is never in memory whole.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/PageBytes.h"

class CTextStore;
class IEosStream;

enum class TextEncoding : int32_t { Ansi = 0, Utf16BigEndian = 1, Utf16LittleEndian = 2, Utf8 = 3 };

class CTextFileBase
{
public:
    virtual ~CTextFileBase() = default;
    virtual void Close() = 0;
};

class CTextFileRead : public CTextFileBase
{
public:
    // Reads the file; a file that cannot be read leaves the reader closed.
    explicit CTextFileRead(const char16_t* path);
    // Decodes bytes already in memory (the reader is open).
    static CTextFileRead FromBytes(std::vector<uint8_t> bytes);

    void Close() override;
    bool IsOpen() const { return m_open; }
    // True once the text was handed out (or when nothing could be read).
    bool IsEof() const { return !m_open || m_done; }
    // Size of the file in bytes.
    uint32_t GetFileSize() const { return static_cast<uint32_t>(m_size); }
    TextEncoding GetEncoding() const { return m_encoding; }

    // The whole text; false when the file could not be read. An empty file
    // gives true and an empty text. The file's bytes go once decoded.
    bool ReadAllText(std::u16string& text);
    // The same text into a store, decoded a slice at a time (each slice ends
    // after a line feed, which no character of any of the encodings holds,
    // so the text is the one ReadAllText gives); false also when the store
    // fails.
    bool ReadAllText(CTextStore& store);

private:
    struct SourceCloser {
        void operator()(IEosStream* stream) const;
    };
    CTextFileRead() = default;
    void DetectEncoding();
    // Appends `count` bytes from byte `from` to `out`; false when they cannot be read.
    bool ReadRange(size_t from, size_t count, std::string& out) const;

    std::unique_ptr<IEosStream, SourceCloser> m_file;  // the source, read a window at a time
    CPageBytes m_bytes;  // bytes given in memory (FromBytes): gone once decoded
    size_t m_size = 0;   // bytes of the source
    size_t m_start = 0;  // first byte after the mark
    TextEncoding m_encoding = TextEncoding::Ansi;
    bool m_open = false;
    bool m_done = false;
};

// Inner steps, also used by the tests and the fuzz target.
namespace textdecode {
// Well-formed lead and continuation pattern with at least one byte of 0x80
// or above; a sequence cut off by the end does not fail.
bool IsUtf8Content(std::string_view bytes);
// UTF-16 without mark: 1 little-endian, 2 big-endian, 0 neither. Text
// with ASCII has its zero bytes in one lane; withoutZeros also takes text
// without any zero byte as little-endian when it is not GBK and its units
// are well-formed (no controls, paired surrogates).
int GuessUtf16Order(std::string_view bytes, bool withoutZeros);
void DecodeUtf8(std::string_view bytes, std::u16string& out);
void DecodeUtf16(std::string_view bytes, bool bigEndian, std::u16string& out);
void DecodeGbk(std::string_view bytes, std::u16string& out);

// What the detection asks of the bytes, gathered a window at a time: Feed
// takes the bytes in order, in windows of an even size but the last.
// Utf8Content and Utf16Order answer what IsUtf8Content and GuessUtf16Order
// answer of all the bytes fed; Utf16Order(true) needs, when ZeroFree, whether
// all the bytes are GBK (IsGbk, fed pieces that end after a line feed).
class EncodingCensus
{
public:
    void Feed(std::string_view bytes);
    bool Utf8Content() const { return !m_utf8Failed && m_high; }
    bool ZeroFree() const { return m_zeros == 0; }
    int Utf16Order(bool withoutZeros, bool gbk) const;

private:
    struct Share {
        bool pendingLead = false;
        size_t likely = 0;
    };
    void FeedUnits(std::string_view bytes, bool bigEndian, Share& share);
    double ShareOf(const Share& share) const;

    size_t m_bytes = 0;
    size_t m_zeros = 0;
    Share m_little, m_big;
    int m_expected = 0;
    bool m_high = false;
    bool m_utf8Failed = false;
};
// True when every character of `bytes` is GBK (what GuessUtf16Order's
// probe asks).
bool IsGbk(std::string_view bytes);
}  // namespace textdecode
