// The security object of a document: its part read, the password security
// applied, permissions, segments and the key of every item.
#include "parts/DocSecurity.h"

#include <algorithm>
#include <climits>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <system_error>

#include "model/QuirSecurityModel.h"
#include "parts/FileContext.h"
#include "parts/LocalSecurity.h"
#include "parts/Permissions.h"
#include "platform/CodePage.h"
#include "platform/TempNames.h"
#include "schema/Diagnostics.h"
#include "schema/QuirGrammars.h"
#include "schema/SchemaSaxHandler.h"
#include "serializers/PartNaming.h"
#include "storage/DocSecurityRead.h"
#include "storage/XmlDom.h"

namespace {

// One row of the algorithm table: the name as written in the security part, and its class as
// returned by GetAlgorithmClass.
struct AlgorithmName {
    const char16_t* name;
    int32_t kind;
};
// A row's position is its ID minus one: ID 4 reads row 3, AES-128-CTR, class 2. Reordering the
// rows would change the meaning of the IDs.
const AlgorithmName kAlgorithms[7] = {{u"MD5", 1},         {u"SHA-1", 1}, {u"SHA-256", 1}, {u"AES-128-CTR", 2},
                                      {u"AES-128-CBC", 2}, {u"ECDSA", 3}, {u"RSA", 3}};

// Package paths compare with "\\" read as "/" and the case of A-Z ignored.
bool SamePath(const CWideString& a, const std::u16string& b)
{
    // A null text compares as an empty path. Only `a` has its separators turned here; `b` must
    // arrive with "/" already, as SegmentOfItem prepares it once for all comparisons.
    std::u16string path(a.GetText() ? a.GetText() : u"");
    for (char16_t& c : path)
        if (c == u'\\')
            c = u'/';
    return ComparePartNames(path.c_str(), b.c_str()) == 0;
}

// "1-3", "7": a range; tokens that begin or end with '-' give nothing.
bool ParseRangeToken(const std::u16string& token, uint32_t* first, uint32_t* last)
{
    // Digits only, one to nine of them. The largest value, 999999999, fits in 32 bits, so the sum
    // below can't overflow.
    auto number = [](const std::u16string& text, uint32_t* value) {
        if (text.empty() || text.size() > 9)
            return false;
        uint32_t n = 0;
        for (char16_t c : text) {
            if (c < u'0' || c > u'9')
                return false;
            n = n * 10 + static_cast<uint32_t>(c - u'0');
        }
        *value = n;
        return true;
    };
    // The token is split at its first dash. "1-2-3" therefore leaves "2-3" as the second half,
    // which the digit test refuses.
    size_t dash = token.find(u'-');
    if (dash == std::u16string::npos) {
        if (!number(token, first))
            return false;
        *last = *first;
        return true;
    }
    uint32_t a = 0, b = 0;
    // Both halves are parsed into locals first, so the caller's values stay untouched on failure.
    // Reversed ends are put in order: "7-3" gives 3 and 7.
    if (dash == 0 || dash + 1 == token.size() || !number(token.substr(0, dash), &a) ||
        !number(token.substr(dash + 1), &b))
        return false;
    *first = std::min(a, b);
    *last = std::max(a, b);
    return true;
}

// Copies what follows the last dot, without the dot: "page.xml" gives "xml". A null path or one
// without a dot gives an empty extension.
void FillExtension(const char16_t* path, char16_t extension[32])
{
    // Zeroing all 32 places here and copying at most 31 characters below keeps the text
    // terminated, even when a long extension is cut.
    for (int32_t i = 0; i < 32; ++i)
        extension[i] = 0;
    const char16_t* dot = nullptr;
    for (const char16_t* at = path; at && *at; ++at)
        if (*at == u'.')
            dot = at + 1;
    for (int32_t i = 0; dot && dot[i] && i < 31; ++i)
        extension[i] = dot[i];
}

}  // namespace

// IDs run from 1 to 7; for any other `name` is left as it was.
bool GetAlgorithmName(int32_t id, CWideString& name)
{
    if (id < 1 || id > 7)
        return false;
    name = CWideString(kAlgorithms[id - 1].name);
    return true;
}

int32_t GetAlgorithmClass(int32_t id) { return id < 1 || id > 7 ? 0 : kAlgorithms[id - 1].kind; }

// Null strings become empty ones; an empty part path makes Load return 1. The access level passed
// in has effect only once password security is applied, as GetSessionLevel reports 99 without it.
CQuirDocSecurity::CQuirDocSecurity(CQuirFileContext* context, const char16_t* partPath, const char16_t* docId,
                                   int32_t id, int32_t accessLevel)
    : m_partPath(partPath ? partPath : u""), m_docId(docId ? docId : u""), m_id(id), m_accessLevel(accessLevel)
{
    SetFileContext(context);
}

// Defined here because the header only forward-declares the types its unique_ptr members hold;
// deleting them needs the full types.
CQuirDocSecurity::~CQuirDocSecurity() = default;

CQuirWriterAdapter* CQuirDocSecurity::GetWriterAdapter() { return nullptr; }

// Reads the part twice: first through the schema handler into the CQuirSecurityRoot model, then as
// raw bytes into a DOM, from which ApplyLocalSecurity takes segments and rights. Both reads pass
// an empty key, so the part itself must be readable without one.
int32_t CQuirDocSecurity::Load()
{
    CQuirFileContext* context = GetFileContext();
    if (!context || m_partPath.IsEmpty())
        return 1;
    CQuirDiagnostics* diagnostics = context->GetDiagnostics();
    // Set before parsing, so that the diagnostics handed to the handler carry this part's path.
    diagnostics->SetCurrentPath(m_partPath.GetText());
    CQuirSchemaElement* root = GetQuirRoot(context->GetVersion(), context->GetSubset(), QUIR_ROOT_SECURITY);
    std::unique_ptr<CQuirSecurityRoot> read(new (std::nothrow) CQuirSecurityRoot);
    if (!root || !read)
        return 8;
    int32_t result = 0;
    {
        // The inner block ends the handler's life before the model it was given is checked and
        // moved into m_root.
        CQuirSchemaSaxHandler handler(root, read.get(), diagnostics);
        result = context->OpenPartStream(QuirKeyInfo(), m_partPath.GetText(), &handler, nullptr);
    }
    if (result != 0)
        return result;
    // The model is checked before it is kept: ID 0 gives 1, a missing digest method 3020 and a
    // missing encryption method 3021. In these cases m_root and m_id keep their former values.
    if (read->ID == 0)
        return 1;
    if (read->DigestMethod.IsEmpty())
        return 3020;
    if (read->EncryptMethod.IsEmpty())
        return 3021;
    m_id = read->ID;
    // Must precede ApplyLocalSecurity, which looks for LocalSecurity in m_root and gets the digest
    // by the method named there.
    m_root = std::move(read);
    uint8_t* bytes = nullptr;
    int64_t length = 0;
    result = context->ReadItem(QuirKeyInfo(), m_partPath.GetText(), &bytes, &length);
    // Takes the buffer before the result is tested, so each return below frees it.
    std::unique_ptr<uint8_t[]> owned(bytes);
    if (result != 0)
        return result;
    if (!bytes || length <= 0)
        return 1;
    std::unique_ptr<CXmlDomDocument> dom(CXmlDomDocument::CreateFromBuffer(bytes, length));
    if (!dom)
        return 1;
    return ApplyLocalSecurity(dom.get());
}

// m_password is set only at the end of a successful ApplyLocalSecurity, so its presence alone
// tells whether password security is in force.
bool CQuirDocSecurity::IsSecured() const { return m_password != nullptr; }
int32_t CQuirDocSecurity::GetSecurityKind() const { return m_password ? 1 : 0; }
int32_t CQuirDocSecurity::GetSessionLevel() const { return m_password ? m_accessLevel : 99; }

const CWideString& CQuirDocSecurity::GetEncryptMethod() const
{
    // A static object, since the method returns a reference that must outlive the call when no
    // root has been read.
    static const CWideString empty;
    return m_root ? m_root->EncryptMethod : empty;
}

// Returns what this password grants, which can be less than the session has: after the owner
// password gave 99, a user password returns 10 while m_accessLevel stays at 99. A null password is
// tried as an empty one.
int32_t CQuirDocSecurity::GetAccessLevel(const char16_t* password)
{
    if (!m_password)
        return 99;
    const int32_t level = m_password->CheckPassword(password ? password : u"");
    // Only a real rise resets the story; repeating a password of the same level changes nothing.
    if (level > m_accessLevel) {
        m_accessLevel = level;
        if (CQuirFileContext* context = GetFileContext())
            context->ResetStory();
    }
    return level;
}

// Fills the segment list from the DOM, then sets up the password security if the part has any. The
// segments are read first and are kept for a document without passwords too.
int32_t CQuirDocSecurity::ApplyLocalSecurity(CXmlDomDocument* dom)
{
    if (!dom)
        return 5;
    CQuirFileContext* context = GetFileContext();
    CXmlDomHandle security;
    if (CXmlDomDocument::GetRootElement(*dom, &security) != 0)
        return 1;
    // Segments: method, pages and components of each.
    CXmlDomHandle description;
    // Starting from an empty list makes a second call replace the segments instead of adding to
    // them.
    m_segments.clear();
    m_hasSegments = false;
    try {
        if (CXmlDomHandle::FindChild(security, CWideString(u"SegmentDescription"), &description, 1) == 0) {
            // Set for the element's mere presence: a description without a table counts as having
            // segments in GetSegmentTable, though m_segments stays empty.
            m_hasSegments = true;
            CXmlDomHandle methodElement, table;
            if (CXmlDomHandle::FindChild(description, CWideString(u"SegmentMethod"), &methodElement, 1) == 0)
                CXmlDomHandle::GetText(methodElement, m_segmentMethod);
            if (CXmlDomHandle::FindChild(description, CWideString(u"SegmentTable"), &table, 1) == 0) {
                // FindChild takes a position counted from 1, and the first one it can't find ends
                // the loop. The components below are walked in the same way.
                for (int32_t n = 1;; ++n) {
                    CXmlDomHandle element;
                    if (CXmlDomHandle::FindChild(table, CWideString(u"Segment"), &element, n) != 0)
                        break;
                    Segment segment;
                    CWideString text;
                    uint32_t id = 0, unused = 0;
                    // The ID must be a single number. ParseRangeToken would also accept "3-5",
                    // hence the search for a dash. A missing or refused ID leaves 0, which the key
                    // lookup treats as no segment.
                    if (CXmlDomHandle::GetAttribute(element, CWideString(u"SegID"), text) == 0 && text.GetText() &&
                        std::u16string(text.GetText()).find(u'-') == std::u16string::npos &&
                        ParseRangeToken(text.GetText(), &id, &unused))
                        segment.id = static_cast<int32_t>(id);
                    if (CXmlDomHandle::GetAttribute(element, CWideString(u"PageRange"), text) == 0)
                        for (const std::u16string& token : BracketTokens(text)) {
                            uint32_t first = 0, last = 0;
                            // "1-3" is kept as (1, 3) and "7" as (7, 7); a token that can't be
                            // read is passed over and the others still count.
                            if (ParseRangeToken(token, &first, &last))
                                segment.ranges.emplace_back(first, last);
                        }
                    CXmlDomHandle::GetAttribute(element, CWideString(u"EncryptMethod"), segment.method);
                    for (int32_t c = 1;; ++c) {
                        CXmlDomHandle component;
                        if (CXmlDomHandle::FindChild(element, CWideString(u"Component"), &component, c) != 0)
                            break;
                        CWideString path;
                        CXmlDomHandle::GetText(component, path);
                        segment.components.push_back(path);
                    }
                    m_segments.push_back(std::move(segment));
                }
            }
        }
    } catch (const std::exception&) {
        return 8;
    }
    // Without LocalSecurity in the model the session gets full access, and m_password stays as it
    // is.
    if (!m_root || !m_root->LocalSecurity) {
        m_accessLevel = 99;
        return 0;
    }
    CXmlDomHandle local;
    if (CXmlDomHandle::FindChild(security, CWideString(u"LocalSecurity"), &local, 1) != 0)
        return 1;
    // Without a context the version falls back to 0x100.
    std::unique_ptr<CQuirPasswordSecurity> password(new (std::nothrow) CQuirPasswordSecurity(
        *m_root->LocalSecurity, context ? context->GetVersion() : 0x100));
    if (!password)
        return 8;
    // The rights are loaded before Prepare, which also needs the document ID and the digest. The
    // object moves to m_password only when both succeed; otherwise the local pointer frees it and
    // the failing code is returned.
    int32_t result = password->LoadRights(local);
    if (result == 0)
        result = password->Prepare(m_docId, GetDigest());
    if (result != 0)
        return result;
    m_password = std::move(password);
    return 0;
}

// Level 99 and documents without password security pass without a look at the permissions. For
// lower levels the permission set decides, and a missing set means no.
bool CQuirDocSecurity::CheckPermission(int32_t kind, int32_t segment, int32_t typeMask) const
{
    if (!m_password || m_accessLevel == 99)
        return true;
    const CQuirPermission* permission = m_password->GetPermission();
    return permission && CheckPermissionKind(*permission, kind, segment, typeMask);
}

// The page's segment narrows the question; a page in no segment is asked about with segment 0.
bool CQuirDocSecurity::CheckPagePermission(int32_t page, int32_t kind, int32_t typeMask) const
{
    return CheckPermission(kind, SegmentOfPage(page), typeMask);
}

// The set stays the property of m_password; callers must not delete it. Null without password
// security.
void* CQuirDocSecurity::GetPermissionSet() const
{
    return m_password ? const_cast<CQuirPermission*>(m_password->GetPermission()) : nullptr;
}

int32_t CQuirDocSecurity::GetPermissionFlags(int32_t kind, int32_t* typeMask, int32_t segment) const
{
    const CQuirPermission* permission = m_password ? m_password->GetPermission() : nullptr;
    if (!permission)
        return 1;
    // The leading :: is needed: the member of the same name would otherwise hide the free
    // function.
    return ::GetPermissionFlags(*permission, kind, typeMask, segment);
}

// The key is cleared first, so without password security the caller gets an empty one and not the
// remains of an earlier call.
void CQuirDocSecurity::GetKeyInfo(QuirKeyInfo& key) const
{
    key = QuirKeyInfo();
    if (!m_password)
        return;
    m_password->GetDocumentKey(&key.keyBytes, &key.keyLength);
    key.method = GetEncryptMethod();
}

// With duplicate IDs the first segment in the part's order wins. The pointer is good until
// m_segments is filled again.
const CQuirDocSecurity::Segment* CQuirDocSecurity::FindSegment(int32_t id) const
{
    for (const Segment& segment : m_segments)
        if (segment.id == id)
            return &segment;
    return nullptr;
}

// Needs the document's key (1 without it) and the segment method "standard", compared by
// ComparePartNames; another method, or none, gives 8.
int32_t CQuirDocSecurity::DeriveSegmentKey(const Segment& segment, std::vector<uint8_t>& key) const
{
    QuirKeyInfo document;
    GetKeyInfo(document);
    if (!document.HasKey())
        return 1;
    if (ComparePartNames(m_segmentMethod.GetText() ? m_segmentMethod.GetText() : u"", u"standard") != 0)
        return 8;
    // GetDigest isn't const because it creates the digest on first use; the cast allows that from
    // a const method.
    CDocSecDigest* digest = const_cast<CQuirDocSecurity*>(this)->GetDigest();
    if (!digest)
        return 1;
    return DeriveSegmentKeyFrom(document.keyBytes, document.keyLength, digest, segment.id, key);
}

int32_t DeriveSegmentKeyFrom(const uint8_t* contentKey, int32_t length, CDocSecDigest* digest, int32_t segmentId,
                             std::vector<uint8_t>& key)
{
    // Cleared first, so that an empty `key` at the end means nothing was derived, which turns a
    // result of 0 into 1.
    key.clear();
    CDocPasswordDigest deriver;
    int32_t result = deriver.SetDigest(nullptr, nullptr, digest);
    if (result == 0)
        result = deriver.SetData(contentKey, length);
    uint8_t* out = nullptr;
    int32_t outLength = 0;
    if (result == 0)
        result = deriver.Compute(segmentId, &out, &outLength);
    if (result == 0 && out && outLength > 0) {
        // The exception is caught here because `out` is a plain array: letting it pass would skip
        // the delete[] below.
        try {
            key.assign(out, out + outLength);
        } catch (const std::bad_alloc&) {
            result = 8;
        }
    }
    delete[] out;
    return result != 0 ? result : (key.empty() ? 1 : 0);
}

// Picks the key for one item: that of the segment listing its path, else that of the segment the
// caller named, else the document's. Without password security the key stays empty and the result
// is 0, so the item is read as plain data.
int32_t CQuirDocSecurity::GetItemKeyInfo(const char16_t* itemPath, int32_t segment, QuirKeyInfo& key) const
{
    key = QuirKeyInfo();
    if (!m_password)
        return 0;
    if (m_segments.empty()) {
        GetKeyInfo(key);
        return 0;
    }
    int32_t id = 0;
    // A call without a path looks for a segment with a range starting at 0. The test of `id` keeps
    // the first one found.
    if (!itemPath || !*itemPath) {
        for (const Segment& candidate : m_segments)
            for (const auto& range : candidate.ranges)
                if (range.first == 0 && id == 0)
                    id = candidate.id;
    } else {
        // The path goes before the caller's segment: an item listed in segment 3 gets that key
        // even when the caller passes 2. The 2 counts when no segment lists the path.
        id = SegmentOfItem(itemPath);
        if (id == 0)
            id = segment;
    }
    if (id == 0) {
        GetKeyInfo(key);
        return 0;
    }
    const Segment* found = FindSegment(id);
    // An ID that names no segment is an error; the document's key is not tried in its place.
    if (!found)
        return 1;
    // The lock covers both the test and the derivation, so two readers can't fill the same key at
    // once. A failed derivation stores nothing, and the next call tries again.
    std::lock_guard<std::mutex> lock(m_keyLock);
    if (found->key.empty()) {
        std::vector<uint8_t> derived;
        int32_t result = DeriveSegmentKey(*found, derived);
        if (result != 0)
            return result;
        const_cast<Segment*>(found)->key = std::move(derived);
    }
    // Points into the segment's own vector, so the key must not be used after the segments are
    // read again or this object is gone.
    key.keyBytes = found->key.data();
    key.keyLength = static_cast<int32_t>(found->key.size());
    // A segment without its own method uses the document's.
    key.method = found->method.IsEmpty() ? GetEncryptMethod() : found->method;
    return 0;
}

// Creates the digest on first use and keeps it. Before m_root is set, or with no digest method,
// the result is null and callers must test for it.
CDocSecDigest* CQuirDocSecurity::GetDigest()
{
    if (!m_digest && m_root && !m_root->DigestMethod.IsEmpty())
        m_digest.reset(CreateDocDigest(m_root->DigestMethod));
    return m_digest.get();
}

// Hands out the ranges as a flat list of first and last pages; `count` is the number of pairs.
// Ranges 1-3 and 7 give count 2 and the numbers 1, 3, 7, 7. The memory stays with the segment.
int32_t CQuirDocSecurity::GetSegmentPages(int32_t segmentId, int32_t* count, const int32_t** pairs) const
{
    const Segment* segment = segmentId > 0 ? FindSegment(segmentId) : nullptr;
    if (!segment || !count || !pairs)
        return 1;
    *count = static_cast<int32_t>(segment->ranges.size());
    // The cast below reads the pairs as plain 32-bit numbers, which needs pairs without padding.
    static_assert(sizeof(std::pair<uint32_t, uint32_t>) == 2 * sizeof(int32_t));
    *pairs = reinterpret_cast<const int32_t*>(segment->ranges.data());
    return 0;
}

// The IDs are copied into m_segmentIds, which the next call refills: a caller must be done with
// the earlier array by then. Without segments the result is 0 with a null array.
int32_t CQuirDocSecurity::GetSegmentIDs(int32_t* count, const int32_t** ids)
{
    if (!count || !ids)
        return 5;
    *count = 0;
    *ids = nullptr;
    if (m_segments.empty())
        return 0;
    try {
        m_segmentIds.clear();
        for (const Segment& segment : m_segments)
            m_segmentIds.push_back(segment.id);
    } catch (const std::bad_alloc&) {
        return 8;
    }
    *count = static_cast<int32_t>(m_segmentIds.size());
    *ids = m_segmentIds.data();
    return 0;
}

// Both ends of a range belong to it, and the first matching segment wins. Page 0 has no segment
// here, even if a range starts at 0.
int32_t CQuirDocSecurity::SegmentOfPage(int32_t page) const
{
    if (page == 0)
        return 0;
    // A negative page turns into a number above 2000000000, past the nine digits a parsed range
    // can hold, so it matches none.
    const uint32_t number = static_cast<uint32_t>(page);
    for (const Segment& segment : m_segments)
        for (const auto& range : segment.ranges)
            if (range.first <= number && number <= range.second)
                return segment.id;
    return 0;
}

int32_t CQuirDocSecurity::SegmentOfItem(const char16_t* itemPath) const
{
    // Only paths from the package root can be matched; a relative one gives 0, as does a path no
    // segment lists.
    if (!itemPath || (itemPath[0] != u'/' && itemPath[0] != u'\\'))
        return 0;
    std::u16string path(itemPath);
    for (char16_t& c : path)
        if (c == u'\\')
            c = u'/';
    for (const Segment& segment : m_segments)
        for (const CWideString& component : segment.components)
            if (SamePath(component, path))
                return segment.id;
    return 0;
}

// The editing and signature sides land with the security writer.
CQuirSignatureNode* CQuirDocSecurity::FindSignature(int32_t id) const
{
    (void)id;
    return nullptr;
}

int32_t CQuirDocSecurity::GetPreviousSignature(int32_t id, int32_t* previousId, int32_t* previousRevision) const
{
    (void)id;
    if (previousId)
        *previousId = 0;
    if (previousRevision)
        *previousRevision = 0;
    return 1;
}

void CQuirDocSecurity::AttachChildren() {}
CQuirDocSecurity* CQuirDocSecurity::GetPendingSecurity() const { return nullptr; }
void CQuirDocSecurity::ClearPendingSecurity() {}
// Serves as a yes or no: the pointer is this object itself, non-null when the part has a
// SegmentDescription.
void* CQuirDocSecurity::GetSegmentTable() const { return m_hasSegments ? const_cast<CQuirDocSecurity*>(this) : nullptr; }

// On success the record takes over the array and the caller frees it with delete[]. On failure the
// record is left untouched.
int32_t ReadItemRecord(CQuirFileContext* context, const char16_t* itemPath, const QuirKeyInfo& key,
                       QuirItemRecord& record)
{
    if (!context || !itemPath || !*itemPath)
        return 5;
    uint8_t* bytes = nullptr;
    int64_t length = 0;
    int32_t result = context->ReadItem(key, itemPath, &bytes, &length);
    if (result != 0)
        return result;
    // The record's size has 32 bits; a longer item is freed and refused, not cut.
    if (length > INT32_MAX) {
        delete[] bytes;
        return 1;
    }
    record.data = bytes;
    record.size = static_cast<int32_t>(length);
    FillExtension(itemPath, record.extension);
    return 0;
}

int32_t ReadFileRecord(const char16_t* filePath, QuirItemRecord& record)
{
    if (!filePath || !*filePath)
        return 1;
    // A path that can't be converted becomes empty, and the failed open then gives 1.
    std::string path = platform::Utf16ToUtf8(filePath).value_or("");
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return 1;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() > INT32_MAX)
        return 1;
    // The additional byte is not counted in record.size and is not set.
    auto* data = new (std::nothrow) uint8_t[bytes.size() + 1];
    if (!data)
        return 8;
    std::copy(bytes.begin(), bytes.end(), data);
    record.data = data;
    record.size = static_cast<int32_t>(bytes.size());
    FillExtension(filePath, record.extension);
    return 0;
}

// An empty or null `folderHolder` passes an empty base folder on. The result is 1 both when no
// folder was made and when its name can't be turned back into UTF-16.
int32_t MakeTempFolder(CWideString& folderHolder, CWideString& path)
{
    std::error_code error;
    std::string base = platform::Utf16ToUtf8(folderHolder.GetText() ? folderHolder.GetText() : u"").value_or("");
    std::string made = platform::CreateTempFolder(base, "~QUIR", error);
    if (made.empty())
        return 1;
    path = CWideString(platform::Utf8ToUtf16(made).value_or(u"").c_str());
    return path.IsEmpty() ? 1 : 0;
}

int32_t ElementTextBytes(CXmlDomHandle* element, uint8_t** bytes, int32_t* length)
{
    if (!element || !bytes || !length)
        return 5;
    *bytes = nullptr;
    *length = 0;
    CWideString text;
    CXmlDomHandle::GetText(*element, text);
    if (text.IsEmpty())
        return 1;
    auto* out = new (std::nothrow) uint8_t[static_cast<size_t>(text.GetLength()) * 2];
    if (!out)
        return 8;
    for (int32_t i = 0; i < text.GetLength(); ++i) {
        // Low byte first, whatever the machine's own order: "A" (U+0041) gives 41 00. A text of 5
        // characters makes 10 bytes, with no terminator.
        out[2 * i] = static_cast<uint8_t>(text.GetText()[i] & 0xff);
        out[2 * i + 1] = static_cast<uint8_t>(text.GetText()[i] >> 8);
    }
    *bytes = out;
    *length = text.GetLength() * 2;
    return 0;
}
