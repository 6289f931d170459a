// The RC4 core against RC4 written out from its description, a stream
// resumed across calls, and
// CRC4CryptoEngine's key mask and its machine setting.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <numeric>

#include "CryptoTestTools.h"
#include "base/Crypto.h"
#include "base/Rc4.h"
#include "base/Rc4CryptoEngine.h"

namespace {

// RC4 as its description gives it, written out here.
cryptotest::Bytes Reference(const cryptotest::Bytes& key, const cryptotest::Bytes& data)
{
    // Key setup starts from the identity permutation and swaps entries as directed by the key,
    // repeating the key when it is short. The index is taken modulo the key length, so the key
    // must not be empty.
    uint8_t s[256];
    std::iota(s, s + 256, 0);
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + s[i] + key[static_cast<size_t>(i) % key.size()]) & 255;
        std::swap(s[i], s[j]);
    }
    cryptotest::Bytes out(data.size());
    for (size_t n = 0, i = 0, j = 0; n < data.size(); ++n) {
        i = (i + 1) & 255;
        j = (j + s[i]) & 255;
        std::swap(s[i], s[j]);
        // The output index uses both entries after the swap; reading them before it would change
        // nothing in the sum but would be a different lookup whenever that index is i or j.
        out[n] = data[n] ^ s[(s[i] + s[j]) & 255];
    }
    return out;
}

// Runs each key three ways that must agree: in one call of the core, through the Velmont_Rc4
// facade, and as a stream cut into pieces. Only the first is compared with the reference; the
// others are compared with its result.
TEST(Rc4Core, AgreesWithTheDescriptionWhetherRunWholeOrResumed)
{
    cryptotest::Bytes data(5000);
    std::iota(data.begin(), data.end(), 7);
    for (size_t keyLength : {1u, 5u, 16u, 255u, 256u}) {
        cryptotest::Bytes key(keyLength);
        std::iota(key.begin(), key.end(), 0x31);
        cryptotest::Bytes whole(data.size());
        Rc4Apply(key.data(), static_cast<int32_t>(key.size()), data.data(), whole.data(),
                 static_cast<int64_t>(data.size()));
        EXPECT_EQ(Reference(key, data), whole) << keyLength;
        uint8_t* facade = nullptr;
        ASSERT_EQ(VelmontOk, Velmont_Rc4(data.data(), static_cast<int>(data.size()), key.data(),
                                         static_cast<int>(key.size()), &facade));
        EXPECT_EQ(whole, cryptotest::Take(facade, static_cast<int>(data.size())));

        uint8_t state[256];
        uint8_t i = 0, j = 0;
        Rc4SetKey(key.data(), static_cast<int32_t>(key.size()), state);
        // The pieces are encrypted in place, input and output being the same pointer, so the core
        // must cope with that overlap.
        cryptotest::Bytes pieces(data);
        size_t at = 0;
        // The steps cover 2162 bytes and the call after the loop handles the remaining 2838. The
        // state table and both counters carry over from call to call; the zero step must leave
        // them unchanged.
        for (size_t step : {0u, 1u, 13u, 2048u, 100u})
            if (at + step <= pieces.size()) {
                Rc4Stream(state, &i, &j, pieces.data() + at, pieces.data() + at, static_cast<int64_t>(step));
                at += step;
            }
        Rc4Stream(state, &i, &j, pieces.data() + at, pieces.data() + at, static_cast<int64_t>(pieces.size() - at));
        EXPECT_EQ(whole, pieces) << keyLength;
    }
}

// A null key with a length and a real key with length zero are both treated as no key: the table
// is filled with 0 to 255 and not mixed.
TEST(Rc4Core, NoKeyLeavesTheIdentity)
{
    uint8_t state[256];
    Rc4SetKey(nullptr, 4, state);
    for (int k = 0; k < 256; ++k)
        ASSERT_EQ(k, state[k]);
    const uint8_t key = 1;
    Rc4SetKey(&key, 0, state);
    EXPECT_EQ(5, state[5]);
}

class Rc4EngineTest : public ::testing::Test {
protected:
    // Points the settings lookup at a private file before any engine is built, so the machine's
    // real settings do not affect the tests. The file itself is not written here, which gives each
    // test the state without settings at first.
    void SetUp() override
    {
        const char* tmp = std::getenv("TMPDIR");
        m_registry = std::string(tmp ? tmp : "/tmp") + "/rc4-engine-registry.ini";
        setenv("DRAVO_REGISTRY", m_registry.c_str(), 1);
    }
    void TearDown() override
    {
        std::remove(m_registry.c_str());
        unsetenv("DRAVO_REGISTRY");
    }
    void WriteMask(const std::string& value)
    {
        // The stream is a temporary that closes at the end of the statement, so the text is on
        // disk before the next engine reads it. Opening it also truncates, so each call replaces
        // the former mask.
        std::ofstream(m_registry) << "[HKLM\\SOFTWARE\\Korrind\\Vemra Dravo\\5.0\\RC4Engine]\nKeyMask = " << value
                                  << "\n";
    }
    std::string m_registry;
};

TEST_F(Rc4EngineTest, SetKeyOrsTheMaskIntoEveryKeyByteAndCryptContinues)
{
    const cryptotest::Bytes key = {0x00, 0x11, 0x42, 0x80, 0xFF};
    cryptotest::Bytes data(300);
    std::iota(data.begin(), data.end(), 0);
    // With mask 0x20 the key 00 11 42 80 FF becomes 20 31 62 A0 FF. Mask 0 leaves the key as it
    // is.
    for (uint8_t mask : {uint8_t{0}, uint8_t{0x20}, uint8_t{0x81}}) {
        cryptotest::Bytes masked(key);
        for (auto& b : masked)
            b |= mask;
        CRC4CryptoEngine engine(mask);
        engine.SetKey(key.data(), static_cast<int>(key.size()));
        cryptotest::Bytes out(data);
        // Splitting the data into 32 and 268 bytes checks that the second Crypt goes on in the key
        // stream where the first stopped.
        engine.Crypt(out.data(), 32);
        engine.Crypt(out.data() + 32, static_cast<unsigned>(out.size() - 32));
        EXPECT_EQ(Reference(masked, data), out) << int(mask);
        // A new key restarts the counters.
        engine.SetKey(key.data(), static_cast<int>(key.size()));
        cryptotest::Bytes again(data);
        engine.Crypt(again.data(), static_cast<unsigned>(again.size()));
        EXPECT_EQ(out, again);
    }
}

TEST_F(Rc4EngineTest, TheLengthIsAnEightBitCount)
{
    cryptotest::Bytes key(300, 0x07);
    // RC4 repeats a short key, so a key of equal bytes would give the same stream at any length.
    // One different byte makes the length matter, and the test can tell 259 from 3.
    key[0] = 0x41;
    CRC4CryptoEngine longKey(0);
    longKey.SetKey(key.data(), 256 + 3);  // three bytes
    CRC4CryptoEngine shortKey(0);
    shortKey.SetKey(key.data(), 3);
    cryptotest::Bytes a(64, 0), b(64, 0);
    longKey.Crypt(a.data(), 64);
    shortKey.Crypt(b.data(), 64);
    EXPECT_EQ(a, b);
}

TEST_F(Rc4EngineTest, TheMaskComesFromTheMachineSettings)
{
    // No settings file exists yet, so this is the fallback value.
    EXPECT_EQ(kRc4EngineDefaultMask, Rc4EngineKeyMask());
    EXPECT_EQ(kRc4EngineDefaultMask, CRC4CryptoEngine().Mask());
    // Zero is a real setting and must not be mistaken for a missing one. dword:00000100 is
    // hexadecimal 256, which does not fit a byte, and "word" is no number; both fall back to the
    // default instead of being cut down.
    const struct {
        const char* value;
        uint8_t mask;
    } cases[] = {{"dword:00000003", 3}, {"0xff", 0xFF}, {"0", 0}, {"dword:00000100", kRc4EngineDefaultMask},
                 {"word", kRc4EngineDefaultMask}};
    for (const auto& c : cases) {
        WriteMask(c.value);
        EXPECT_EQ(c.mask, CRC4CryptoEngine().Mask()) << c.value;
    }
}

}  // namespace
