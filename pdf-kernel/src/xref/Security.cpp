// The Standard security handler of the cross-reference table: the encryption
// dictionary, the password procedure and what is decrypted with the key.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "hul/XRefTable.h"

namespace {

// The crypt filter of V 1 and 2 documents, which have no CF.
constexpr const char* kDocumentFilter = "\x01StdRC4";

bool IsString(const CHULObjectHandle& value)
{
    return value.GetType() == PDFOBJ_STRING;
}

// The tolerance matters little for what ReadEncryption stores, whole numbers or 0, so V 4 matches
// 4 and nothing else.
bool NearlyEqual(double a, double b)
{
    return a > b - 0.0001 && a < b + 0.0001;
}

bool ValidKeyLength(double v, int32_t bits)
{
    // V 5 takes 256 bits and nothing else. Below it, 40 to 128 in steps of 8 pass, so 56 is
    // accepted while 60 and 256 are refused.
    if (NearlyEqual(v, 5))
        return bits == 256;
    return bits >= 40 && bits <= 128 && bits % 8 == 0;
}

bool CopyEntry(const std::string& entry, bool present, uint8_t* buffer, int32_t n)
{
    if (!present || buffer == nullptr || n < 0)
        return false;
    // The smaller of the entry and the buffer decides how much is copied: a 32-byte entry with n =
    // 16 gives its first 16 bytes and still returns true. No terminator is written, and bytes past
    // the entry keep what the caller had there.
    std::memcpy(buffer, entry.data(), std::min<size_t>(entry.size(), static_cast<size_t>(n)));
    return true;
}

// The data of one stream decrypted whole by a crypt filter on its first read.
class CPDFDecryptStream : public CPDFStream {
public:
    CPDFDecryptStream(CPDFStream* source, std::unique_ptr<PdfCryptFilter> filter)
        : m_source(source), m_filter(std::move(filter))
    {
        // This reference is the stream's own and is given back in the destructor, so the source
        // outlives the caller's reference to it.
        m_source->AddRef();
    }
    bool Rewind() override
    {
        // Only the first call reads and decrypts; later calls just put the buffer back to its
        // start. The flag is set before reading, so a failed decryption is not tried again and the
        // stream stays empty.
        if (!m_done) {
            m_done = true;
            m_source->Rewind();
            std::vector<uint8_t> block(65536);
            int64_t got = 0;
            while (m_source->Read(block.data(), static_cast<int64_t>(block.size()), &got) && got > 0)
                m_data.insert(m_data.end(), block.data(), block.data() + got);
            // The filter takes a 32-bit length, so the data is capped at INT32_MAX bytes and the
            // resize below drops whatever lies beyond.
            int32_t length = static_cast<int32_t>(std::min<size_t>(m_data.size(), INT32_MAX));
            // Decryption runs in place and may shorten the data; length comes back as the plain
            // size. On failure it becomes 0, so readers get an empty stream rather than
            // undecrypted bytes.
            if (!m_filter->PdfDecryptObjectData(m_data.data(), m_data.data(), &length))
                length = 0;
            m_data.resize(length);
        }
        SetBuffer(m_data.data(), m_data.data() + m_data.size());
        return true;
    }
    int64_t GetPos() const override { return m_cursor - m_data.data(); }
    // This is 0 until the first Rewind, because m_data is filled there.
    int64_t GetLength() const override { return static_cast<int64_t>(m_data.size()); }
    void GetDict(CHULObjectHandle* out) const override { m_source->GetDict(out); }
    CPDFStream* GetBase() override { return m_source->GetBase(); }
    int32_t GetKind() const override { return PDFSTREAM_FILE_ENCRYPTED; }
    // Rewind has already put the whole plain data in the buffer, so there is never a next block to
    // load.
    bool Fill() override { return false; }

protected:
    ~CPDFDecryptStream() override { m_source->Release(); }

private:
    CPDFStream* m_source;
    std::unique_ptr<PdfCryptFilter> m_filter;
    std::vector<uint8_t> m_data;
    bool m_done = false;
};

}  // namespace

// The result says whether the trailer has an Encrypt entry, not whether it could be used. An
// Encrypt that is no dictionary still returns true, and the table's constructor then refuses the
// file because m_standard was not set here.
bool CILXRefTable::ReadEncryption()
{
    if (m_trailer.GetType() != PDFOBJ_DICTIONARY)
        return false;
    // The entry is taken unresolved to learn its object number. DecryptString and WrapDecryption
    // leave that object alone, since the encryption dictionary itself is stored in the clear.
    CHULObjectHandle raw = m_trailer.DictGetRaw(PdfNames::Encrypt);
    if (raw.GetType() == PDFOBJ_REFERENCE)
        m_encryptNum = raw.GetRefObjNum();
    CHULObjectHandle encrypt = raw.Resolved(this);
    m_encrypted = !encrypt.IsNone() && !encrypt.IsNull();
    if (!m_encrypted || encrypt.GetType() != PDFOBJ_DICTIONARY)
        return m_encrypted;
    CHULObjectHandle r = encrypt.DictGet(PdfNames::R);
    // An R or V that is missing or not an integer becomes 0. With V 0, Authenticate fails before
    // it tries a password.
    m_security.R = r.GetType() == PDFOBJ_INTEGER ? r.GetInteger() : 0;
    CHULObjectHandle v = encrypt.DictGet(PdfNames::V);
    m_V = v.GetType() == PDFOBJ_INTEGER ? v.GetInteger() : 0;
    // This is a starting value that ReadSecurityEntries may replace with Length, so it has to be
    // set before that call.
    m_keyLengthBits = m_V >= 0.9 && m_V <= 1.1 ? 40 : m_V <= 4.1 ? 128 : 256;
    m_encryptMetadata = true;
    if (m_V >= 3.9 && m_V <= 5.1)
        ReadCryptFilters(encrypt);
    CHULObjectHandle filter = encrypt.DictGet(PdfNames::Filter);
    m_standard = filter.GetType() == PDFOBJ_NAME && filter.IsNameEqual(PdfNames::Standard);
    // This comes last because it relies on m_V for the key length check and on m_standard for the
    // print and copy permissions.
    if (!ReadSecurityEntries(encrypt))
        m_ok = false;  // a key length the handler cannot use: damage
    return m_encrypted;
}

void CILXRefTable::ReadCryptFilters(const CHULObjectHandle& encrypt)
{
    CHULObjectHandle filters = encrypt.DictGet(PdfNames::CF);
    if (filters.GetType() == PDFOBJ_DICTIONARY) {
        for (int32_t i = 0; i < filters.DictGetCount(); ++i) {
            CHULObjectHandle cf = filters.DictGetValueAt(i);
            if (cf.GetType() != PDFOBJ_DICTIONARY)
                continue;
            CHULObjectHandle cfm = cf.DictGet(PdfNames::CFM);
            CHULObjectHandle length = cf.DictGet(PdfNames::Length);
            auto filter = std::make_unique<PdfCryptFilter>();
            // A missing CFM counts as "None" and a missing Length as 16. A filter that Init
            // refuses is not stored, so data naming it is later passed through undecrypted, as
            // with an unknown name.
            if (filter->Init(cfm.GetType() == PDFOBJ_NAME ? cfm.GetName() : "None",
                             length.GetType() == PDFOBJ_INTEGER ? length.GetInteger() : 16, this))
                m_cryptFilters.Insert(filters.DictGetKeyAt(i), std::move(filter));
        }
    }
    // Names are cut to 255 bytes. A value that is not a name leaves the member as it was.
    auto name255 = [](const CHULObjectHandle& value, std::string* out) {
        if (value.GetType() == PDFOBJ_NAME)
            *out = std::string(value.GetName()).substr(0, 255);
    };
    name255(encrypt.DictGet(PdfNames::StmF), &m_stmF);
    name255(encrypt.DictGet(PdfNames::StrF), &m_strF);
    CHULObjectHandle metadata = encrypt.DictGet(PdfNames::EncryptMetadata);
    m_encryptMetadata = metadata.GetType() == PDFOBJ_BOOLEAN ? metadata.GetBool() : true;
}

namespace {

// P is a 32-bit word: written signed (-1028) or unsigned (4294966268, which
// reads as a real), it is taken as the same bits in two's complement.
bool ReadPermissionWord(const CHULObjectHandle& p, int32_t* word)
{
    // An integer already has the wanted bits, so -1028 is taken as it is.
    if (p.GetType() == PDFOBJ_INTEGER) {
        *word = p.GetInteger();
        return true;
    }
    if (p.GetType() != PDFOBJ_REAL)
        return false;
    const double value = p.GetNumber();
    // Written as a negated range test so that NaN fails as well. Fractions are refused; 4294966268
    // passes and, cut to 32 bits, is 0xFFFFFBFC, the same word as -1028.
    if (!(value >= -2147483648.0 && value <= 4294967295.0) || value != std::floor(value))
        return false;
    *word = static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(value) & 0xFFFFFFFF));
    return true;
}

}  // namespace

// False means only that Length is unusable. A missing O, U or P is not reported here: it clears
// m_securityUsable, and CheckPassword then refuses every password.
bool CILXRefTable::ReadSecurityEntries(const CHULObjectHandle& encrypt)
{
    CHULObjectHandle o = encrypt.DictGet(PdfNames::O);
    CHULObjectHandle u = encrypt.DictGet(PdfNames::U);
    CHULObjectHandle p = encrypt.DictGet(PdfNames::P);
    auto bytes = [](const CHULObjectHandle& value) {
        return IsString(value) ? value.GetStringBytes() : std::string();
    };
    m_security.O = bytes(o);
    m_security.U = bytes(u);
    m_security.OE = bytes(encrypt.DictGet(PdfNames::OE));
    m_security.UE = bytes(encrypt.DictGet(PdfNames::UE));
    int32_t permissions = 0;
    const bool hasPermissions = ReadPermissionWord(p, &permissions);
    m_securityUsable = IsString(o) && IsString(u) && hasPermissions;
    CHULObjectHandle id = m_trailer.DictGet(PdfNames::ID);
    // Only the first ID string is kept for the password procedure; without an ID array it is
    // empty.
    m_security.id = id.GetType() == PDFOBJ_ARRAY ? bytes(id.ArrayGetAt(0)) : std::string();

    CHULObjectHandle length = encrypt.DictGet(PdfNames::Length);
    const bool v1 = m_V >= 0.9 && m_V <= 1.1;
    // V 1 has a fixed 40-bit key, so its Length is ignored even when present.
    if (length.GetType() == PDFOBJ_INTEGER && !v1) {
        if (!ValidKeyLength(m_V, length.GetInteger()))
            return false;
        m_keyLengthBits = length.GetInteger();
    }
    m_security.keyBits = m_keyLengthBits;

    if (hasPermissions) {
        const auto bits = static_cast<uint32_t>(permissions);
        m_security.P = permissions;
        // The shifts count from 0, so they are one below the bit positions the PDF standard
        // numbers from 1. P = -1028 is 0xFFFFFBFC: bits 2, 3 and 4 are set and bit 10 is clear,
        // which allows printing, modifying and copying but not assembling.
        m_canModify = (bits & (1u << 3)) != 0;
        m_canAssemble = (bits & (1u << 10)) != 0;
        if (m_standard) {
            m_canPrint = (bits & (1u << 2)) != 0;
            m_canCopy = (bits & (1u << 4)) != 0;
        }
    }
    m_hasOwnerEntry = !m_security.O.empty();
    m_hasUserEntry = !m_security.U.empty();
    // Without an owner entry nothing is restricted, whatever P said above.
    if (!m_hasOwnerEntry)
        m_canModify = m_canAssemble = m_canPrint = m_canCopy = true;
    return true;
}

int32_t CILXRefTable::GetKeyBytes() const
{
    if (m_V > 4.1)
        return 32;
    if (m_V <= 1.1)
        return 5;
    // For example, 128 bits give 16 bytes and 40 bits give 5.
    return std::clamp(m_keyLengthBits / 8, 5, 16);
}

// Each branch tries the password as the user's first and then as the owner's; either one yields
// the document key. The branch is picked from V, not from R.
bool CILXRefTable::CheckPassword(std::string_view password)
{
    if (!m_securityUsable)
        return false;
    // A copy is used because encryptMetadata is set on it for the key computation, and m_security
    // has to stay as read.
    PdfSecurityEntries entries = m_security;
    uint8_t key[32] = {};
    bool ok = false;
    if (NearlyEqual(m_V, 1)) {
        ok = PdfCheckUserPasswordR2(entries, password, key) || PdfCheckOwnerPasswordR2(entries, password, key);
    } else if (NearlyEqual(m_V, 2) || NearlyEqual(m_V, 4)) {
        entries.encryptMetadata = NearlyEqual(m_V, 2) ? true : m_encryptMetadata;
        ok = PdfCheckUserPasswordR3(entries, password, key) || PdfCheckOwnerPasswordR3(entries, password, key);
    } else {
        ok = PdfCheckUserPasswordR5(entries, password, key, 32) ||
             PdfCheckOwnerPasswordR5(entries, password, key, 32);
    }
    if (!ok)
        return false;
    // The key is stored only after a match, so a wrong password leaves m_key untouched. It has to
    // be in place before InitWithKey below uses it.
    std::memcpy(m_key, key, sizeof(m_key));
    m_authenticated = true;
    if (m_V <= 2.1) {
        // V 1 and 2 encrypt every string and stream with RC4 under the document key.
        auto filter = std::make_unique<PdfCryptFilter>();
        filter->InitWithKey(PDFCRYPT_V2, GetKeyBytes(), m_key);
        m_cryptFilters.Insert(kDocumentFilter, std::move(filter));
        // Pointing both names at the one filter lets DecryptString and WrapDecryption find it by
        // the same lookup they use for CF filters.
        m_strF = m_stmF = kDocumentFilter;
    }
    return true;
}

bool CILXRefTable::Authenticate(const char16_t* path, HULPasswordCallback callback)
{
    if (m_V < 0.9 || m_V > 5.1) {
        m_ok = false;
        return false;
    }
    // The empty password comes first, so a document whose user password is empty opens without the
    // callback being called.
    if (CheckPassword(""))
        return true;
    if (callback == nullptr) {
        // A password is needed and none can be asked.
        m_ok = false;
        return false;
    }
    const char16_t* where = path ? path : u"";
    for (int32_t attempt = 0; attempt < 3; ++attempt) {
        HULPasswordRecord record{};
        record.attempt = attempt;
        // A zero return from the callback gives up. The record is made anew and zeroed for each
        // call, so no earlier answer is left in it.
        const bool answered = callback(&record, where) != 0;
        if (attempt == 2 || !answered)
            break;
        // The buffer is read as a C string next, so its last byte is forced to zero in case the
        // callback filled it completely.
        record.password[sizeof(record.password) - 1] = '\0';
        if (CheckPassword(record.password))
            return true;
    }
    m_ok = false;
    return false;
}

std::unique_ptr<PdfCryptFilter> CILXRefTable::FindCryptFilter(const std::string& name) const
{
    return m_cryptFilters.Find(name);
}

bool CILXRefTable::CopyOwnerEntry(uint8_t* buffer, int32_t n) const
{
    return CopyEntry(m_security.O, m_encrypted && !m_security.O.empty(), buffer, n);
}

bool CILXRefTable::CopyUserEntry(uint8_t* buffer, int32_t n) const
{
    return CopyEntry(m_security.U, m_encrypted && !m_security.U.empty(), buffer, n);
}

void CILXRefTable::DecryptString(std::string* bytes, int32_t number, int32_t generation) const
{
    // Without a document key, or inside the Encrypt dictionary's own object, the bytes are left as
    // they are.
    if (!GetDocumentKey() || number == m_encryptNum || bytes->empty())
        return;
    std::unique_ptr<PdfCryptFilter> filter = m_cryptFilters.Find(m_strF);
    if (!filter)
        return;  // Identity, or a name without a filter
    // The object has to be set before decrypting, because the RC4 and AES-128 methods mix its
    // number and generation into the key.
    filter->SetObject(number, generation);
    auto length = static_cast<int32_t>(std::min<size_t>(bytes->size(), INT32_MAX));
    auto* data = reinterpret_cast<uint8_t*>(bytes->data());
    if (!filter->PdfDecryptObjectData(data, data, &length))
        length = 0;
    bytes->resize(length);
}

// Whichever stream is returned, source itself or a decrypting one around it, carries a reference
// that the caller must release.
CPDFStream* CILXRefTable::WrapDecryption(CPDFStream* source, const CHULObjectHandle& dict, int32_t number,
                                         int32_t generation) const
{
    source->AddRef();
    // Cross-reference streams are never encrypted, and a negative number belongs to no object that
    // a key could be made for.
    if (!GetDocumentKey() || number < 0 || number == m_encryptNum || dict.DictHasType(PdfNames::XRef))
        return source;
    // With EncryptMetadata false, metadata streams are stored in the clear.
    if (!m_encryptMetadata && dict.DictHasType(PdfNames::Metadata))
        return source;
    std::string name = m_stmF;
    // A stream whose first filter is Crypt names its own crypt filter.
    CHULObjectHandle filters = dict.DictGet(PdfNames::Filter);
    CHULObjectHandle first = filters.GetType() == PDFOBJ_ARRAY ? filters.ArrayGetAt(0) : filters;
    // The V test is needed because V 1 and 2 have no crypt filters to name.
    if (first.GetType() == PDFOBJ_NAME && std::strcmp(first.GetName(), "Crypt") == 0 && m_V > 2.1) {
        CHULObjectHandle params = dict.DictGet(PdfNames::DecodeParms);
        // When parameters come as an array they run parallel to the filters, so the first one
        // belongs to Crypt.
        if (params.GetType() == PDFOBJ_ARRAY)
            params = params.ArrayGetAt(0);
        CHULObjectHandle own = params.GetType() == PDFOBJ_DICTIONARY ? params.DictGet(PdfNames::Name)
                                                                     : CHULObjectHandle::Null();
        // Crypt without a Name means Identity, which normally has no entry in the table, so the
        // source is returned unchanged below.
        name = own.GetType() == PDFOBJ_NAME ? own.GetName() : "Identity";
    }
    std::unique_ptr<PdfCryptFilter> filter = m_cryptFilters.Find(name);
    if (!filter)
        return source;
    filter->SetObject(number, generation);
    CPdfStreamRef hold(source, false);
    auto* stream = new CPDFDecryptStream(source, std::move(filter));
    // A new stream is given its reference here, to match the one that the early returns hand over
    // with source.
    stream->AddRef();
    return stream;
}
