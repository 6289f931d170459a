// Ecies_Encrypt and Ecies_Decrypt (message layout in base/CryptoEcies.h).

#include "base/Crypto.h"

#include <cstring>
#include <openssl/crypto.h>
#include <openssl/objects.h>

#include "Ecdh.h"
#include "KeyBlob.h"
#include "OpenSslPtr.h"

namespace {

using velmont::Block;

constexpr size_t kAesKeySize = 16;
constexpr size_t kMacKeySize = 20;
constexpr size_t kLengthSize = 4;
// Both sides must use the same IV, and it can be fixed because each message has its own AES key,
// derived from a new ephemeral key.
constexpr uint8_t kZeroIv[16] = {};

// The AES key followed by the MAC key, wiped when it goes out of scope.
struct DerivedKeys {
  // 36 bytes from a single Ecies_Kdf call: 0 to 15 are the AES key and 16 to 35 the MAC key.
  uint8_t bytes[kAesKeySize + kMacKeySize];
  ~DerivedKeys() { OPENSSL_cleanse(bytes, sizeof bytes); }
  const uint8_t* AesKey() const { return bytes; }
  const uint8_t* MacKey() const { return bytes + kAesKeySize; }
};

// Turns the ECDH secret into both keys. The failure argument is the code to return when no secret
// comes out, since encryption and decryption report that differently.
int DeriveKeys(EVP_PKEY* privateKey, EVP_PKEY* peer, DerivedKeys& keys, int failure) {
  std::vector<uint8_t> secret = velmont::EcdhSecret(privateKey, peer);
  if (secret.empty())
    return failure;
  int rc = Ecies_Kdf(secret.data(), secret.size(), keys.bytes, sizeof keys.bytes);
  // Wiped whether or not the derivation succeeded, as whoever holds the secret can derive both
  // keys.
  OPENSSL_cleanse(secret.data(), secret.size());
  return rc;
}

// Builds the value byte by byte, so neither alignment nor the machine's byte order matters: 21 00
// 00 00 reads as 33.
uint32_t ReadLe32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Returns the position after the four bytes, so that the writer can go on from there.
uint8_t* WriteLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i)
    *p++ = static_cast<uint8_t>(v >> (8 * i));
  return p;
}

// Makes the one-message key pair on the recipient's curve, as ECDH needs both keys on the same
// one. The curve has to be set after keygen_init and before the generation.
velmont::PkeyPtr GenerateOnCurve(const EC_GROUP* group) {
  const char* curve = OBJ_nid2sn(EC_GROUP_get_curve_name(group));
  velmont::PkeyCtxPtr ctx(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
  EVP_PKEY* key = nullptr;
  if (!ctx || curve == nullptr || EVP_PKEY_keygen_init(ctx.get()) != 1 ||
      EVP_PKEY_CTX_set_group_name(ctx.get(), curve) != 1 || EVP_PKEY_generate(ctx.get(), &key) != 1)
    return nullptr;
  return velmont::PkeyPtr(key);
}

// Decodes the key's public point and encodes it again in compressed form, x plus one byte for the
// sign of y. On a 256-bit curve that is 33 bytes instead of 65. An empty vector means failure.
std::vector<uint8_t> CompressedPoint(const EC_GROUP* group, const EVP_PKEY* key) {
  std::vector<uint8_t> encoded = velmont::EcPublicPoint(key);
  velmont::PointPtr point(EC_POINT_new(group));
  if (encoded.empty() || !point ||
      EC_POINT_oct2point(group, point.get(), encoded.data(), encoded.size(), nullptr) != 1)
    return {};
  // With no buffer the library only returns the size needed, and the second call must then write
  // exactly that many bytes.
  size_t size = EC_POINT_point2oct(group, point.get(), POINT_CONVERSION_COMPRESSED, nullptr, 0, nullptr);
  std::vector<uint8_t> compressed(size);
  if (size == 0 ||
      EC_POINT_point2oct(group, point.get(), POINT_CONVERSION_COMPRESSED, compressed.data(), size, nullptr) != size)
    return {};
  return compressed;
}

}  // namespace

// The sender needs no key of its own: the ephemeral private key is combined with the recipient's
// public key, and its public point travels in the message so that the recipient can derive the
// same keys.
int Ecies_Encrypt(const uint8_t* plaintext, int length, EVP_PKEY* publicKey, uint8_t** out, int* outLength) {
  if (out == nullptr || outLength == nullptr)
    return VelmontBadArguments;
  *out = nullptr;
  *outLength = 0;
  if (plaintext == nullptr || length <= 0 || publicKey == nullptr)
    return VelmontBadArguments;
  velmont::GroupPtr group = velmont::EcGroup(publicKey);
  if (!group)
    return VelmontDecodeError;
  velmont::PkeyPtr ephemeral = GenerateOnCurve(group.get());
  if (!ephemeral)
    return VelmontDecodeError;
  std::vector<uint8_t> point = CompressedPoint(group.get(), ephemeral.get());
  if (point.empty())
    return VelmontDecodeError;
  DerivedKeys keys;
  int rc = DeriveKeys(ephemeral.get(), publicKey, keys, VelmontReadError);
  if (rc != VelmontOk)
    return rc;

  uint8_t* cipherText = nullptr;
  int cipherLength = 0;
  if (Velmont_Encrypt(plaintext, length, keys.AesKey(), kAesKeySize, kZeroIv, sizeof kZeroIv, &cipherText,
                      &cipherLength, VelmontAesCtr) != VelmontOk)
    return VelmontOpenError;
  // Owned from here on, so that every later return frees the ciphertext.
  Block cipher(cipherText);
  uint8_t* mac = nullptr;
  int macLength = 0;
  // The MAC covers the ciphertext, not the plaintext, which lets Ecies_Decrypt check it before
  // decrypting anything.
  if (Velmont_Hmac(keys.MacKey(), kMacKeySize, cipher.get(), cipherLength, &mac, &macLength, VelmontSha1) !=
      VelmontOk)
    return VelmontOpenError;
  Block macBlock(mac);

  // For a 10-byte plaintext on a 256-bit curve this is 1 + 4 + 33 + 4 + 20 + 10 = 72. The sum is
  // made in size_t and then checked, because the result is returned as an int.
  size_t total = 1 + kLengthSize + point.size() + kLengthSize + macLength + size_t(cipherLength);
  if (total > INT32_MAX)
    return VelmontBadArguments;
  Block message = velmont::NewBlock(total + 1);
  if (!message)
    return VelmontNoMemory;
  uint8_t* p = message.get();
  *p++ = 1;
  p = WriteLe32(p, static_cast<uint32_t>(point.size()));
  std::memcpy(p, point.data(), point.size());
  p = WriteLe32(p + point.size(), static_cast<uint32_t>(macLength));
  std::memcpy(p, mac, macLength);
  std::memcpy(p + macLength, cipher.get(), cipherLength);
  *out = message.release();
  *outLength = static_cast<int>(total);
  return VelmontOk;
}

int Ecies_Decrypt(const uint8_t* message, int length, EVP_PKEY* privateKey, uint8_t** out, int* outLength) {
  if (out == nullptr || outLength == nullptr)
    return VelmontBadArguments;
  *out = nullptr;
  *outLength = 0;
  if (message == nullptr || length <= 0 || privateKey == nullptr)
    return VelmontBadArguments;

  // Every length is checked against what is left of the message before use.
  const size_t size = static_cast<size_t>(length);
  if (size < 1 + kLengthSize)
    return VelmontDecodeError;
  const size_t pointSize = ReadLe32(message + 1);
  const size_t pointAt = 1 + kLengthSize;
  // Subtracting from what is left cannot wrap, whereas adding an untested pointSize might. With 72
  // bytes, 67 follow the first length; a point of 33 leaves 34, enough for the MAC length. The
  // second test relies on the first having passed.
  if (pointSize > size - pointAt || kLengthSize > size - pointAt - pointSize)
    return VelmontDecodeError;
  velmont::GroupPtr group = velmont::EcGroup(privateKey);
  if (!group)
    return VelmontDecodeError;
  // The point comes from the message, so it has to decode on the private key's own curve before it
  // is used in ECDH.
  velmont::PkeyPtr ephemeral = velmont::EcKeyFromPoint(group.get(), message + pointAt, pointSize);
  if (!ephemeral)
    return VelmontDecodeError;
  const size_t macSizeAt = pointAt + pointSize;
  const size_t macSize = ReadLe32(message + macSizeAt);
  const size_t macAt = macSizeAt + kLengthSize;
  // macAt is at most size because room for the length field was checked above, so this subtraction
  // cannot wrap either.
  if (macSize > size - macAt)
    return VelmontDecodeError;
  DerivedKeys keys;
  // Every failure in here is reported as VelmontDecodeError, while Ecies_Encrypt passes on the
  // code it gets.
  if (DeriveKeys(privateKey, ephemeral.get(), keys, VelmontDecodeError) != VelmontOk)
    return VelmontDecodeError;

  const uint8_t* cipher = message + macAt + macSize;
  // The ciphertext has no length field and is whatever remains: 72 - 42 - 20 = 10 in the example
  // above.
  const int cipherLength = static_cast<int>(size - macAt - macSize);
  uint8_t* mac = nullptr;
  int macLength = 0;
  if (Velmont_Hmac(keys.MacKey(), kMacKeySize, cipher, cipherLength, &mac, &macLength, VelmontSha1) != VelmontOk)
    return VelmontReadError;
  Block macBlock(mac);
  // The lengths are compared first, because CRYPTO_memcmp reads macSize bytes from both sides. It
  // takes the same time wherever the first difference lies.
  if (size_t(macLength) != macSize || CRYPTO_memcmp(mac, message + macAt, macSize) != 0)
    return VelmontReadError;
  // Runs only once the MAC has matched, so no plaintext is returned for an altered ciphertext.
  if (Velmont_Decrypt(cipher, cipherLength, keys.AesKey(), kAesKeySize, kZeroIv, sizeof kZeroIv, out, outLength,
                      VelmontAesCtr) != VelmontOk)
    return VelmontOpenError;
  return VelmontOk;
}
