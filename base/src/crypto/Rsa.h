#pragma once
// RSA operations with PKCS #1 v1.5 padding into a block of the key's size.

#include "OpenSslPtr.h"

namespace velmont {

enum class RsaOperation {
  PublicEncrypt,   // block type 2
  PrivateDecrypt,
  PrivateEncrypt,  // block type 1, the data itself (no digest structure)
  PublicDecrypt,
};

// Whether the operation needs the private exponent.
inline bool NeedsPrivateKey(RsaOperation op) {
  return op == RsaOperation::PrivateDecrypt || op == RsaOperation::PrivateEncrypt;
}

// VelmontOk with the output; VelmontBadArguments when the library produced
// nothing (bad padding, data too long for the key); VelmontNoMemory.
int RunRsa(EVP_PKEY* key, RsaOperation op, const uint8_t* data, int length, uint8_t** out, int* outLength);

}  // namespace velmont
