// The host handshake of the input plug-ins.
#include "HostHandshake.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "base/Rc4CryptoEngine.h"
#include "platform/Registry.h"

namespace ipn {

namespace {

// Lets a plug-in check its host by challenge and response. AuthenticateHost draws random bytes,
// lets the callback answer from a copy of them, then works out the expected answer itself with
// EncipherChallenge and compares the two. The key comes from SharedHandshakeKey, which reads the
// registry on each call and falls back to the built-in key, so a changed setting takes effect at
// the next handshake.
constexpr char kInputPlugInKey[] = "HKLM\\SOFTWARE\\Korrind\\Vemra Dravo\\5.0\\InputPlugIn";

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool FillRandom(uint8_t* out, size_t count)
{
    // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop goes
    // on from done until the buffer is full.
    size_t done = 0;
    while (done < count) {
        ssize_t n = getrandom(out + done, count - done, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

HandshakeKey DefaultHandshakeKey()
{
    // Put together from two halves at run time.
    static constexpr uint8_t kHigh[8] = {0x4B, 0x6F, 0x72, 0x72, 0x69, 0x6E, 0x64, 0x44};
    static constexpr uint8_t kLow[8] = {0x72, 0x61, 0x76, 0x6F, 0x49, 0x50, 0x4E, 0x31};
    HandshakeKey key{};
    std::memcpy(key.data(), kHigh, sizeof kHigh);
    std::memcpy(key.data() + 8, kLow, sizeof kLow);
    return key;
}

HandshakeKey SharedHandshakeKey()
{
    std::optional<std::string> text = platform::RegistryReadString(kInputPlugInKey, "HandshakeKey");
    // Two digits for each of the 16 bytes. The size test also keeps the index 2 * k + 1, at most
    // 31, inside the text.
    if (!text || text->size() != 32)
        return DefaultHandshakeKey();
    HandshakeKey key{};
    for (int k = 0; k < 16; ++k) {
        int high = HexDigitValue((*text)[2 * k]);
        int low = HexDigitValue((*text)[2 * k + 1]);
        if (high < 0 || low < 0)
            return DefaultHandshakeKey();
        // The first digit of a pair is the high one: "a5" gives 10 * 16 + 5 = 165.
        key[k] = static_cast<uint8_t>(high * 16 + low);
    }
    return key;
}

void EncipherChallenge(const HandshakeKey& key, uint8_t mask, const uint8_t* challenge, int length,
                       uint8_t* answer)
{
    CRC4CryptoEngine engine(mask);
    engine.SetKey(key.data(), static_cast<int>(key.size()));
    // The engine works in place, so the challenge is copied first and stays unchanged; answer must
    // have room for length bytes.
    std::memcpy(answer, challenge, static_cast<size_t>(length));
    engine.Crypt(answer, static_cast<unsigned>(length));
}

bool AuthenticateHost(AuthenticateCallback authenticate)
{
    if (authenticate == nullptr)
        return false;
    uint8_t challenge[kChallengeBytes];
    if (!FillRandom(challenge, sizeof challenge))
        return false;
    uint8_t answer[kChallengeBytes] = {};
    // Goes in as the room in answer and must come back as exactly 32; another size is refused
    // before any bytes are compared.
    int answerSize = kChallengeBytes;
    // The host gets a copy: what it does to its buffer cannot change ours.
    uint8_t offered[kChallengeBytes];
    std::memcpy(offered, challenge, sizeof offered);
    authenticate(offered, kChallengeBytes, answer, &answerSize);
    if (answerSize != kChallengeBytes)
        return false;
    uint8_t expected[kChallengeBytes];
    EncipherChallenge(SharedHandshakeKey(), Rc4EngineKeyMask(), challenge, kChallengeBytes, expected);
    return std::memcmp(expected, answer, sizeof expected) == 0;
}

}  // namespace ipn
