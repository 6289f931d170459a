// Fuzzes the readers of outside crypto data: ECIES messages and the EC and RSA
// key blobs. The first input byte chooses the reader and the curve; the rest is
// the message or blob.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "base/Crypto.h"

namespace {

// A fixed private scalar below the order of every curve offered.
const uint8_t kScalar[] = {0x3a, 0x17, 0xc2, 0x5e, 0x90, 0x0d, 0x44, 0xb1, 0x68, 0x2f,
                           0xe3, 0x71, 0x06, 0x9c, 0xd5, 0x28, 0xbb, 0x4e, 0x13, 0x87};
const uint8_t kData[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
const int kCurves[] = {VelmontCurveSecp192k1, VelmontCurveSecp256k1, VelmontCurveSecp384r1, VelmontCurveSecp521r1};

void Release(uint8_t* out) { std::free(out); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  if (size < 1 || size > 4096)
    return 0;
  const int selector = input[0] % 5;
  const int ecType = VelmontKeyEc | kCurves[(input[0] / 5) % 4];
  const uint8_t* body = input + 1;
  const int length = static_cast<int>(size - 1);
  uint8_t* out = nullptr;
  int outLength = 0;
  int valid = 0;
  switch (selector) {
    case 0:  // ECIES message
      Velmont_PrivateDecrypt(body, length, kScalar, sizeof kScalar, &out, &outLength, ecType);
      break;
    case 1:  // EC public blob
      Velmont_Verify(kData, sizeof kData, body, length, kData, sizeof kData, ecType, &valid);
      break;
    case 2:  // EC private blob
      Velmont_Sign(kData, sizeof kData, body, length, &out, &outLength, ecType);
      break;
    case 3:  // RSA public blob
      Velmont_PublicEncrypt(kData, sizeof kData, body, length, &out, &outLength, VelmontKeyRsa);
      break;
    case 4:  // RSA private blob
      Velmont_Sign(kData, sizeof kData, body, length, &out, &outLength, VelmontKeyRsa);
      break;
  }
  Release(out);
  return 0;
}
