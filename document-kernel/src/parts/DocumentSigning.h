#pragma once
// The document digest that signatures cover and the security part that
// lists a document's signatures.
#include <cstdint>
#include <vector>

#include "base/WideString.h"

class CQuirFileContext;
class IEosStream;

// The digest (method 1 MD5, 2 SHA-1, 3 SHA-256) of the time stamp's UTF-8
// bytes followed by the digest of each item of the document's folder
// (`folder` ends with "/"), in sorted order, leaving out the security part
// ("Sec.xml") and the signature files ("Signature/"). 1 without items or
// time stamp, 5 for another method.
int32_t ComputeDocumentDigest(CQuirFileContext& context, const CWideString& folder, const CWideString& timeStamp,
                              int32_t digestMethod, std::vector<uint8_t>& digest);

// One "Signature" entry of a security part without password security.
struct QuirSignatureEntryText {
    int32_t id = 0;
    int32_t revision = 0;
    CWideString timeStamp;
    CWideString file;  // relative to the security part's folder
};

// The security part of a document that is signed but not enciphered.
int32_t WriteSignedSecurityXml(IEosStream* stream, int32_t id, const std::vector<QuirSignatureEntryText>& entries,
                               int32_t version);
