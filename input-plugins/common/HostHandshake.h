#pragma once
// The handshake by which a plug-in proves its host genuine. The plug-in draws
// a 32-byte challenge from the system's random source and hands it to the
// host's callback; the host must answer with exactly 32 bytes: the challenge
// enciphered by RC4 under the shared 16-byte key, each key byte ORed with the
// shared mask before the key schedule (CRC4CryptoEngine).
//
// Key and mask are machine settings that plug-ins and host read alike:
//   [HKLM\SOFTWARE\Korrind\Vemra Dravo\5.0\InputPlugIn] HandshakeKey
//     (32 hex digits; the built-in key when missing or malformed)
//   [HKLM\SOFTWARE\Korrind\Vemra Dravo\5.0\RC4Engine] KeyMask
#include <array>
#include <cstdint>

#include "input-plugins/InputPlugIn.h"

namespace ipn {

inline constexpr int kChallengeBytes = 32;
using HandshakeKey = std::array<uint8_t, 16>;

// The key of the machine settings, or the built-in one.
HandshakeKey SharedHandshakeKey();
// The built-in key.
HandshakeKey DefaultHandshakeKey();

// Enciphers `length` bytes of challenge into answer with the shared key and mask.
void EncipherChallenge(const HandshakeKey& key, uint8_t mask, const uint8_t* challenge, int length,
                       uint8_t* answer);

// Runs the handshake with the callback; false when it is null, the random
// source fails, or the answer's size or bytes are wrong.
bool AuthenticateHost(AuthenticateCallback authenticate);

}  // namespace ipn
