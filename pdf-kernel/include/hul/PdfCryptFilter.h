#pragma once
// A crypt filter of an encrypted document (None, V2, AESV2, AESV3) and the
// table of a document's filters by name. A filter is set to one object
// (SetObject) and then decrypts that object's strings or stream data.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

class CILXRefTable;

enum PdfCryptMethod : int32_t {
    PDFCRYPT_NONE = 0,
    PDFCRYPT_V2 = 1,     // RC4 under the per-object key
    PDFCRYPT_AESV2 = 2,  // AES-128-CBC under the per-object key
    PDFCRYPT_AESV3 = 3,  // AES-256-CBC under the document key
    PDFCRYPT_UNKNOWN = -1,
};

class PdfCryptFilter {
public:
    PdfCryptFilter() = default;
    // method: the CFM name; keyLength in bytes (V2: 5 to 16, AESV2: 16,
    // AESV3: 32). The document key is read from table when an object is set.
    // False for a method that is not known.
    bool Init(const char* method, int32_t keyLength, CILXRefTable* table);
    // The same with the document key given (the table's own V 1 and 2 filter, tests).
    bool InitWithKey(int32_t method, int32_t keyLength, const uint8_t* documentKey);
    std::unique_ptr<PdfCryptFilter> Clone() const { return std::make_unique<PdfCryptFilter>(*this); }
    void SetObject(int32_t number, int32_t generation);
    // Decrypts length bytes of in into out (out may be in; it holds length
    // bytes). False on failure, also for an AES padding that is not 1 to 16
    // or longer than the data (length 0 then); else true with the plain length.
    bool PdfDecryptObjectData(const uint8_t* in, uint8_t* out, int32_t* length) const;

    int32_t GetMethod() const { return m_method; }
    int32_t GetKeyLength() const { return m_keyLength; }

    // The names of the same operations in the font and decoder code.
    void Prepare(int32_t number, int32_t generation) { SetObject(number, generation); }
    bool DecryptData(const uint8_t* in, uint8_t* out, int32_t* length) const {
        return PdfDecryptObjectData(in, out, length);
    }

    static int32_t MethodByName(const char* name);

private:
    int32_t m_method = PDFCRYPT_UNKNOWN;
    int32_t m_keyLength = 16;
    CILXRefTable* m_table = nullptr;
    uint8_t m_documentKey[32] = {};
    bool m_ownKey = false;
    uint8_t m_objectKey[32] = {};
    int32_t m_objectKeyLength = 0;
};

// A document's crypt filters by name.
class PdfCryptFilterTable {
public:
    void Insert(const std::string& name, std::unique_ptr<PdfCryptFilter> filter);
    // A new copy of the filter of that name (the caller owns it), or null.
    std::unique_ptr<PdfCryptFilter> Find(const std::string& name) const;
    bool Has(const std::string& name) const { return m_filters.count(name) != 0; }
    void Clear() { m_filters.clear(); }
    size_t Size() const { return m_filters.size(); }

private:
    std::map<std::string, std::unique_ptr<PdfCryptFilter>> m_filters;
};
