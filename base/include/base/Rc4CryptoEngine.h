#pragma once
// The RC4 engine object of the input plug-ins' handshake and the older
// container: a 256-byte state and the two counters, over the RC4 core
// (base/Rc4.h). SetKey ORs every key byte with a mask before the standard
// key schedule; the mask is the machine setting
//   [HKLM\SOFTWARE\Korrind\Vemra Dravo\5.0\RC4Engine] KeyMask (dword, 0-255)
// with kRc4EngineDefaultMask when missing or out of range. Every party that
// must reproduce an engine's stream (a plug-in and its host) reads the same
// setting.
#include <cstdint>

inline constexpr uint8_t kRc4EngineDefaultMask = 0x20;

// The mask of the machine settings, read at each call.
uint8_t Rc4EngineKeyMask();

class CRC4CryptoEngine {
public:
    // Takes the mask of the machine settings.
    CRC4CryptoEngine();
    explicit CRC4CryptoEngine(uint8_t mask) : m_mask(mask) {}
    virtual ~CRC4CryptoEngine();

    // The state from the first length key bytes (length taken as an 8-bit
    // count), each ORed with the mask; i and j restart at 0. A length of 0
    // (or no key) leaves the identity permutation.
    void SetKey(const void* key, int length);
    // The keystream over length bytes in place, continuing from i and j.
    void Crypt(void* data, unsigned length);

    uint8_t Mask() const { return m_mask; }

private:
    uint8_t m_state[256] = {};
    uint8_t m_i = 0;
    uint8_t m_j = 0;
    uint8_t m_mask = kRc4EngineDefaultMask;
};
