/*
 * Converts between a signature object, its Base64 texts and the raw bytes the Velmont functions
 * take, and writes the object as a BinarySignature XML part. Signing stores the digest,
 * certificate and signature value as Base64 text; verifying decodes the signature value again, and
 * both pass RSA keys through ConvertRsaKey first. After a signature is loaded,
 * OnBinarySignatureLoaded must run to rebuild the raw certificate from its text. Results are
 * int32_t codes with 0 for success, and a failing step returns its code at once, so output written
 * up to then stays as it is.
 */
#include "parts/BinarySignature.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "base/Crypto.h"
#include "base/XmlWriter.h"
#include "model/QuirSecurityModel.h"
#include "parts/DocSecurity.h"
#include "shared/XmlHelpers.h"

namespace {

// Both headers happen to be 20 bytes: the record has a 4-byte tag, three 4-byte lengths and 4
// unused bytes, while the blob's header ends after the public exponent at bytes 16 to 19.
constexpr int32_t kRecordHeader = 20;
constexpr int32_t kBlobHeader = 20;

// The Velmont functions hand out blocks that are released with free, so a unique_ptr with its
// default delete would not match them.
struct MallocDeleter {
    void operator()(void* block) const { std::free(block); }
};
using MallocBytes = std::unique_ptr<uint8_t, MallocDeleter>;

// Assembles the value byte by byte, so neither the alignment of p nor the byte order of the
// machine matters. The bytes 00 08 00 00 give 2048.
uint32_t ReadLe32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// Packs the three numbers into the key form that signing and verifying take. *record must be null
// or a malloc block on entry, because the failure path frees it; ConvertRsaKey sets it to null
// beforehand. On success the caller owns the block.
int32_t BuildRecord(const uint8_t* n, uint32_t nLength, const uint8_t* e, uint32_t eLength, const uint8_t* d,
                    uint32_t dLength, uint8_t** record, int32_t* recordLength)
{
    const int size = Velmont_PackKeyBlob(n, static_cast<int>(nLength), e, static_cast<int>(eLength), d,
                                         static_cast<int>(dLength), record);
    if (size < 0 || !*record) {
        std::free(*record);
        *record = nullptr;
        return 1;
    }
    *recordLength = size;
    return 0;
}

// "PRI\0"/"PUB\0", lengths of n, e and d, four unused bytes, the numbers.
int32_t ConvertOwnRecord(const uint8_t* key, int32_t keyLength, bool privateKey, uint8_t** record,
                         int32_t* recordLength)
{
    // Comparing 4 bytes includes the terminating zero of the literal, so the tag has to be exactly
    // "PRI\0" or "PUB\0". A key of just the header length is refused too, as it holds no numbers.
    if (keyLength <= kRecordHeader || std::memcmp(key, privateKey ? "PRI" : "PUB", 4) != 0)
        return 1;
    const uint32_t nLength = ReadLe32(key + 4);
    const uint32_t eLength = ReadLe32(key + 8);
    // The d length of a public record is not read and counts as 0, which also keeps it out of the
    // size check.
    const uint32_t dLength = privateKey ? ReadLe32(key + 12) : 0;
    // In 64 bits: three 32-bit lengths may add up past any 32-bit size.
    const uint64_t needed = uint64_t{kRecordHeader} + nLength + eLength + dLength;
    // With n of 256, e of 3 and d of 256 bytes, the key needs at least 20 + 515 = 535 bytes.
    // Longer input passes and the surplus is ignored.
    if (needed > static_cast<uint64_t>(keyLength) || nLength == 0 || eLength == 0 || (privateKey && dLength == 0))
        return 1;
    const uint8_t* n = key + kRecordHeader;
    // The numbers lie back to back in the order n, e, d and are passed on without reversal, unlike
    // those of a key BLOB.
    return BuildRecord(n, nLength, n + nLength, eLength, privateKey ? n + nLength + eLength : nullptr, dLength,
                       record, recordLength);
}

// Key BLOB: type, version, reserved, algorithm, magic, bit length (byte 12),
// public exponent (byte 16), then modulus, two primes, three CRT values and
// the private exponent, each little-endian.
int32_t ConvertKeyBlob(const uint8_t* key, int32_t keyLength, bool privateKey, uint8_t** record,
                       int32_t* recordLength)
{
    if (keyLength < kBlobHeader)
        return 1;
    const uint8_t type = key[0];
    // A public key may also be taken from a private BLOB (type 7), since modulus and exponent sit
    // at the same offsets in both; a private key needs type 7.
    if (privateKey ? type != 7 : type != 6 && type != 7)
        return 1;
    const uint32_t bits = ReadLe32(key + 12);
    if (bits < 1024 || bits % 1024 != 0)
        return 1;
    // The primes and CRT values are half as long as the modulus. For 2048 bits, bytes is 256 and
    // half is 128, so a private BLOB needs 20 + 512 + 640 = 1172 bytes and a public one 276. The
    // sum is in 64 bits because bits comes from the input and can be close to 2^32.
    const uint32_t bytes = bits / 8, half = bits / 16;
    const uint64_t needed = privateKey ? uint64_t{kBlobHeader} + 2 * uint64_t{bytes} + 5 * uint64_t{half}
                                       : uint64_t{kBlobHeader} + bytes;
    if (needed > static_cast<uint64_t>(keyLength))
        return 1;
    try {
        std::vector<uint8_t> n(key + kBlobHeader, key + kBlobHeader + bytes);
        std::vector<uint8_t> e(key + 16, key + 20);
        std::vector<uint8_t> d;
        if (privateKey) {
            // Skips the modulus and the five half-length values (two primes, three CRT values).
            // For 2048 bits the private exponent starts at 20 + 256 + 640 = 916 and ends at 1172.
            const uint8_t* exponent = key + kBlobHeader + bytes + 5 * uint64_t{half};
            d.assign(exponent, exponent + bytes);
        }
        // Turns the little-endian numbers into big-endian ones: an exponent stored as 01 00 01 00
        // becomes 00 01 00 01, keeping its leading zero. d is empty for a public key and stays so.
        for (std::vector<uint8_t>* number : {&n, &e, &d})
            std::vector<uint8_t>(number->rbegin(), number->rend()).swap(*number);
        return BuildRecord(n.data(), static_cast<uint32_t>(n.size()), e.data(), static_cast<uint32_t>(e.size()),
                           d.empty() ? nullptr : d.data(), static_cast<uint32_t>(d.size()), record, recordLength);
    } catch (const std::bad_alloc&) {
        return 8;
    }
}

// Base64 of the bytes, one line; 2100 when the encoder fails.
int32_t EncodeText(const uint8_t* bytes, int32_t length, CWideString& text)
{
    char* encoded = nullptr;
    int encodedLength = 0;
    const int result = Velmont_EncodeBase64(bytes, length, 0, &encoded, &encodedLength);
    if (result == VelmontNoMemory)
        return 8;
    // A success code without a buffer counts as a failure too, so AssignAnsi never gets a null
    // pointer.
    if (result != VelmontOk || !encoded) {
        std::free(encoded);
        return 2100;
    }
    text.AssignAnsi(encoded);
    std::free(encoded);
    return 0;
}

// 5 for an empty text, 2100 when it does not decode, 2001 without memory.
int32_t DecodeText(const CWideString& text, MallocBytes& bytes, int32_t& length)
{
    if (text.IsEmpty())
        return 5;
    std::string narrow;
    try {
        narrow.reserve(static_cast<size_t>(text.GetLength()));
        // Characters beyond ASCII become '?', which is not in the Base64 alphabet. Plain
        // truncation could turn them into valid letters: U+0141 would become 'A'.
        for (int32_t i = 0; i < text.GetLength(); ++i)
            narrow += text.GetText()[i] < 0x80 ? static_cast<char>(text.GetText()[i]) : '?';
    } catch (const std::bad_alloc&) {
        return 2001;
    }
    uint8_t* decoded = nullptr;
    int decodedLength = 0;
    const int result =
        Velmont_DecodeBase64(narrow.data(), static_cast<int>(narrow.size()), 0, &decoded, &decodedLength);
    // Ownership is taken before the result is looked at, so a buffer left by a failed decode is
    // freed as well. length is set only on success.
    bytes.reset(decoded);
    if (result == VelmontNoMemory)
        return 2001;
    if (result != VelmontOk)
        return 2100;
    length = decodedLength;
    return 0;
}

// Writes the algorithm's name as the element text. An id outside the wanted class (1 for digests,
// 3 for signatures) returns the caller's code in missing, which tells the two method elements
// apart; an id without a name returns 1.
int32_t WriteMethodElement(IXmlWriter* writer, const char16_t* element, int32_t id, int32_t kind, int32_t missing)
{
    if (GetAlgorithmClass(id) != kind)
        return missing;
    CWideString name;
    if (!GetAlgorithmName(id, name))
        return 1;
    return WriteTextElement(writer, element, name);
}

// Writes the elements in a fixed order and checks each required value just before its turn: 3030
// for the ID, 3033 to 3037 for the digest method, digest value, signature method, signature value
// and certificate. A failure therefore leaves a partly written element on the writer.
int32_t WriteSignatureContent(IXmlWriter* writer, const CQuirBinarySignature& signature, const CQuirSignature& entry)
{
    int32_t result = writer->StartElement(u"BinarySignature");
    if (result != 0)
        return result;
    if (entry.ID <= 0)
        return 3030;
    if ((result = WriteAttrLong(writer, u"ID", entry.ID)) != 0 ||
        (result = WriteMethodElement(writer, u"DigestMethod", signature.DigestMethod, 1, 3033)) != 0)
        return result;
    if (signature.DigestValue.IsEmpty())
        return 3034;
    if ((result = WriteTextElement(writer, u"DigestValue", signature.DigestValue)) != 0 ||
        (result = WriteMethodElement(writer, u"SignatureMethod", signature.SignatureMethod, 3, 3035)) != 0)
        return result;
    if (signature.SignatureValue.IsEmpty())
        return 3036;
    if ((result = WriteTextElement(writer, u"SignatureValue", signature.SignatureValue)) != 0 ||
        (result = WriteTextElement(writer, u"CertificationType", u"X509")) != 0)
        return result;
    if (signature.CertificationData.IsEmpty())
        return 3037;
    if ((result = WriteTextElement(writer, u"CertificationData", signature.CertificationData)) != 0)
        return result;
    const CQuirRelatedList* related = signature.RelatedList.get();
    // A list object without pages and anchors is treated like no list, so no empty RelatedList
    // element is written.
    if (related && (!related->RelatedPage.empty() || !related->RelatedAnchor.empty())) {
        if ((result = writer->StartElement(u"RelatedList")) != 0)
            return result;
        for (int32_t page : related->RelatedPage)
            if ((result = WriteLongElement(writer, u"RelatedPage", page)) != 0)
                return result;
        for (const CWideString& anchor : related->RelatedAnchor)
            if ((result = WriteTextElement(writer, u"RelatedAnchor", anchor)) != 0)
                return result;
        if ((result = writer->EndElement(u"RelatedList")) != 0)
            return result;
    }
    if (!signature.ExtData.IsEmpty() && (result = WriteTextElement(writer, u"ExtData", signature.ExtData)) != 0)
        return result;
    return writer->EndElement(u"BinarySignature");
}

}  // namespace

// Brings an RSA key in either format into the packed form. On success the caller frees *record
// with free; on failure it is null and the length 0, provided both output pointers were given.
// keyFormat is checked before the key, so an unknown format gives 5 even when the key is null.
int32_t ConvertRsaKey(const uint8_t* key, int32_t keyFormat, bool privateKey, uint8_t** record,
                      int32_t* recordLength, int32_t keyLength)
{
    if (!record || !recordLength)
        return 5;
    *record = nullptr;
    *recordLength = 0;
    if (keyFormat != kQuirKeyRecord && keyFormat != kQuirKeyBlob)
        return 5;
    if (!key || keyLength <= 0)
        return 1;
    const int32_t result = keyFormat == kQuirKeyRecord
                               ? ConvertOwnRecord(key, keyLength, privateKey, record, recordLength)
                               : ConvertKeyBlob(key, keyLength, privateKey, record, recordLength);
    if (result != 0) {
        std::free(*record);
        *record = nullptr;
        *recordLength = 0;
    }
    return result;
}

// Fills the signature in place as it goes, so after an error it may already hold the new methods,
// digest text or certificate. Callers should use it only when the result is 0.
int32_t SignBinarySignature(CQuirBinarySignature& signature, const uint8_t* digest, int32_t digestLength,
                            const QuirSigningParameters& parameters)
{
    if (!parameters.Key || parameters.KeyLength <= 0 || !parameters.Certificate || parameters.CertificateLength <= 0 ||
        !digest || digestLength <= 0)
        return 5;
    if (GetAlgorithmClass(parameters.SignatureMethod) != 3 || GetAlgorithmClass(parameters.DigestMethod) != 1)
        return 5;
    signature.DigestMethod = parameters.DigestMethod;
    signature.SignatureMethod = parameters.SignatureMethod;
    int32_t result = EncodeText(digest, digestLength, signature.DigestValue);
    if (result != 0)
        return result;
    if (parameters.CertificationType != 1 && parameters.CertificationType != 2)
        return 1;
    try {
        signature.Certificate.assign(parameters.Certificate, parameters.Certificate + parameters.CertificateLength);
    } catch (const std::bad_alloc&) {
        return 8;
    }
    signature.CertificationType = parameters.CertificationType;
    if ((result = EncodeText(parameters.Certificate, parameters.CertificateLength, signature.CertificationData)) != 0)
        return result;
    // Declared at function level because key points into this block after an RSA conversion, and
    // Velmont_Sign still reads it further down.
    MallocBytes converted;
    const uint8_t* key = parameters.Key;
    int32_t keyLength = parameters.KeyLength;
    int keyType = VelmontKeyEc;
    // Method 7 uses RSA and needs the conversion. Method 6 uses the EC key exactly as given,
    // without looking at KeyFormat; other ids of the signature class end with 5.
    if (parameters.SignatureMethod == 7) {
        uint8_t* record = nullptr;
        if ((result = ConvertRsaKey(parameters.Key, parameters.KeyFormat, true, &record, &keyLength,
                                    parameters.KeyLength)) != 0)
            return result;
        converted.reset(record);
        key = record;
        keyType = VelmontKeyRsa;
    } else if (parameters.SignatureMethod != 6) {
        return 5;
    }
    uint8_t* value = nullptr;
    int valueLength = 0;
    result = Velmont_Sign(digest, digestLength, key, keyLength, &value, &valueLength, keyType);
    // Takes over the buffer before the result checks, so that every return below frees it.
    MallocBytes signed_(value);
    if (result == VelmontNoMemory)
        return 8;
    if (result != VelmontOk)
        return 1;
    if (!value || valueLength <= 0)
        return 5;
    return EncodeText(value, valueLength, signature.SignatureValue);
}

// Returns 0 only when the signature matches. A mismatch and a failure inside Velmont_Verify both
// give 1, while 5 stands for bad arguments, an empty signature text or an unsupported method.
int32_t VerifyBinarySignature(const CQuirBinarySignature& signature, int32_t keyFormat, const uint8_t* key,
                              int32_t keyLength, const uint8_t* digest, int32_t digestLength)
{
    if (!key || keyLength <= 0 || !digest || digestLength <= 0)
        return 5;
    MallocBytes value;
    int32_t valueLength = 0;
    int32_t result = DecodeText(signature.SignatureValue, value, valueLength);
    if (result != 0)
        return result;
    if (!value || valueLength < 1)
        return 1;
    MallocBytes converted;
    int keyType = VelmontKeyEc;
    if (signature.SignatureMethod == 7) {
        uint8_t* record = nullptr;
        // keyLength is both input and output here. It is passed by value as the last argument, so
        // ConvertRsaKey still has the original length after it sets the output to 0.
        if ((result = ConvertRsaKey(key, keyFormat, false, &record, &keyLength, keyLength)) != 0)
            return result;
        converted.reset(record);
        key = record;
        keyType = VelmontKeyRsa;
    } else if (signature.SignatureMethod != 6) {
        return 5;
    }
    int valid = 0;
    result = Velmont_Verify(digest, digestLength, key, keyLength, value.get(), valueLength, keyType, &valid);
    // Both conditions are needed: the call can succeed and still report through valid that the
    // signature does not match.
    return result == VelmontOk && valid == 1 ? 0 : 1;
}

int32_t GetSignatureDigestName(const CQuirBinarySignature& signature, CWideString& name)
{
    // The class check comes first, so name is left untouched when the id is not a digest.
    return GetAlgorithmClass(signature.DigestMethod) == 1 && GetAlgorithmName(signature.DigestMethod, name) ? 0 : 1;
}

// Completes a signature after its texts were read: checks both method ids and decodes
// CertificationData into the raw Certificate bytes. All failures, memory included, are reported as
// 1.
int32_t OnBinarySignatureLoaded(CQuirBinarySignature& signature)
{
    if (GetAlgorithmClass(signature.DigestMethod) != 1 || GetAlgorithmClass(signature.SignatureMethod) != 3)
        return 1;
    signature.CertificationType = 1;
    MallocBytes certificate;
    int32_t length = 0;
    if (DecodeText(signature.CertificationData, certificate, length) != 0 || !certificate || length <= 0)
        return 1;
    try {
        signature.Certificate.assign(certificate.get(), certificate.get() + length);
    } catch (const std::bad_alloc&) {
        return 1;
    }
    return 0;
}

// Returns a deep copy that the caller owns, or null without memory. Each field is copied by hand,
// so a field added to the class has to be added here too.
CQuirBinarySignature* CloneBinarySignature(const CQuirBinarySignature& signature)
{
    try {
        std::unique_ptr<CQuirBinarySignature> copy(new CQuirBinarySignature);
        copy->DigestMethod = signature.DigestMethod;
        copy->SignatureMethod = signature.SignatureMethod;
        copy->CertificationType = signature.CertificationType;
        copy->DigestValue = signature.DigestValue;
        copy->SignatureValue = signature.SignatureValue;
        copy->CertificationData = signature.CertificationData;
        copy->ExtData = signature.ExtData;
        // RelatedList is held by a unique pointer, so the copy needs a list object of its own; a
        // missing list stays missing.
        if (signature.RelatedList)
            copy->RelatedList.reset(new CQuirRelatedList(*signature.RelatedList));
        copy->Certificate = signature.Certificate;
        return copy.release();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// Writes the whole XML document to the stream. The entry supplies only the ID attribute; when it
// is null the result is 1, after the document has been started.
int32_t WriteBinarySignaturePart(IEosStream* stream, const CQuirBinarySignature& signature,
                                 const CQuirSignature* entry)
{
    if (!stream)
        return 5;
    std::unique_ptr<IXmlWriter> writer(CreateXmlTextWriter(stream));
    if (!writer)
        return 8;
    int32_t result = writer->StartDocument(nullptr);
    if (result != 0)
        return result;
    if (!entry)
        return 1;
    if ((result = WriteSignatureContent(writer.get(), signature, *entry)) != 0)
        return result;
    return writer->EndDocument();
}
