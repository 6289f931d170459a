/*
 * Turns two passwords, a permission record and a list of segments into the XML of a security part,
 * and keeps the content key behind it for enciphering. The setters only store bytes and mark a
 * change; WriteSecurityPart renders the permission record, has Derive compute the digests and the
 * wrapped key when needed, then writes everything out. SegmentKey builds on the content key that
 * Derive leaves in m_documentKey, so for a segment without a key of its own a write has to come
 * first. Functions return 0 for success and a nonzero code otherwise, with 8 standing for lack of
 * memory. Buffers with passwords and keys are zeroed before they are released.
 */
#include "parts/SecurityWriter.h"

#include <algorithm>
#include <memory>
#include <new>

#include "base/EosStream.h"
#include "base/NumberParse.h"
#include "base/XmlWriter.h"
#include "package/DocSecurity.h"
#include "serializers/PartNaming.h"
#include "shared/XmlHelpers.h"
#include "parts/DocSecurity.h"

namespace {

// A new[] block of a handler, wiped and freed when dropped.
template <typename T>
struct HandlerBlock {
    T* data = nullptr;
    int32_t length = 0;
    ~HandlerBlock()
    {
        // The wipe has to come before delete[], and it needs the length the handler reported; with
        // a length of 0 the block is only freed.
        if (data && length > 0)
            std::fill(data, data + length, T{});
        delete[] data;
    }
};

// Zeroes the bytes before clear(), because clear() only resets the size and leaves the old
// contents in the storage.
void Wipe(std::vector<uint8_t>& bytes)
{
    std::fill(bytes.begin(), bytes.end(), uint8_t{0});
    bytes.clear();
}

// Stores each UTF-16 code unit low byte first, without a terminator: U+20AC becomes AC 20. Null or
// empty text leaves the buffer empty and counts as success. When memory runs out the partial
// password is dropped, so the buffer never holds half of one.
int32_t StorePassword(const char16_t* text, std::vector<uint8_t>& bytes)
{
    Wipe(bytes);
    try {
        for (; text && *text; ++text) {
            bytes.push_back(static_cast<uint8_t>(*text & 0xff));
            bytes.push_back(static_cast<uint8_t>(*text >> 8));
        }
    } catch (const std::bad_alloc&) {
        Wipe(bytes);
        return 8;
    }
    return 0;
}

// Takes exactly 32 hexadecimal digits, with no hyphens or braces, and turns each pair into one
// byte in text order: "3F" gives 3 * 16 + 15 = 63. On false the array may be partly filled and
// must not be used.
bool ParseGuid(const CWideString& text, uint8_t guid[16])
{
    if (text.GetLength() != 32)
        return false;
    for (int32_t i = 0; i < 16; ++i) {
        const int32_t high = HexDigitValue(text.GetText()[2 * i]);
        const int32_t low = HexDigitValue(text.GetText()[2 * i + 1]);
        if (high < 0 || low < 0)
            return false;
        guid[i] = static_cast<uint8_t>(high * 16 + low);
    }
    return true;
}

// The handler's ASCII text as a wide string.
void AsciiValue(const char* text, int32_t length, CWideString& value)
{
    value.Empty();
    // The step through uint8_t prevents sign extension: where char is signed, a byte E9 would
    // otherwise become FFE9 instead of 00E9.
    for (int32_t i = 0; i < length; ++i)
        value.AppendChar(static_cast<char16_t>(static_cast<uint8_t>(text[i])));
}

// A handler that reports success but gives no key bytes counts as failure 1, so callers can rely
// on a non-empty key after 0.
int32_t PasswordKeyOf(CDocSecPwdDigest& handler, const std::vector<uint8_t>& password, HandlerBlock<uint8_t>& key)
{
    const int32_t result = handler.PasswordKey(password.data(), static_cast<int32_t>(password.size()), &key.data,
                                               &key.length);
    return result != 0 ? result : (key.data && key.length > 0 ? 0 : 1);
}

int32_t ReadWholeStream(IEosStream* stream, std::vector<uint8_t>& bytes)
{
    const int64_t size = stream->GetSize();
    // The upper limit lets callers pass the size on as int32_t, as Derive does with the rights
    // bytes.
    if (size <= 0 || size > INT32_MAX)
        return 1;
    try {
        bytes.assign(static_cast<size_t>(size), 0);
    } catch (const std::bad_alloc&) {
        return 8;
    }
    int64_t read = 0;
    int32_t result = stream->Open(EOS_MODE_READ);
    if (result == 0)
        result = stream->Read(bytes.data(), size, read);
    stream->Close();
    // A read that succeeds but delivers fewer bytes than the stream's size is a failure too;
    // otherwise the zeros from assign would pass for content.
    return result != 0 ? result : (read == size ? 0 : 1);
}

}  // namespace

// Renders the record into a memory stream and reads that back into `bytes`. The output must be the
// same for the same record, since the canonical form goes into the user password's digest.
int32_t WriteRightsObject(bool canonical, const CQuirPermission& permission, int32_t version,
                          std::vector<uint8_t>& bytes)
{
    IEosStream* raw = nullptr;
    int32_t result = CreateEosStream(EOS_KIND_DYNAMIC_MEMORY, nullptr, EOS_MODE_CLOSE, &raw);
    if (result != 0 || !raw)
        return 8;
    std::unique_ptr<IEosStream> stream(raw);
    {
        // The inner block destroys the writer before the stream is read back, and while the stream
        // it writes to still exists.
        std::unique_ptr<IXmlWriter> writer(CreateXmlTextWriter(stream.get()));
        if (!writer)
            return 8;
        const XmlWriterOptions options = FragmentWriterOptions(canonical);
        if ((result = writer->StartDocument(&options)) != 0 || (result = writer->StartElement(u"RightsObject")) != 0 ||
            (result = writer->StartElement(u"Permission")) != 0 ||
            (result = WritePermissionContent(writer.get(), permission, version)) != 0 ||
            (result = writer->EndElement(u"Permission")) != 0 ||
            (result = writer->EndElement(u"RightsObject")) != 0 || (result = writer->EndDocument()) != 0)
            return result;
    }
    return ReadWholeStream(stream.get(), bytes);
}

// Only this class's own buffers need wiping here; the segments' keys are wiped by the destructor
// of m_segments.
CQuirPasswordEdit::~CQuirPasswordEdit()
{
    Wipe(m_admin);
    Wipe(m_user);
    Wipe(m_documentKey);
}

int32_t CQuirPasswordEdit::SetUserPassword(const char16_t* text)
{
    // Set before the store, so that even a failed store, which leaves the password empty, makes
    // the next write derive the values again.
    m_changed = true;
    return StorePassword(text, m_user);
}

int32_t CQuirPasswordEdit::SetAdminPassword(const char16_t* text)
{
    m_changed = true;
    return StorePassword(text, m_admin);
}

// Computes the stored password values and the content key. Each password gives a key and each key
// a digest text; the cipher then takes both keys, both texts and the rights bytes and returns the
// content key and its wrapped form. The GUID goes into the digest handler as its pad and into the
// cipher's key setup, so the results belong to one document ID. Members change only after every
// handler call has succeeded, so a handler's failure leaves the earlier values in place.
int32_t CQuirPasswordEdit::Derive(const uint8_t guid[16], const std::vector<uint8_t>& rights, int32_t version)
{
    CDocSecPwdDigest handler;
    int32_t result = handler.SetPad(guid, 16);
    if (result != 0)
        return result;
    HandlerBlock<uint8_t> adminKey, userKey;
    HandlerBlock<char> adminText, userText;
    if ((result = PasswordKeyOf(handler, m_admin, adminKey)) != 0 ||
        (result = handler.DigestText(adminKey.data, adminKey.length, &adminText.data, &adminText.length)) != 0)
        return result;
    if ((result = PasswordKeyOf(handler, m_user, userKey)) != 0)
        return result;
    // The rights bytes enter the user password's digest here, so a changed permission record needs
    // a new derivation even when both passwords stay the same.
    result = version == 0x100 ? handler.DigestText(userKey.data, userKey.length, &userText.data, &userText.length)
                              : handler.DigestTextWith(userKey.data, userKey.length, rights.data(),
                                                       static_cast<int32_t>(rights.size()), &userText.data,
                                                       &userText.length);
    if (result != 0)
        return result;
    if (!adminText.data || !userText.data)
        return 1;
    CDocSecCipher cipher;
    if ((result = cipher.SetKey(version == 0x100 ? 0 : 1, guid, 16)) != 0)
        return result;
    HandlerBlock<uint8_t> content;
    HandlerBlock<char> wrapped;
    result = cipher.WrapContentKey(adminKey.data, adminKey.length, userKey.data, userKey.length, adminText.data,
                                   adminText.length, userText.data, userText.length, rights.data(),
                                   static_cast<int32_t>(rights.size()), &content.data, &content.length,
                                   &wrapped.data, &wrapped.length);
    if (result != 0)
        return result;
    // An empty content key is refused, but an empty wrapped key is accepted; WriteSecurityPart
    // then leaves out the "ECK" element.
    if (!content.data || content.length <= 0 || !wrapped.data || wrapped.length < 0)
        return 1;
    try {
        // Wiped before the assignment, which may move to new storage and free the old block with
        // the previous key still in it.
        Wipe(m_documentKey);
        m_documentKey.assign(content.data, content.data + content.length);
        m_eck.assign(wrapped.data, wrapped.data + wrapped.length);
        AsciiValue(adminText.data, adminText.length, m_adminValue);
        AsciiValue(userText.data, userText.length, m_userValue);
    } catch (const std::bad_alloc&) {
        return 8;
    }
    return 0;
}

// Checks the arguments first, then derives, then writes, so refused arguments or a failed
// derivation put nothing into the stream. A failure during the writing leaves a partial part
// behind, and the caller has to discard it.
int32_t CQuirPasswordEdit::WriteSecurityPart(IEosStream* stream, int32_t id, const CWideString& docId,
                                             int32_t subset, int32_t version)
{
    if (!stream)
        return 5;
    if (subset == 1)
        return 23;
    if (version == 0x100)
        return 22;
    uint8_t guid[16];
    if (id == 0 || !ParseGuid(docId, guid))
        return 1;
    // The record is needed in two forms: the ordinary text goes into the part, the canonical one
    // into the derivation.
    std::vector<uint8_t> ordinary, canonical;
    int32_t result = WriteRightsObject(false, m_permission, version, ordinary);
    if (result == 0)
        result = WriteRightsObject(true, m_permission, version, canonical);
    if (result != 0)
        return result;
    // Without a change the stored values and the document key are used again, so repeated writes
    // agree with each other. The permission text, however, is rendered anew each time; whoever
    // edits the record must call MarkChanged, or the user value will not match it.
    if (m_changed || m_documentKey.empty()) {
        if ((result = Derive(guid, canonical, version)) != 0)
            return result;
    }
    std::unique_ptr<IXmlWriter> writer(CreateXmlTextWriter(stream));
    if (!writer)
        return 8;
    std::vector<char> eck;
    try {
        eck.assign(m_eck.begin(), m_eck.end());
    } catch (const std::bad_alloc&) {
        return 8;
    }
    if ((result = writer->StartDocument(nullptr)) != 0 || (result = writer->StartElement(u"Security")) != 0 ||
        (result = WriteAttrLong(writer.get(), u"ID", id)) != 0 ||
        (result = WriteTextElement(writer.get(), u"DigestMethod", u"SHA-1")) != 0 ||
        (result = WriteTextElement(writer.get(), u"EncryptMethod", u"AES-128-CTR")) != 0 ||
        (result = WriteLongElement(writer.get(), u"EncryptMode", 0)) != 0)
        return result;
    // The element is left out for an empty list because CQuirSegmentEdit::Write answers 3051 for
    // one, which would fail the whole part.
    if (!m_segments.IsEmpty() &&
        ((result = writer->StartElement(u"SegmentDescription")) != 0 || (result = m_segments.Write(writer.get())) != 0 ||
         (result = writer->EndElement(u"SegmentDescription")) != 0))
        return result;
    // The permission text is already markup, so it goes out raw; written as text its angle
    // brackets would be escaped.
    if ((result = writer->StartElement(u"LocalSecurity")) != 0 ||
        (result = WriteTextElement(writer.get(), u"PwdMethod", u"Standard")) != 0 ||
        (result = WriteTextElement(writer.get(), u"AdminPassword", m_adminValue)) != 0 ||
        (result = WriteTextElement(writer.get(), u"UserPassword", m_userValue)) != 0 ||
        (result = writer->WriteRaw(reinterpret_cast<const char*>(ordinary.data()),
                                   static_cast<int32_t>(ordinary.size()))) != 0 ||
        (result = WriteTextElement(writer.get(), u"CKEncryptMethod", u"Standard")) != 0)
        return result;
    // The wrapped key goes out as its bytes with their count: it is ASCII
    // (Base64 halves and '|') and needs no code page.
    if (!eck.empty() &&
        ((result = writer->StartElement(u"ECK")) != 0 ||
         (result = writer->WriteAnsiText(eck.data(), static_cast<int32_t>(eck.size()))) != 0 ||
         (result = writer->EndElement(u"ECK")) != 0))
        return result;
    if ((result = writer->EndElement(u"LocalSecurity")) != 0 || (result = writer->EndElement(u"Security")) != 0 ||
        (result = writer->EndDocument()) != 0)
        return result;
    // Reached only when the whole part was written; after any earlier return a pending change
    // stays marked and the next write derives again.
    m_changed = false;
    return 0;
}

// A key set for the segment wins and needs no content key. An ID that no segment has is not
// refused: its key is derived from the content key like that of a segment without its own. `key`
// is emptied first, so old bytes never survive a failure.
int32_t CQuirPasswordEdit::SegmentKey(int32_t id, std::vector<uint8_t>& key) const
{
    key.clear();
    if (const CQuirSegmentEdit::Segment* segment = m_segments.FindSegment(id); segment && !segment->key.empty()) {
        try {
            key = segment->key;
        } catch (const std::bad_alloc&) {
            return 8;
        }
        return 0;
    }
    if (m_documentKey.empty())
        return 1;
    std::unique_ptr<CDocSecDigest> digest(CreateDocSecDigest(0));
    if (!digest)
        return 8;
    return DeriveSegmentKeyFrom(m_documentKey.data(), static_cast<int32_t>(m_documentKey.size()), digest.get(), id, key);
}

// The pointer leads into the vector and is valid only until a segment is added or removed.
CQuirSegmentEdit::Segment* CQuirSegmentEdit::Find(int32_t id)
{
    for (Segment& segment : m_segments)
        if (segment.id == id)
            return &segment;
    return nullptr;
}

namespace {

// Both ends are inclusive and `low` must not exceed `high`. Against a stored 3-5, the range 5-8
// overlaps (5 <= 5 and 8 >= 3), while 6-8 does not (6 > 5).
bool RangesOverlap(const std::vector<std::pair<uint32_t, uint32_t>>& ranges, uint32_t low, uint32_t high)
{
    for (const auto& [first, last] : ranges)
        if (low <= last && high >= first)
            return true;
    return false;
}

}  // namespace

// The new ID is one more than the largest present, not the first gap: after 1 and 3 comes 4, and
// an empty list starts at 1. Removing the segment with the largest ID therefore frees that number
// for reuse. `id` may be null and is written only on success.
int32_t CQuirSegmentEdit::AddSegment(uint32_t first, uint32_t last, int32_t* id)
{
    const uint32_t low = std::min(first, last), high = std::max(first, last);
    int32_t largest = 0;
    for (const Segment& segment : m_segments) {
        if (RangesOverlap(segment.ranges, low, high))
            return 1;
        largest = std::max(largest, segment.id);
    }
    // One more than INT32_MAX would overflow, so no further segment can be numbered.
    if (largest == INT32_MAX)
        return 1;
    try {
        m_segments.push_back({largest + 1, {{low, high}}, {}, {}});
    } catch (const std::bad_alloc&) {
        return 8;
    }
    if (id)
        *id = largest + 1;
    return 0;
}

int32_t CQuirSegmentEdit::AddPageRange(int32_t id, uint32_t first, uint32_t last)
{
    Segment* segment = id >= 1 ? Find(id) : nullptr;
    const uint32_t low = std::min(first, last), high = std::max(first, last);
    // Only the segment's own ranges are compared, unlike in AddSegment, so a page may end up in
    // two segments.
    if (!segment || RangesOverlap(segment->ranges, low, high))
        return 1;
    try {
        segment->ranges.emplace_back(low, high);
    } catch (const std::bad_alloc&) {
        return 8;
    }
    return 0;
}

int32_t CQuirSegmentEdit::AddComponent(int32_t id, const char16_t* path)
{
    Segment* segment = Find(id);
    if (!segment || !path || !*path)
        return 1;
    // The check covers this segment's list alone; the same path may also stand in another segment.
    for (const std::u16string& component : segment->components)
        if (ComparePartNames(component.c_str(), path) == 0)
            return 1;
    try {
        segment->components.emplace_back(path);
    } catch (const std::bad_alloc&) {
        return 8;
    }
    return 0;
}

int32_t CQuirSegmentEdit::RemoveSegment(int32_t id)
{
    const auto found = std::find_if(m_segments.begin(), m_segments.end(),
                                    [id](const Segment& segment) { return segment.id == id; });
    if (found == m_segments.end())
        return 1;
    // Wiped before erase, which moves later segments over this one and releases its key storage
    // without zeroing it.
    Wipe(found->key);
    m_segments.erase(found);
    return 0;
}

void CQuirSegmentEdit::Clear()
{
    for (Segment& segment : m_segments)
        Wipe(segment.key);
    m_segments.clear();
}

const CQuirSegmentEdit::Segment* CQuirSegmentEdit::FindSegment(int32_t id) const
{
    for (const Segment& segment : m_segments)
        if (segment.id == id)
            return &segment;
    return nullptr;
}

// Empty text is refused because an empty key already means "derived from the content key". A key
// that was set can thus be replaced here but not withdrawn.
int32_t CQuirSegmentEdit::SetKey(int32_t id, const char16_t* text)
{
    Segment* segment = Find(id);
    if (!segment || !text || !*text)
        return 1;
    return StorePassword(text, segment->key);
}

// The new list is built aside and moved in at the end, so running out of memory keeps the old one.
// Empty paths are skipped, and of several spellings of one path the first stays: "/A.xml",
// "/a.xml" leaves "/A.xml". An empty `paths` empties the list.
int32_t CQuirSegmentEdit::SetComponents(int32_t id, const std::vector<std::u16string>& paths)
{
    Segment* segment = Find(id);
    if (!segment)
        return 1;
    std::vector<std::u16string> listed;
    try {
        for (const std::u16string& path : paths)
            if (!path.empty() && std::none_of(listed.begin(), listed.end(), [&path](const std::u16string& known) {
                    return ComparePartNames(known.c_str(), path.c_str()) == 0;
                }))
                listed.push_back(path);
    } catch (const std::bad_alloc&) {
        return 8;
    }
    segment->components = std::move(listed);
    return 0;
}

// Where two segments share a page, the one earlier in the list wins. 0 can stand for no segment
// because IDs start at 1.
int32_t CQuirSegmentEdit::SegmentOfPage(uint32_t page) const
{
    for (const Segment& segment : m_segments)
        for (const auto& [first, last] : segment.ranges)
            if (page >= first && page <= last)
                return segment.id;
    return 0;
}

// Any writer failure becomes 1 here, so the writer's own code is lost. An error may leave started
// elements open, so the caller must give up the whole output, as WriteSecurityPart does.
int32_t CQuirSegmentEdit::Write(IXmlWriter* writer) const
{
    if (!writer)
        return 5;
    if (WriteTextElement(writer, u"SegmentMethod", u"Standard") != 0 || writer->StartElement(u"SegmentTable") != 0)
        return 1;
    if (m_segments.empty())
        return 3051;
    for (const Segment& segment : m_segments) {
        if (segment.ranges.empty())
            return 3053;
        std::string text = "[";
        // Ranges keep the order they were added in, and one page is written as a single number. A
        // blank follows each entry, the last included: 4-7 and 9-9 give "[4-7 9 ]".
        for (const auto& [first, last] : segment.ranges)
            text += first == last ? std::to_string(first) + " " : std::to_string(first) + "-" + std::to_string(last) + " ";
        text += "]";
        // Copying char by char is enough to widen the text, as it holds only ASCII digits,
        // hyphens, blanks and brackets.
        const std::u16string pages(text.begin(), text.end());
        if (writer->StartElement(u"Segment") != 0 || WriteAttrLong(writer, u"SegID", segment.id) != 0 ||
            writer->BeginAttribute(u"PageRange") != 0 || writer->WriteText(pages.c_str(), -1, 0) != 0 ||
            writer->EndAttribute() != 0)
            return 1;
        for (const std::u16string& component : segment.components)
            if (WriteTextElement(writer, u"Component", component.c_str()) != 0)
                return 1;
        if (writer->EndElement(u"Segment") != 0)
            return 1;
    }
    return writer->EndElement(u"SegmentTable") != 0 ? 1 : 0;
}
