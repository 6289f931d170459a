/*
 * Checks where the key and start vector of enciphered INI files come from and what such a file
 * looks like on disk. SetCipherSetting writes the machine setting into the fixture's registry
 * file, and the next GetIniCipherKey call picks it up. The second test lets openssl decipher a
 * saved file, so the format is judged by a program other than our own.
 */
#include "EnvFixture.h"
#include "settings/IniCipher.h"
#include "settings/IniFile.h"

namespace {

class IniCipherTest : public EnvFixture
{
protected:
    // Writes the whole registry file anew, so nothing of an earlier pair is left.
    void SetCipherSetting(const char* key, const char* iv)
    {
        WriteFile(temp.File("registry.ini"), std::string("[HKLM\\SOFTWARE\\Korrind\\Vemra Dravo\\5.0\\IniCipher]\n") +
                                                 "Key = " + key + "\nIV = " + iv + "\n");
    }
    // Gives lower-case digits, high half of the byte first; the constants compared with it must be
    // lower case too.
    static std::string Hex(const std::uint8_t* bytes, std::size_t n)
    {
        static const char* digits = "0123456789abcdef";
        std::string out;
        for (std::size_t i = 0; i < n; ++i) {
            out += digits[bytes[i] >> 4];
            out += digits[bytes[i] & 15];
        }
        return out;
    }
};

// 48 digits make 24 bytes, the three 8-byte keys of triple DES; the vector's 16 digits make one
// 8-byte block.
const char kKey[] = "00112233445566778899aabbccddeeff0011223344556677";
const char kIv[] = "8899aabbccddeeff";

TEST_F(IniCipherTest, MachineSettingReplacesTheDefaultPair)
{
    // Has to be read before the setting is written, as it is the pair that bad settings must fall
    // back to.
    IniCipherKey builtIn = GetIniCipherKey();
    SetCipherSetting(kKey, kIv);
    IniCipherKey set = GetIniCipherKey();
    EXPECT_EQ(Hex(set.key.data(), set.key.size()), kKey);
    EXPECT_EQ(Hex(set.iv.data(), set.iv.size()), kIv);
    // A key too short, a vector with letters that are no hex digits, and one a byte too long. A
    // single bad half discards both, so a good key is not combined with the default vector.
    struct Bad { const char* key; const char* iv; } bad[] = {
        {"0011", kIv}, {kKey, "zz99aabbccddeeff"}, {kKey, "8899aabbccddeeff00"}};
    for (const auto& b : bad) {
        SetCipherSetting(b.key, b.iv);
        IniCipherKey k = GetIniCipherKey();
        EXPECT_EQ(k.key, builtIn.key) << b.key << " / " << b.iv;
        EXPECT_EQ(k.iv, builtIn.iv);
    }
}

TEST_F(IniCipherTest, EncipheredFileIsTripleDesOfbInBase64)
{
    if (!HaveTool("openssl"))
        GTEST_SKIP() << "openssl missing";
    SetCipherSetting(kKey, kIv);
    std::string path = temp.File("secret.ini");
    {
        COptimizeIniFile ini(path.c_str(), 1, 0, 1);
        ini.WriteString("Secret", "Name", "value", 0);
        ASSERT_EQ(ini.UpdateFile(), kIniOk);
    }
    int status = -1;
    // -A makes openssl take the base64 text as one line, which is how the file is written.
    std::string plain = RunCommand(std::string("openssl enc -d -des-ede3-ofb -a -A -K ") + kKey + " -iv " + kIv +
                                       " -in '" + path + "'", &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(plain, "[Secret]\r\nName=value\r\n");
    COptimizeIniFile back(path.c_str(), 1, 0, 1);
    EXPECT_STREQ(back.ReadString("Secret", "Name", nullptr, 0), "value");
}

}  // namespace
