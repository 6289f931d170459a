// Signature parts and signing keys from hostile bytes. Byte 0: bit 0 chooses
// the key form (own record or key BLOB), bit 1 private or public; bytes 1-2
// (little-endian) the key's length; then the key, then a signature part as
// XML text, which is read, checked, copied, written again and verified with
// the key over a fixed digest.
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "base/EosStream.h"
#include "model/QuirSecurityModel.h"
#include "parts/BinarySignature.h"
#include "schema/PartReader.h"
#include "schema/SchemaItems.h"
#include "storage/SaxHandler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const int32_t format = data[0] & 1 ? kQuirKeyBlob : kQuirKeyRecord;
    const bool privateKey = (data[0] & 2) != 0;
    size_t keyLength = static_cast<size_t>(data[1]) | static_cast<size_t>(data[2]) << 8;
    if (keyLength > size - 3)
        keyLength = size - 3;
    const uint8_t* key = data + 3;
    uint8_t* record = nullptr;
    int32_t recordLength = 0;
    if (ConvertRsaKey(key, format, privateKey, &record, &recordLength, static_cast<int32_t>(keyLength)) == 0)
        std::free(record);

    const uint8_t* part = key + keyLength;
    const size_t partLength = size - 3 - keyLength;
    CQuirSchema* schema = GetSchema(kQuirVersion11, QUIR_SUBSET_FULL);
    if (!schema || partLength == 0)
        return 0;
    std::unique_ptr<IXmlSaxReader> reader(CreateSaxReader());
    CQuirDiagnostics diagnostics;
    CQuirPartObject read;
    if (ReadQuirPartBytes(*schema, *reader, part, partLength, u"/Signs/Sign_1.xml", diagnostics, read) != 0 ||
        read.Slot() != QUIR_ROOT_SIGNATURE || !read.Object())
        return 0;
    CQuirBinarySignature* signature = read.As<CQuirBinarySignature>();
    OnBinarySignatureLoaded(*signature);
    std::unique_ptr<CQuirBinarySignature> copy(CloneBinarySignature(*signature));
    CQuirSignature entry;
    entry.ID = 1;
    IEosStream* raw = nullptr;
    if (copy && CreateEosStream(EOS_KIND_DYNAMIC_MEMORY, nullptr, EOS_MODE_CLOSE, &raw) == 0) {
        std::unique_ptr<IEosStream> stream(raw);
        WriteBinarySignaturePart(stream.get(), *copy, &entry);
    }
    // Public keys up to 4096 bits keep a run quick.
    static const uint8_t digest[20] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
    if (!privateKey && keyLength <= 600)
        VerifyBinarySignature(*signature, format, key, static_cast<int32_t>(keyLength), digest, sizeof digest);
    return 0;
}
