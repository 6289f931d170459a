#pragma once
// The binary signature of a signature part ("BinarySignature"): signing a
// document digest with an RSA or ECDSA key, checking a stored signature,
// the conversion of the accepted RSA key forms into the crypto facade's key
// record, the copy and the XML form of the part.
#include <cstdint>

#include "base/EosStream.h"

struct CQuirBinarySignature;
class CQuirSignature;
class CWideString;

// RSA key forms of the signing parameters.
enum : int32_t {
    kQuirKeyRecord = 3,  // "PRI\0" / "PUB\0", three little-endian lengths, big-endian numbers
    kQuirKeyBlob = 4,    // key BLOB of type 6 (public) or 7 (private), little-endian numbers
};

struct QuirSigningParameters {
    int32_t DigestMethod = 0;     // algorithm id of class 1
    int32_t SignatureMethod = 0;  // algorithm id of class 3
    int32_t KeyFormat = 0;        // kQuirKeyRecord or kQuirKeyBlob for RSA
    const uint8_t* Key = nullptr;
    int32_t KeyLength = 0;
    int32_t CertificationType = 0;  // 1 or 2
    const uint8_t* Certificate = nullptr;
    int32_t CertificateLength = 0;
};

// The RSA key in `key` (of `keyLength` bytes, form `keyFormat`) as the
// facade's key record (malloc block in *record); the private exponent is
// taken when `privateKey`. 0, 1 bad key or builder failure, 5 another form,
// 8 no memory; on failure *record is null and *recordLength 0.
int32_t ConvertRsaKey(const uint8_t* key, int32_t keyFormat, bool privateKey, uint8_t** record,
                      int32_t* recordLength, int32_t keyLength);

// Fills the methods, the digest and signature values and the certificate.
int32_t SignBinarySignature(CQuirBinarySignature& signature, const uint8_t* digest, int32_t digestLength,
                            const QuirSigningParameters& parameters);
// 0 when the stored signature value is the signature of `digest` under the
// public key; 1 when it is not.
int32_t VerifyBinarySignature(const CQuirBinarySignature& signature, int32_t keyFormat, const uint8_t* key,
                              int32_t keyLength, const uint8_t* digest, int32_t digestLength);
// The name of the digest method ("SHA-1", ...); 1 when it has none.
int32_t GetSignatureDigestName(const CQuirBinarySignature& signature, CWideString& name);
// Checks the methods and decodes the certificate of a signature just read.
int32_t OnBinarySignatureLoaded(CQuirBinarySignature& signature);
// A copy, or null when memory runs out.
CQuirBinarySignature* CloneBinarySignature(const CQuirBinarySignature& signature);
// The signature file of `entry` into `stream`.
int32_t WriteBinarySignaturePart(IEosStream* stream, const CQuirBinarySignature& signature,
                                 const CQuirSignature* entry);
