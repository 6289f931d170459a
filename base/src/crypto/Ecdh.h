#pragma once
// ECDH of a private EC key with a peer's public key.

#include <vector>

#include "OpenSslPtr.h"

namespace velmont {

// The shared secret (the X coordinate, padded to the field size); empty on failure.
std::vector<uint8_t> EcdhSecret(EVP_PKEY* privateKey, EVP_PKEY* peer);

}  // namespace velmont
