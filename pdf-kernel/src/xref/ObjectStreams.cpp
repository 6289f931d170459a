// Objects inside object streams: a stream's header is read once and its
// decoded bytes kept, so each member is parsed only when it is asked for.
#include <algorithm>
#include <cstdint>
#include <memory>

#include "hul/PdfParser.h"
#include "hul/XRefTable.h"

namespace {

// An object stream whose decoded bytes pass this is parsed whole, in order.
constexpr int64_t kMaxIndexedBytes = int64_t{64} << 20;
// Decoded bytes kept over all object streams; past it the others are let go
// (and decoded again when one of their members is asked for).
constexpr int64_t kKeptMemberBytes = int64_t{32} << 20;
constexpr int64_t kReadBlock = 16384;

// The bytes of one object stream from a position on; each parse has its own,
// and holds the bytes while the table lets them go.
class CPdfMemberBytes : public CPDFStream {
public:
    CPdfMemberBytes(std::shared_ptr<const std::vector<uint8_t>> bytes, int64_t start)
        : m_bytes(std::move(bytes)), m_start(std::min<int64_t>(start, static_cast<int64_t>(m_bytes->size())))
    {
        CPdfMemberBytes::Rewind();
    }
    bool Rewind() override
    {
        SetBuffer(m_bytes->data() + m_start, m_bytes->data() + m_bytes->size());
        return true;
    }
    int64_t GetPos() const override { return m_cursor - (m_bytes->data() + m_start); }
    bool Seek(int64_t position) override
    {
        Rewind();
        m_cursor += std::clamp<int64_t>(position, 0, m_end - m_cursor);
        return true;
    }
    int64_t GetLength() const override { return static_cast<int64_t>(m_bytes->size()) - m_start; }
    int32_t GetKind() const override { return PDFSTREAM_READER; }
    bool Fill() override { return false; }

private:
    std::shared_ptr<const std::vector<uint8_t>> m_bytes;
    int64_t m_start;
};

// White space as the lexer reads it.
bool IsHeaderWhite(uint8_t c)
{
    return c == 9 || c == 10 || c == 11 || c == 12 || c == 13 || c == 32;
}

bool EndsToken(uint8_t c)
{
    return IsHeaderWhite(c) || c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' ||
           c == '}' || c == '/' || c == '%';
}

bool StartsObject(uint8_t c)
{
    return (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '/' || c == '(' || c == '<' || c == '[' ||
           c == 't' || c == 'f' || c == 'n';
}

// Offsets that rise, lie within the bytes and each stand on the start of a
// value (after white space), behind the header.
bool UsableOffsets(const PdfObjectStreamMembers& stream, const std::vector<uint8_t>& bytes, int64_t headerEnd)
{
    const auto size = static_cast<int64_t>(bytes.size());
    if (stream.first < headerEnd || stream.first > size)
        return false;
    int64_t previous = -1;
    for (const auto& [number, offset] : stream.members) {
        if (offset <= previous || offset > size - stream.first)
            return false;
        previous = offset;
        int64_t at = stream.first + offset;
        while (at < size && IsHeaderWhite(bytes[at]))
            ++at;
        if (at >= size || !StartsObject(bytes[at]) || (at > 0 && !EndsToken(bytes[at - 1])))
            return false;
    }
    return true;
}

// The header's count pairs when it holds plain digits between white space
// alone (else the lexer reads it); end: the position behind the last number.
bool ReadPlainHeader(const std::vector<uint8_t>& bytes, int32_t count,
                     std::vector<std::pair<int32_t, int32_t>>* members, int64_t* end)
{
    const size_t size = bytes.size();
    size_t at = 0;
    int32_t pair[2] = {};
    for (int32_t k = 0; k < count; ++k) {
        for (int32_t& value : pair) {
            while (at < size && IsHeaderWhite(bytes[at]))
                ++at;
            if (at >= size || bytes[at] < '0' || bytes[at] > '9')
                return false;
            int64_t number = 0;
            for (; at < size && bytes[at] >= '0' && bytes[at] <= '9'; ++at) {
                number = number * 10 + (bytes[at] - '0');
                if (number > INT32_MAX)
                    return false;
            }
            if (at < size && !IsHeaderWhite(bytes[at]))
                return false;
            value = static_cast<int32_t>(number);
        }
        members->emplace_back(pair[0], pair[1]);
    }
    *end = static_cast<int64_t>(at);
    return true;
}

}  // namespace

bool CILXRefTable::ReadObjectStreamBytes(int32_t streamNum, PdfObjectStreamMembers* stream,
                                         CHULObjectHandle* dict)
{
    const XRefEntry* streamEntry = GetEntry(streamNum);
    if (!streamEntry)
        return false;
    CHULObjectHandle value;
    FetchObject(&value, streamNum, streamEntry->generation);
    if (value.GetType() != PDFOBJ_STREAM || !value.DictHasType(PdfNames::ObjStm))
        return false;
    CPdfStreamRef data(value.GetStream(), false);
    if (!data)
        return false;
    auto bytes = std::make_shared<std::vector<uint8_t>>();
    data->Rewind();
    uint8_t block[kReadBlock];
    int64_t got = 0;
    while (static_cast<int64_t>(bytes->size()) <= kMaxIndexedBytes && data->Read(block, kReadBlock, &got) && got > 0)
        bytes->insert(bytes->end(), block, block + got);
    if (static_cast<int64_t>(bytes->size()) > kMaxIndexedBytes)
        stream->whole = true;
    if (dict)
        *dict = value;
    if (stream->whole)
        return true;
    // Keeping these bytes passes the budget: the other streams' bytes go.
    if (m_objectStreamBytes + static_cast<int64_t>(bytes->size()) > kKeptMemberBytes) {
        for (auto& [number, other] : m_objectStreams)
            other.bytes.reset();
        m_objectStreamBytes = 0;
    }
    m_objectStreamBytes += static_cast<int64_t>(bytes->size());
    stream->bytes = std::move(bytes);
    return true;
}

void CILXRefTable::DropObjectStreamBytes(PdfObjectStreamMembers* stream)
{
    if (stream->bytes)
        m_objectStreamBytes = std::max<int64_t>(0, m_objectStreamBytes - static_cast<int64_t>(stream->bytes->size()));
    stream->bytes.reset();
}

PdfObjectStreamMembers* CILXRefTable::ObjectStreamMembers(int32_t streamNum)
{
    auto [found, fresh] = m_objectStreams.try_emplace(streamNum);
    PdfObjectStreamMembers& stream = found->second;
    if (!fresh)
        return stream.building || stream.refused || stream.whole ? nullptr : &stream;
    stream.building = true;
    CHULObjectHandle dict;
    const bool read = ReadObjectStreamBytes(streamNum, &stream, &dict);
    stream.building = false;
    if (!read) {
        // The stream may be readable later (it was being read, or fetches ran deep): ask again then.
        m_objectStreams.erase(found);
        return nullptr;
    }
    CHULObjectHandle count = dict.DictGet(PdfNames::N);
    CHULObjectHandle first = dict.DictGet(PdfNames::First);
    if (count.GetType() != PDFOBJ_INTEGER || first.GetType() != PDFOBJ_INTEGER || count.GetInteger() < 0 ||
        count.GetInteger() > kMaxObjects) {
        stream.refused = true;
        DropObjectStreamBytes(&stream);
        return nullptr;
    }
    stream.first = first.GetInteger();
    if (stream.whole) {
        stream.refused = !LoadWholeObjectStream(streamNum, dict, count.GetInteger());
        return nullptr;
    }
    // The header: N pairs of object number and offset from First.
    int64_t headerEnd = 0;
    if (!ReadPlainHeader(*stream.bytes, count.GetInteger(), &stream.members, &headerEnd)) {
        stream.members.clear();
        auto* lexer = new CPDFLexer(new CPdfMemberBytes(stream.bytes, 0), m_nameTable);
        CPdfStreamRef hold(lexer);
        CHULObjectHandle number;
        CHULObjectHandle offset;
        for (int32_t k = 0; k < count.GetInteger(); ++k) {
            lexer->GetToken(&number);
            lexer->GetToken(&offset);
            if (number.GetType() != PDFOBJ_INTEGER || offset.GetType() != PDFOBJ_INTEGER) {
                stream.refused = true;
                stream.members.clear();
                DropObjectStreamBytes(&stream);
                return nullptr;
            }
            stream.members.emplace_back(number.GetInteger(), offset.GetInteger());
        }
        headerEnd = lexer->GetPos();
    }
    if (!UsableOffsets(stream, *stream.bytes, headerEnd)) {
        // Offsets that do not hold: the members are read one after another, as they follow the header.
        stream.whole = true;
        stream.members.clear();
        DropObjectStreamBytes(&stream);
        stream.refused = !LoadWholeObjectStream(streamNum, dict, count.GetInteger());
        return nullptr;
    }
    return &stream;
}

bool CILXRefTable::LoadWholeObjectStream(int32_t streamNum, const CHULObjectHandle& stream, int32_t count)
{
    CPdfStreamRef data(stream.GetStream(), false);
    if (!data)
        return false;
    auto* lexer = new CPDFLexer(data.Get(), m_nameTable);
    CPDFParser parser(this, lexer);
    std::vector<int32_t> numbers;
    for (int32_t k = 0; k < count; ++k) {
        if (parser.Current().GetType() != PDFOBJ_INTEGER || parser.Next().GetType() != PDFOBJ_INTEGER)
            return false;
        numbers.push_back(parser.Current().GetInteger());
        parser.Shift();
        parser.Shift();
    }
    for (int32_t objNum : numbers) {
        if (parser.Current().GetType() == PDFOBJ_ENDOFINPUT)
            break;
        CHULObjectHandle value;
        parser.GetObject(&value, nullptr, true, objNum, 0);
        if (value.IsNull() || value.IsNone())
            break;
        XRefEntry* entry = objNum < m_size ? EntryAt(objNum) : nullptr;
        if (entry && entry->type == 2 && entry->number == streamNum && entry->cached.IsNone()) {
            entry->cached = value;
            entry->touched = true;
            ++m_cachedSinceTrim;
        }
    }
    return true;
}

bool CILXRefTable::LoadObjectStream(int32_t number, CHULObjectHandle* out)
{
    XRefEntry* target = EntryAt(number);
    if (!target)
        return false;
    if (!target->cached.IsNone()) {
        *out = target->cached;
        return true;
    }
    if (target->type != 2)
        return false;
    const int32_t streamNum = target->number;
    if (streamNum < 0 || streamNum >= m_size || streamNum == number || !GetEntry(streamNum))
        return false;
    PdfObjectStreamMembers* stream = ObjectStreamMembers(streamNum);
    // A stream read whole has cached what it holds.
    if (!stream) {
        if (target->cached.IsNone())
            return false;
        *out = target->cached;
        return true;
    }
    const auto& members = stream->members;
    size_t at = static_cast<size_t>(target->index);
    if (target->index < 0 || at >= members.size() || members[at].first != number) {
        // The row's index does not name it: the first member of that number.
        if (stream->byNumber.empty()) {
            for (size_t k = 0; k < members.size(); ++k)
                stream->byNumber.emplace_back(members[k].first, static_cast<int32_t>(k));
            std::sort(stream->byNumber.begin(), stream->byNumber.end());
        }
        auto hit = std::lower_bound(stream->byNumber.begin(), stream->byNumber.end(), std::make_pair(number, 0));
        if (hit == stream->byNumber.end() || hit->first != number)
            return false;
        at = static_cast<size_t>(hit->second);
    }
    if (!stream->bytes) {
        // Let go for the budget: decoded again.
        stream->building = true;
        const bool read = ReadObjectStreamBytes(streamNum, stream, nullptr);
        stream->building = false;
        if (!read || !stream->bytes)
            return false;
    }
    auto* lexer = new CPDFLexer(new CPdfMemberBytes(stream->bytes, stream->first + members[at].second), m_nameTable);
    CPDFParser parser(this, lexer);
    CHULObjectHandle value;
    parser.GetObject(&value, nullptr, true, number, 0);
    if (value.IsNull() || value.IsNone())
        return false;
    if (target->cached.IsNone()) {
        target->cached = value;
        NoteCached(number);
    }
    *out = std::move(value);
    return true;
}
