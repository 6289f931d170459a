#include "settings/IniCipher.h"

#include <memory>
#include <mutex>
#include <optional>

#include <openssl/evp.h>

namespace {

// Default key and initialisation vector; the machine settings may replace them.
constexpr IniCipherKey kDefaultCipherKey = {
    {0x5A, 0x3C, 0x91, 0x07, 0xE4, 0x6B, 0x28, 0xD3, 0x4F, 0xA2, 0x19, 0x7E,
     0xC5, 0x60, 0x8D, 0x33, 0xB7, 0x0E, 0x52, 0xF9, 0x2C, 0x81, 0x6A, 0xDE},
    {0x13, 0x57, 0x9B, 0xDF, 0x24, 0x68, 0xAC, 0xE0}};

std::mutex g_keyLock;
std::optional<IniCipherKey> g_override;

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

bool RunCipher(const std::string& in, std::string& out, bool encrypt)
{
    IniCipherKey k = GetIniCipherKey();
    CipherContext ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    if (!ctx || EVP_CipherInit_ex(ctx.get(), EVP_des_ede3_ofb(), nullptr, k.key.data(), k.iv.data(),
                                  encrypt ? 1 : 0) != 1)
        return false;
    out.resize(in.size() + 16);
    int n = 0, tail = 0;
    if (in.size() > static_cast<std::size_t>(INT32_MAX - 16))
        return false;
    if (EVP_CipherUpdate(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &n,
                         reinterpret_cast<const unsigned char*>(in.data()), static_cast<int>(in.size())) != 1)
        return false;
    if (EVP_CipherFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(out.data()) + n, &tail) != 1)
        return false;
    out.resize(static_cast<std::size_t>(n + tail));
    return true;
}

bool DecodeBase64(const std::string& text, std::string& out)
{
    if (text.size() > static_cast<std::size_t>(INT32_MAX))
        return false;
    std::unique_ptr<EVP_ENCODE_CTX, decltype(&EVP_ENCODE_CTX_free)> ctx(EVP_ENCODE_CTX_new(),
                                                                       EVP_ENCODE_CTX_free);
    if (!ctx)
        return false;
    EVP_DecodeInit(ctx.get());
    out.resize(text.size() / 4 * 3 + 3);
    int n = 0, tail = 0;
    auto* dst = reinterpret_cast<unsigned char*>(out.data());
    if (EVP_DecodeUpdate(ctx.get(), dst, &n, reinterpret_cast<const unsigned char*>(text.data()),
                         static_cast<int>(text.size())) < 0 ||
        EVP_DecodeFinal(ctx.get(), dst + n, &tail) != 1)
        return false;
    out.resize(static_cast<std::size_t>(n + tail));
    return true;
}

std::string EncodeBase64(const std::string& data)
{
    std::string out((data.size() + 2) / 3 * 4 + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                            reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
    out.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return out;
}

}  // namespace

IniCipherKey GetIniCipherKey()
{
    std::lock_guard lock(g_keyLock);
    if (g_override)
        return *g_override;
    return kDefaultCipherKey;
}

void SetIniCipherKey(const IniCipherKey& key)
{
    std::lock_guard lock(g_keyLock);
    g_override = key;
}

void ResetIniCipherKey()
{
    std::lock_guard lock(g_keyLock);
    g_override.reset();
}

bool EncipherIniText(const std::string& plain, std::string& base64)
{
    std::string cipher;
    if (!RunCipher(plain, cipher, true))
        return false;
    base64 = EncodeBase64(cipher);
    return true;
}

bool DecipherIniText(const std::string& base64, std::string& plain)
{
    std::string cipher;
    if (!DecodeBase64(base64, cipher))
        return false;
    return RunCipher(cipher, plain, false);
}
