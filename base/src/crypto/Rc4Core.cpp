// The RC4 key schedule and keystream of base/Rc4.h, and CRC4CryptoEngine.
#include "base/Rc4.h"
#include "base/Rc4CryptoEngine.h"

#include <optional>
#include <utility>

#include "platform/Registry.h"

// Starts from the identity permutation and lets the key shuffle it. A null key or a length of 0 or
// less leaves the identity in place.
void Rc4SetKey(const uint8_t* key, int32_t length, uint8_t state[256])
{
    for (int k = 0; k < 256; ++k)
        state[k] = static_cast<uint8_t>(k);
    if (key == nullptr || length <= 0)
        return;
    uint8_t j = 0;
    for (int k = 0; k < 256; ++k) {
        // The cast wraps j modulo 256, and a short key repeats: with 5 bytes, step 7 uses key[2].
        j = static_cast<uint8_t>(j + state[k] + key[k % length]);
        std::swap(state[k], state[j]);
    }
}

// The positions are read from the caller and stored back, so a buffer processed in several calls
// gets the same keystream as in one.
void Rc4Stream(uint8_t state[256], uint8_t* i, uint8_t* j, const uint8_t* in, uint8_t* out, int64_t count)
{
    uint8_t a = *i;
    uint8_t b = *j;
    for (int64_t k = 0; k < count; ++k)
        out[k] = Rc4Crypt(state, &a, &b, in[k]);
    *i = a;
    *j = b;
}

// Builds a new state on each call, so a second run with the same key over the output restores the
// input.
void Rc4Apply(const uint8_t* key, int32_t keyLength, const uint8_t* in, uint8_t* out, int64_t count)
{
    uint8_t state[256];
    uint8_t i = 0;
    uint8_t j = 0;
    Rc4SetKey(key, keyLength, state);
    Rc4Stream(state, &i, &j, in, out, count);
}

namespace {
constexpr char kRc4EngineKey[] = "HKLM\\SOFTWARE\\Korrind\\Vemra Dravo\\5.0\\RC4Engine";
}  // namespace

uint8_t Rc4EngineKeyMask()
{
    std::optional<uint32_t> mask = platform::RegistryReadDword(kRc4EngineKey, "KeyMask");
    // A missing value, or one above 0xFF, falls back to the default mask.
    return mask && *mask <= 0xFF ? static_cast<uint8_t>(*mask) : kRc4EngineDefaultMask;
}

CRC4CryptoEngine::CRC4CryptoEngine() : m_mask(Rc4EngineKeyMask()) {}

CRC4CryptoEngine::~CRC4CryptoEngine() = default;

void CRC4CryptoEngine::SetKey(const void* key, int length)
{
    // Only the low byte of length counts, so count is at most 255 and fits masked: 260 gives 4.
    const int count = length & 0xFF;
    uint8_t masked[256];
    const auto* bytes = static_cast<const uint8_t*>(key);
    for (int k = 0; bytes != nullptr && k < count; ++k)
        masked[k] = static_cast<uint8_t>(bytes[k] | m_mask);
    Rc4SetKey(masked, bytes != nullptr ? count : 0, m_state);
    // A new key starts a new keystream, so both positions go back to the start with it.
    m_i = 0;
    m_j = 0;
}

void CRC4CryptoEngine::Crypt(void* data, unsigned length)
{
    if (data == nullptr)
        return;
    auto* bytes = static_cast<uint8_t*>(data);
    // Working in place is fine because Rc4Stream reads each byte before it writes the same index.
    Rc4Stream(m_state, &m_i, &m_j, bytes, bytes, length);
}
