// The settings cipher helpers against outside references: openssl enc for
// DES-EDE3 and CAST5 in OFB and CFB, published IDEA and RC5 test vectors, and
// an independent python reference for ciphertext stealing and the RC4-type
// cipher; the INI classes' own encipherment must read what the helpers write.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "RunnerTestSupport.h"
#include "cipher/SettingsCipher.h"
#include "settings/IniCipher.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Reads two digits per byte and drops an odd last digit: "abc" gives the single byte ab. A pair
// that does not start with a hex digit makes std::stoi throw, which fails the test.
Bytes FromHex(const std::string& hex)
{
    Bytes bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// Writes lower case, as the expected texts in the tables do, because results are compared as
// strings.
std::string ToHex(const Bytes& bytes)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (uint8_t b : bytes) {
        hex += kDigits[b >> 4];
        hex += kDigits[b & 15];
    }
    return hex;
}

// Removes line ends at the end only, so output of the Python script compares equal to a bare hex
// string.
std::string Trim(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

// What one cipher call gave back; bytes stays empty unless result is kCipherOk.
struct Outcome
{
    int result;
    Bytes bytes;
};

// Runs one helper call and takes over its output: on success the buffer is copied and released
// with std::free, on failure both outputs must be as they were before the call. Each test that
// expects an error therefore checks this rule as well. A null iv is passed on as a null pointer.
Outcome Cipher(bool encipher, const Bytes& data, const Bytes& key, const Bytes* iv, uint32_t selector)
{
    uint8_t* out = nullptr;
    // A size no call can return, so that a write on the failure path shows up.
    int32_t size = -7;
    const int result =
        (encipher ? EncipherBuffer : DecipherBuffer)(data.data(), static_cast<int32_t>(data.size()), key.data(),
                                                     static_cast<int32_t>(key.size()), iv ? iv->data() : nullptr, 0,
                                                     &out, &size, selector);
    Outcome outcome{result, {}};
    if (result == kCipherOk) {
        outcome.bytes.assign(out, out + size);
        std::free(out);
    } else {
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(size, -7) << "out size touched on failure";
    }
    return outcome;
}

// 37 bytes are four 8-byte blocks and 5 bytes more, so a run over the whole text also covers an
// incomplete last block. The step 29 is odd, so no byte value repeats: 3, 32, 61 and so on,
// wrapping at 256. A swapped or repeated block would therefore change the result.
const Bytes kPlain = [] {
    Bytes bytes;
    for (int i = 0; i < 37; ++i)
        bytes.push_back(static_cast<uint8_t>(i * 29 + 3));
    return bytes;
}();
// One block of 8 bytes, the block size of the ciphers tested here. It is built by FromHex during
// static initialisation.
const Bytes kIv = FromHex("0f1e2d3c4b5a6978");

struct OpensslCase
{
    const char* name;  // openssl cipher
    uint32_t selector;
    const char* key;
    // Marks ciphers that OpenSSL 3 keeps in its legacy provider.
    bool legacy;
};

class CipherAgainstOpenssl : public ::testing::TestWithParam<OpensslCase>
{
};

// Enciphers the same text with the command-line tool and with the helper and compares the bytes,
// then deciphers the helper's output again. The round trip alone would not notice an error made
// the same way in both directions; the comparison does.
TEST_P(CipherAgainstOpenssl, SameBytesBothWays)
{
    if (!HaveTool("openssl"))
        GTEST_SKIP() << "openssl is not installed";
    const OpensslCase& c = GetParam();
    ScratchFolder scratch;
    WriteFile(scratch / "plain", std::string(kPlain.begin(), kPlain.end()));
    // The key and IV are given as hex, so no password derivation takes part. OFB and CFB keep the
    // length of the text, so the 37 bytes need no padding.
    std::string command = std::string("openssl enc -") + c.name + " -K " + c.key + " -iv " + ToHex(kIv) +
                          " -nopad -in '" + (scratch / "plain") + "' -out '" + (scratch / "cipher") + "'";
    // The default provider is named too, because OpenSSL no longer loads it by itself once another
    // provider is requested explicitly.
    if (c.legacy)
        command += " -provider legacy -provider default";
    // A non-zero status, for example from a build without this cipher or without provider options,
    // skips the case instead of failing it, since it says nothing about the helper.
    if (std::system(command.c_str()) != 0)
        GTEST_SKIP() << "openssl refused " << c.name;
    const std::string expected = ReadFile(scratch / "cipher");
    const Outcome enciphered = Cipher(true, kPlain, FromHex(c.key), &kIv, c.selector);
    ASSERT_EQ(enciphered.result, kCipherOk);
    EXPECT_EQ(std::string(enciphered.bytes.begin(), enciphered.bytes.end()), expected);
    const Outcome deciphered = Cipher(false, enciphered.bytes, FromHex(c.key), &kIv, c.selector);
    ASSERT_EQ(deciphered.result, kCipherOk);
    EXPECT_EQ(deciphered.bytes, kPlain);
}

// Runs each cipher in both feedback modes with the same key, so a failure in only one of a pair
// points to the mode and not to the block cipher.
INSTANTIATE_TEST_SUITE_P(
    Modes, CipherAgainstOpenssl,
    ::testing::Values(
        OpensslCase{"des-ede3-ofb", kCipherDesEde3 | kCipherModeOfb, "00112233445566778899aabbccddeeff0123456789abcdef",
                    false},
        OpensslCase{"des-ede3-cfb", kCipherDesEde3 | kCipherModeCfb, "00112233445566778899aabbccddeeff0123456789abcdef",
                    false},
        OpensslCase{"cast5-ofb", kCipherCast128 | kCipherModeOfb, "0123456712345678234567893456789a", true},
        OpensslCase{"cast5-cfb", kCipherCast128 | kCipherModeCfb, "0123456712345678234567893456789a", true}),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores in parameter names, so
        // "des-ede3-ofb" becomes "des_ede3_ofb".
        std::string name = info.param.name;
        for (char& c : name)
            c = c == '-' ? '_' : c;
        return name;
    });

// Published single-block vectors. Feedback modes with the plaintext block as
// the initialisation vector turn a block of zeros into E(plaintext).
struct VectorCase
{
    const char* label;
    uint32_t cipher;
    const char* key;
    const char* plain;
    // The expected E(plain), in lower-case hex because it is compared with ToHex.
    const char* cipherText;
};

class PublishedVectors : public ::testing::TestWithParam<VectorCase>
{
};

// In both modes the first block is P ^ E(IV), so with P = 0 they must give the same bytes. They
// differ only from the second block on, which this test does not reach.
TEST_P(PublishedVectors, OneBlockThroughOfbAndCfb)
{
    const VectorCase& c = GetParam();
    const Bytes iv = FromHex(c.plain);
    for (uint32_t mode : {kCipherModeOfb, kCipherModeCfb}) {
        const Outcome outcome = Cipher(true, Bytes(8, 0), FromHex(c.key), &iv, c.cipher | mode);
        ASSERT_EQ(outcome.result, kCipherOk);
        // The mode number sits in bits 16 to 23, so the shift prints it as a small number.
        EXPECT_EQ(ToHex(outcome.bytes), c.cipherText) << "mode " << (mode >> 16);
    }
}

TEST_P(PublishedVectors, OneBlockThroughCbcIsEncryptionOfPlainXorIv)
{
    // A single block in CBC with ciphertext stealing is plain CBC: E(P ^ IV).
    const VectorCase& c = GetParam();
    // With a zero IV, P ^ IV is P itself, so the published ciphertext can be expected unchanged.
    // The selector carries no mode bits, which selects CBC.
    const Bytes iv = FromHex("0000000000000000");
    const Outcome outcome = Cipher(true, FromHex(c.plain), FromHex(c.key), &iv, c.cipher);
    ASSERT_EQ(outcome.result, kCipherOk);
    EXPECT_EQ(ToHex(outcome.bytes), c.cipherText);
    const Outcome back = Cipher(false, outcome.bytes, FromHex(c.key), &iv, c.cipher);
    EXPECT_EQ(ToHex(back.bytes), c.plain);
}

// The shorter CAST keys are the first 10 and 5 bytes of the 16-byte key. The RC5 vectors form a
// chain: the ciphertext of one is the plaintext of the next, under a new key.
INSTANTIATE_TEST_SUITE_P(
    IdeaRc5AndCast128, PublishedVectors,
    ::testing::Values(
        // CAST-128 with 128, 80 and 40-bit keys: shorter keys take fewer rounds.
        VectorCase{"Cast128", kCipherCast128, "0123456712345678234567893456789a", "0123456789abcdef",
                   "238b4fe5847e44b2"},
        VectorCase{"Cast80", kCipherCast128, "01234567123456782345", "0123456789abcdef", "eb6a711a2c02271b"},
        VectorCase{"Cast40", kCipherCast128, "0123456712", "0123456789abcdef", "7ac816d16e9b302e"},
        VectorCase{"Idea", kCipherIdea, "00010002000300040005000600070008", "0000000100020003", "11fbed2b01986de5"},
        VectorCase{"Rc5Zero", kCipherRc5, "00000000000000000000000000000000", "0000000000000000", "21a5dbee154b8f6d"},
        VectorCase{"Rc5Second", kCipherRc5, "915f4619be41b2516355a50110a9ce91", "21a5dbee154b8f6d",
                   "f7c013ac5b2b8952"},
        VectorCase{"Rc5Third", kCipherRc5, "783348e75aeb0f2fd7b169bb8dc16787", "f7c013ac5b2b8952",
                   "2f42b3b70369fc92"}),
    [](const auto& info) { return std::string(info.param.label); });

// Runs the reference script and returns its output without the line end. The status is checked
// with EXPECT because ASSERT can only be used in functions that return void; after a failure the
// test goes on and compares whatever was printed.
std::string Python(const std::vector<std::string>& args)
{
    std::vector<std::string> argv = {"/usr/bin/python3", TestScript("cipher_check.py")};
    argv.insert(argv.end(), args.begin(), args.end());
    const ProcessResult result = RunProgram(argv);
    EXPECT_EQ(result.status, 0) << result.err;
    return Trim(result.out);
}

// One block cipher for the stealing tests. The python text serves both as the script's cipher name
// and as the test's name.
struct StealingCase
{
    const char* python;
    uint32_t cipher;
    const char* key;
    bool reference;  // the python reference has this cipher
};

class CiphertextStealing : public ::testing::TestWithParam<StealingCase>
{
};

// Checks that ciphertext stealing adds no padding: output and input have the same length, and
// deciphering returns the input. Ciphers the script does not know still go through the length and
// round-trip checks.
TEST_P(CiphertextStealing, KeepsTheLengthAndMatchesTheReference)
{
    const StealingCase& c = GetParam();
    // 13 is one block and 5 bytes, 21 two blocks and 5 bytes, 8 exactly one block with nothing to
    // steal.
    for (size_t length : {13u, 21u, 8u}) {
        const Bytes plain(kPlain.begin(), kPlain.begin() + static_cast<long>(length));
        const Outcome outcome = Cipher(true, plain, FromHex(c.key), &kIv, c.cipher);
        ASSERT_EQ(outcome.result, kCipherOk);
        EXPECT_EQ(outcome.bytes.size(), length);
        if (c.reference) {
            EXPECT_EQ(ToHex(outcome.bytes), Python({"cts", c.python, c.key, ToHex(kIv), ToHex(plain)}))
                << length << " bytes";
        }
        EXPECT_EQ(Cipher(false, outcome.bytes, FromHex(c.key), &kIv, c.cipher).bytes, plain);
    }
}

TEST_P(CiphertextStealing, InputShorterThanABlockIsAnErrorNotACrash)
{
    const StealingCase& c = GetParam();
    // Stealing borrows from a full block, so the input needs at least 8 bytes; 7 is the largest
    // length that must be refused. Both directions are tried, and Cipher also checks that the
    // outputs stay untouched.
    for (size_t length : {0u, 1u, 7u}) {
        const Bytes shortData(kPlain.begin(), kPlain.begin() + static_cast<long>(length));
        EXPECT_EQ(Cipher(true, shortData, FromHex(c.key), &kIv, c.cipher).result, kCipherBadInput);
        EXPECT_EQ(Cipher(false, shortData, FromHex(c.key), &kIv, c.cipher).result, kCipherBadInput);
    }
}

INSTANTIATE_TEST_SUITE_P(
    BlockCiphers, CiphertextStealing,
    ::testing::Values(
        StealingCase{"des3", kCipherDesEde3, "00112233445566778899aabbccddeeff0123456789abcdef", true},
        StealingCase{"cast5", kCipherCast128, "0123456712345678234567893456789a", true},
        // The reference's library has no IDEA: its block is checked by the published vector.
        StealingCase{"idea", kCipherIdea, "00010002000300040005000600070008", false}),
    [](const auto& info) { return std::string(info.param.python); });

TEST(SettingsCipher, SelectorPicksModeByBits16To23AndIgnoresTheRest)
{
    // 16 bytes, the key length IDEA requires.
    const Bytes key = FromHex("00010002000300040005000600070008");
    // Selector 0x00030005 holds mode 3 in bits 16 to 23 and cipher 5 in bits 0 to 7. The next
    // check fills the other two bytes with A5 and 5A and expects the same output.
    const Bytes ofb = Cipher(true, kPlain, key, &kIv, 0x00030005).bytes;
    // Bits outside 0-7 and 16-23 change nothing.
    EXPECT_EQ(Cipher(true, kPlain, key, &kIv, 0xA5035A05).bytes, ofb);
    // OFB is its own inverse on the key stream: enciphering the cipher text gives the plain text.
    EXPECT_EQ(Cipher(true, ofb, key, &kIv, 0x00030005).bytes, kPlain);
    // Mode 0 gives CBC, and so does the unassigned mode 9 below.
    const Bytes cbc = Cipher(true, kPlain, key, &kIv, 0x00000005).bytes;
    EXPECT_NE(cbc, ofb);
    EXPECT_EQ(cbc, Cipher(true, kPlain, key, &kIv, 0x00090005).bytes) << "any other mode value is CBC with stealing";
}

// A stream cipher needs no IV, so null is accepted here, while the block ciphers refuse it.
// Enciphering and deciphering are the same XOR with the key stream, which is why either direction
// restores the text.
TEST(SettingsCipher, Rc4TypeCipherMatchesTheReferenceAndIgnoresModeBits)
{
    const Bytes key = FromHex("4b65792d6d6174657269616c");
    const Outcome outcome = Cipher(true, kPlain, key, nullptr, kCipherRc4Like | kCipherModeCfb);
    ASSERT_EQ(outcome.result, kCipherOk);
    EXPECT_EQ(ToHex(outcome.bytes), Python({"rc4like", ToHex(key), ToHex(kPlain)}));
    EXPECT_EQ(Cipher(true, kPlain, key, nullptr, kCipherRc4Like).bytes, outcome.bytes);
    EXPECT_EQ(Cipher(true, outcome.bytes, key, nullptr, kCipherRc4Like).bytes, kPlain);
    EXPECT_EQ(Cipher(false, outcome.bytes, key, nullptr, kCipherRc4Like).bytes, kPlain);
    EXPECT_EQ(Cipher(true, kPlain, {}, nullptr, kCipherRc4Like).result, kCipherBadInput) << "an empty key";
}

// Separates two kinds of error: a cipher number that is not offered gives kCipherRefused, a key or
// IV that does not fit gives kCipherBadInput. The outputs are checked inside Cipher.
TEST(SettingsCipher, RefusedCipherNumbersAndUnfitKeysLeaveTheOutputsAlone)
{
    const Bytes key(24, 1);
    for (uint32_t refused : {1u, 3u, 4u, 6u, 9u, 255u})
        EXPECT_EQ(Cipher(true, kPlain, key, &kIv, refused | kCipherModeOfb).result, kCipherRefused) << refused;
    // Each of these calls has a single fault: a 7-byte key for DES-EDE3, a 3-byte key for CAST-128
    // where 5 bytes are accepted in the vectors above, and a missing IV in a feedback mode.
    EXPECT_EQ(Cipher(true, kPlain, Bytes(7, 1), &kIv, kCipherDesEde3 | kCipherModeOfb).result, kCipherBadInput);
    EXPECT_EQ(Cipher(true, kPlain, Bytes(3, 1), &kIv, kCipherCast128 | kCipherModeOfb).result, kCipherBadInput);
    EXPECT_EQ(Cipher(true, kPlain, key, nullptr, kCipherDesEde3 | kCipherModeOfb).result, kCipherBadInput);
    // An empty buffer is fine in a feedback mode.
    EXPECT_EQ(Cipher(true, {}, key, &kIv, kCipherDesEde3 | kCipherModeOfb).result, kCipherOk);
}

TEST(SettingsCipher, Base64RoundTripsWithAndWithoutLineBreaks)
{
    // 200 bytes encode to 67 groups of 4, that is 268 characters, which is well over one line of
    // 72, so the run with line breaks must contain some.
    Bytes data;
    for (int i = 0; i < 200; ++i)
        data.push_back(static_cast<uint8_t>(i * 7));
    for (int lineBreaks : {0, 1}) {
        char* text = nullptr;
        int32_t length = 0;
        ASSERT_EQ(Base64EncodeBuffer(data.data(), static_cast<int32_t>(data.size()), lineBreaks, &text, &length),
                  kCipherOk);
        const std::string encoded(text, static_cast<size_t>(length));
        // The text is zero-terminated, and the terminator is not counted in the length.
        EXPECT_EQ(std::strlen(text), static_cast<size_t>(length));
        std::free(text);
        EXPECT_EQ(encoded.find('\n') != std::string::npos, lineBreaks != 0);
        // Finds the longest line, not counting the break itself; a last line without a break
        // counts too.
        size_t longest = 0;
        for (size_t start = 0; start < encoded.size();) {
            size_t end = encoded.find('\n', start);
            end = end == std::string::npos ? encoded.size() : end;
            longest = std::max(longest, end - start);
            start = end + 1;
        }
        // The limit of 72 applies only with line breaks; otherwise the text is one line and the
        // bound is its own length.
        EXPECT_LE(longest, lineBreaks ? 72u : encoded.size());
        uint8_t* bytes = nullptr;
        int32_t size = 0;
        // The text is decoded just as it was written, line breaks included.
        ASSERT_EQ(Base64DecodeBuffer(encoded.data(), length, &bytes, &size), kCipherOk);
        EXPECT_EQ(Bytes(bytes, bytes + size), data);
        std::free(bytes);
    }
    // The standard alphabet, as every other coder writes it.
    char* text = nullptr;
    int32_t length = 0;
    // The last two bytes force digit 63 and padding: "hel" gives aGVs, "lo" with FB gives bG/7,
    // and FF alone gives /w==. An alphabet with other characters in the last places would fail
    // here.
    const uint8_t hello[] = {'h', 'e', 'l', 'l', 'o', 0xFB, 0xFF};
    ASSERT_EQ(Base64EncodeBuffer(hello, sizeof hello, 0, &text, &length), kCipherOk);
    EXPECT_STREQ(text, "aGVsbG/7/w==");
    std::free(text);
}

TEST(SettingsCipher, Base64DecodingSkipsForeignCharactersAndTakesEmptyText)
{
    uint8_t* bytes = nullptr;
    int32_t size = -1;
    // Without the line break, the blank and the asterisk, aGVs and bG8 remain, which are "hel" and
    // "lo".
    const std::string text = "aGVs\r\n bG8*=";
    ASSERT_EQ(Base64DecodeBuffer(text.data(), static_cast<int32_t>(text.size()), &bytes, &size), kCipherOk);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), static_cast<size_t>(size)), "hello");
    std::free(bytes);
    // Empty text is a success with size 0, whereas a null pointer with a length is refused below.
    ASSERT_EQ(Base64DecodeBuffer("", 0, &bytes, &size), kCipherOk);
    EXPECT_EQ(size, 0);
    std::free(bytes);
    EXPECT_EQ(Base64DecodeBuffer(nullptr, 4, &bytes, &size), kCipherRefused);
}

class IniCipherInterop : public IsolatedEnv
{
};

// Enciphers a text through the INI classes and opens it with the general helpers, once with the
// default key and once with a key from the settings. This pins the format the two share: Base64
// around DES-EDE3 in OFB mode.
TEST_F(IniCipherInterop, HelpersReadAndWriteWhatTheIniClassesDoWithTheKeySetting)
{
    // The INI classes take their key and IV from the machine settings, with
    // the same default as before; the helpers use whatever they are handed.
    for (bool fromSettings : {false, true}) {
        if (fromSettings)
            WriteFile(scratch / "registry.ini",
                      "[HKLM\\SOFTWARE\\Korrind\\Vemra Dravo\\5.0\\IniCipher]\n"
                      "Key = 00112233445566778899aabbccddeeff0011223344556677\nIV = 8899aabbccddeeff\n");
        // Comes after the settings file is written and before the key is fetched, so that the
        // second round works with the new key.
        ResetIniCipherKey();
        const IniCipherKey key = GetIniCipherKey();
        if (fromSettings) {
            // The second byte of the Key written above; it shows that the settings were really
            // used and the round did not repeat the default key.
            EXPECT_EQ(key.key[1], 0x11);
        }
        const std::string plain = "[General]\r\nName=value\r\n";
        std::string base64;
        ASSERT_TRUE(EncipherIniText(plain, base64));

        uint8_t* cipher = nullptr;
        int32_t cipherSize = 0;
        ASSERT_EQ(Base64DecodeBuffer(base64.data(), static_cast<int32_t>(base64.size()), &cipher, &cipherSize),
                  kCipherOk);
        uint8_t* back = nullptr;
        int32_t backSize = 0;
        // Takes all 24 key bytes. OFB keeps the length, so the result must equal the plain text
        // exactly, with its carriage returns and no padding.
        ASSERT_EQ(DecipherBuffer(cipher, cipherSize, key.key.data(), 24, key.iv.data(), 0, &back, &backSize,
                                 kCipherDesEde3 | kCipherModeOfb),
                  kCipherOk);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(back), static_cast<size_t>(backSize)), plain);
        std::free(cipher);
        std::free(back);
    }
    // Drops the key taken from this test's settings so that later tests in the same process do not
    // inherit it.
    ResetIniCipherKey();
}

}  // namespace
