#pragma once
// The reading side of document security: the security handler and digest
// objects made from the method names a security part stores, Base64 into
// wide text, and the password digest that derives a value per number
// (a segment key is Compute(segment id)). The cipher, digests and padding are
// the package's (package/DocSecurity.h). Names compare exactly.
#include <cstdint>
#include <memory>

#include "base/WideString.h"
#include "package/DocSecurity.h"

// "Standard": the password cipher; "External": a handler whose every
// operation answers 3 (not supported); null for other names or no memory.
IDocSecCipher* CreateDocSecHandler(const CWideString& method);
// "SHA-1", "SHA-256", "MD5"; null for other names.
CDocSecDigest* CreateDocDigest(const CWideString& method);
// 0 with the Base64 text (one line); 5 for a length below 1; 2100 when encoding fails.
int32_t EncodeBase64ToString(int32_t length, const uint8_t* bytes, CWideString& out);

class CXmlDomHandle;

// Appends the canonical text of the element that digests and signatures are
// computed over: "<name", the attributes sorted by name as name="value",
// ">", the element's text and child elements in document order, "</name>".
// Values and texts are escaped (& < > "), so markup inside them cannot pass
// for structure; nothing is appended without a node or name.
void CanonicalElementText(const CXmlDomHandle& element, CWideString& text);

class CDocPasswordDigest {
public:
    CDocPasswordDigest() = default;
    virtual ~CDocPasswordDigest() = default;
    CDocPasswordDigest(const CDocPasswordDigest&) = delete;
    CDocPasswordDigest& operator=(const CDocPasswordDigest&) = delete;

    // The digest object (not owned); the first two arguments are not used.
    virtual int32_t SetDigest(const void* first, const void* second, CDocSecDigest* digest);
    // A copy of the data: 0; 5 for null or empty data; 2001 without memory.
    virtual int32_t SetData(const uint8_t* bytes, int32_t length);
    // The digest of Base64(data) followed by the decimal digits of `number`:
    // 0 with a new[] output; 5 for a negative number; 1 without data or
    // digest; 2001 no memory; 2002 formatting; 2111 digest failure.
    virtual int32_t Compute(int32_t number, uint8_t** out, int32_t* outLength);
    // Decimal digits, zero-terminated: their count, or -1 for a negative
    // number, a null buffer or a size too small.
    virtual int32_t FormatNumber(int32_t number, char* buffer, int32_t size);

private:
    std::unique_ptr<uint8_t[]> m_data;
    int32_t m_length = 0;
    CDocSecDigest* m_digest = nullptr;
};
