// Velmont_Encrypt and Velmont_Decrypt: AES in counter and CBC mode, Triple DES
// in CBC, CFB and OFB mode.

#include "base/Crypto.h"

#include <cstring>

#include "OpenSslPtr.h"

namespace {

using velmont::Block;

constexpr int kAesIvLength = 16;
constexpr int kDes3KeyLength = 24;
constexpr int kDes3IvLength = 8;

// One cipher context per thread, kept between calls: fetching a cipher into a
// fresh context costs far more than running it over a stream's 64 KB piece.
// A later call with the same cipher only sets the key and IV again.
struct ThreadCipherContext {
  // Owned by the thread and freed when the thread ends.
  EVP_CIPHER_CTX* ctx = nullptr;
  // The cipher that ctx is set up for. Null forces the next call to set it up again.
  const EVP_CIPHER* cipher = nullptr;
  ~ThreadCipherContext() { EVP_CIPHER_CTX_free(ctx); }
};

// Runs the cipher over whole input with padding off. Returns a result code.
int RunCipher(const EVP_CIPHER* cipher, bool encrypt, const uint8_t* key, const uint8_t* iv,
              const uint8_t* in, int length, uint8_t* out) {
  // Being thread_local, the context needs no lock.
  thread_local ThreadCipherContext cached;
  if (cached.ctx == nullptr && (cached.ctx = EVP_CIPHER_CTX_new()) == nullptr)
    return VelmontNoMemory;
  EVP_CIPHER_CTX* ctx = cached.ctx;
  const int direction = encrypt ? 1 : 0;
  // Comparing pointers is enough, since the library returns the same constant object for a cipher
  // each time.
  if (cached.cipher != cipher) {
    // Cleared before the attempt, so that a failed setup is not taken for a ready context by the
    // next call.
    cached.cipher = nullptr;
    if (EVP_CipherInit_ex(ctx, cipher, nullptr, nullptr, nullptr, direction) != 1)
      return VelmontLibraryError;
    cached.cipher = cipher;
  }
  int written = 0;
  int tail = 0;
  // Key, IV and direction are set on every call, because the context may last have run the other
  // way or with another key. No chaining state carries over, so a caller that splits a stream must
  // pass the right IV for each piece. With padding off the output must be as long as the input,
  // which the last test checks.
  if (EVP_CipherInit_ex(ctx, nullptr, nullptr, key, iv, direction) != 1 ||
      EVP_CIPHER_CTX_set_padding(ctx, 0) != 1 ||
      EVP_CipherUpdate(ctx, out, &written, in, length) != 1 ||
      EVP_CipherFinal_ex(ctx, out + written, &tail) != 1 || written + tail != length) {
    cached.cipher = nullptr;  // start from a clean fetch next time
    return VelmontLibraryError;
  }
  return VelmontOk;
}

// Returns null for a key that is not 16, 24 or 32 bytes long.
const EVP_CIPHER* AesCipher(bool counterMode, int keyLength) {
  switch (keyLength) {
    case 16: return counterMode ? EVP_aes_128_ctr() : EVP_aes_128_cbc();
    case 24: return counterMode ? EVP_aes_192_ctr() : EVP_aes_192_cbc();
    case 32: return counterMode ? EVP_aes_256_ctr() : EVP_aes_256_cbc();
    default: return nullptr;
  }
}

// Counter mode takes any positive length and keeps it, while CBC works on whole 16-byte blocks.
// The IV must be exactly 16 bytes.
int Aes(bool counterMode, bool encrypt, const uint8_t* data, int length, const uint8_t* key, int keyLength,
        const uint8_t* iv, int ivLength, uint8_t** out, int* outLength) {
  if (data == nullptr || key == nullptr || iv == nullptr || length <= 0 || keyLength <= 0 ||
      ivLength != kAesIvLength)
    return VelmontBadArguments;
  // Two codes for a bad key length: 20 is not a multiple of 8 and gives VelmontUnsupported, while
  // 40 passes here, finds no cipher and gives VelmontLibraryError.
  if (keyLength % 8 != 0)
    return VelmontUnsupported;
  const EVP_CIPHER* cipher = AesCipher(counterMode, keyLength);
  if (cipher == nullptr)
    return VelmontLibraryError;

  // CBC encryption fills the last block with zero bytes; CBC decryption needs
  // whole blocks, as a partial one has no defined plaintext.
  int size = length;
  if (!counterMode) {
    if (encrypt) {
      // Keeps length + 15 from overflowing an int.
      if (length > INT32_MAX - 15)
        return VelmontBadArguments;
      // Rounds up to whole blocks: 17 gives 32 / 16 * 16 = 32, and 16 stays 16. Decryption returns
      // the zero filling as part of the plaintext, so the caller has to keep the real length if it
      // matters.
      size = (length + 15) / 16 * 16;
    } else if (length % 16 != 0) {
      return VelmontBadArguments;
    }
  }
  Block input;
  // The caller's buffer is const and ends at length, so the filling needs a copy. Input that
  // already fits is used directly.
  if (size != length) {
    input = velmont::NewBlock(size);
    if (!input)
      return VelmontNoMemory;
    std::memcpy(input.get(), data, length);
    std::memset(input.get() + length, 0, size - length);
    data = input.get();
  }
  Block result = velmont::NewBlock(size);
  if (!result)
    return VelmontNoMemory;
  // Counter mode only XORs a keystream onto the data, so both directions run as encryption.
  int rc = RunCipher(cipher, encrypt || counterMode, key, iv, data, size, result.get());
  if (rc != VelmontOk)
    return rc;
  *out = result.release();
  *outLength = size;
  return VelmontOk;
}

// The key and IV may be longer than needed: the cipher reads the first 24 and 8 bytes. The output
// has the input's length in all three modes.
int Des3(int algorithm, bool encrypt, const uint8_t* data, int length, const uint8_t* key, int keyLength,
         const uint8_t* iv, int ivLength, uint8_t** out, int* outLength) {
  if (data == nullptr || key == nullptr || iv == nullptr || length <= 0 || keyLength < kDes3KeyLength ||
      ivLength < kDes3IvLength)
    return VelmontBadArguments;
  const EVP_CIPHER* cipher = nullptr;
  // Crypt passes only these three algorithms, so cipher is set once the switch is done.
  switch (algorithm) {
    case VelmontDes3Cbc:
      // The output keeps the input's length, so a partial block cannot be encrypted.
      if (length % 8 != 0)
        return VelmontBadArguments;
      cipher = EVP_des_ede3_cbc();
      break;
    // CFB and OFB work as stream ciphers, so a partial last block is fine.
    case VelmontDes3Cfb: cipher = EVP_des_ede3_cfb64(); break;
    case VelmontDes3Ofb: cipher = EVP_des_ede3_ofb(); break;
  }
  Block result = velmont::NewBlock(length);
  if (!result)
    return VelmontNoMemory;
  int rc = RunCipher(cipher, encrypt, key, iv, data, length, result.get());
  if (rc != VelmontOk)
    return rc;
  *out = result.release();
  *outLength = length;
  return VelmontOk;
}

int Crypt(bool encrypt, const uint8_t* data, int length, const uint8_t* key, int keyLength, const uint8_t* iv,
          int ivLength, uint8_t** out, int* outLength, int algorithm) {
  if (out == nullptr || outLength == nullptr)
    return VelmontBadArguments;
  *out = nullptr;
  *outLength = 0;
  // The upper 16 bits choose the AES mode, 0 for counter and 1 for CBC, and the lower 16 are
  // ignored: 0x00010005 runs CBC. The cast makes a negative algorithm a large number that matches
  // neither case. The Triple DES codes are compared whole afterwards.
  switch (static_cast<uint32_t>(algorithm) >> 16) {
    case 0: return Aes(true, encrypt, data, length, key, keyLength, iv, ivLength, out, outLength);
    case 1: return Aes(false, encrypt, data, length, key, keyLength, iv, ivLength, out, outLength);
  }
  switch (algorithm) {
    case VelmontDes3Cbc:
    case VelmontDes3Cfb:
    case VelmontDes3Ofb:
      return Des3(algorithm, encrypt, data, length, key, keyLength, iv, ivLength, out, outLength);
  }
  return VelmontUnsupported;
}

}  // namespace

int Velmont_Encrypt(const uint8_t* data, int length, const uint8_t* key, int keyLength, const uint8_t* iv,
                    int ivLength, uint8_t** out, int* outLength, int algorithm) {
  return Crypt(true, data, length, key, keyLength, iv, ivLength, out, outLength, algorithm);
}

int Velmont_Decrypt(const uint8_t* data, int length, const uint8_t* key, int keyLength, const uint8_t* iv,
                    int ivLength, uint8_t** out, int* outLength, int algorithm) {
  return Crypt(false, data, length, key, keyLength, iv, ivLength, out, outLength, algorithm);
}

// Writes exactly length bytes into the caller's buffer and allocates no result block. Only modes
// that keep the length are offered, so CBC gives VelmontUnsupported. After a failure out may hold
// partial output.
int Velmont_CryptInto(int encrypt, const uint8_t* data, int length, const uint8_t* key, int keyLength,
                      const uint8_t* iv, int ivLength, uint8_t* out, int algorithm) {
  if (data == nullptr || key == nullptr || iv == nullptr || out == nullptr || length <= 0)
    return VelmontBadArguments;
  const EVP_CIPHER* cipher = nullptr;
  if ((static_cast<uint32_t>(algorithm) >> 16) == 0) {
    if (ivLength != kAesIvLength || keyLength <= 0)
      return VelmontBadArguments;
    if (keyLength % 8 != 0)
      return VelmontUnsupported;
    cipher = AesCipher(true, keyLength);
    encrypt = 1;  // counter mode runs the same way in both directions
  } else if (algorithm == VelmontDes3Cfb || algorithm == VelmontDes3Ofb) {
    if (keyLength < kDes3KeyLength || ivLength < kDes3IvLength)
      return VelmontBadArguments;
    cipher = algorithm == VelmontDes3Cfb ? EVP_des_ede3_cfb64() : EVP_des_ede3_ofb();
  } else {
    return VelmontUnsupported;
  }
  // Only an AES key length such as 8 or 40 gets here without a cipher.
  if (cipher == nullptr)
    return VelmontLibraryError;
  return RunCipher(cipher, encrypt != 0, key, iv, data, length, out);
}
