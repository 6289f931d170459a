/*
 * Enciphers, deciphers and Base64-codes whole buffers, one buffer per call. Both cipher entry
 * points lead to Transform, which checks the arguments, allocates an output as long as the input
 * and picks the cipher from the selector's low byte. For a block cipher RunCipher then picks the
 * mode and RunThrough pumps the bytes through a Crypto++ filter; the RC4-type cipher bypasses
 * both. The out arguments are set only once the result is complete, so the error returns leave
 * them alone.
 */
#include "cipher/SettingsCipher.h"

#include <crypto++/base64.h>
#include <crypto++/cast.h>
#include <crypto++/des.h>
#include <crypto++/filters.h>
#include <crypto++/idea.h>
#include <crypto++/modes.h>
#include <crypto++/rc5.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr unsigned kBlockSize = 8;
constexpr int kRc5Rounds = 12;

enum class ModeKind { Ofb, Cfb, CbcCts };

// Selector 0x00030002 gives 3 and thus OFB; a bare cipher number such as 2 has mode 0 and falls to
// CBC with ciphertext stealing.
ModeKind ModeOf(uint32_t selector)
{
    switch ((selector >> 16) & 0xFF) {
    case 3:
        return ModeKind::Ofb;
    case 4:
        return ModeKind::Cfb;
    default:
        return ModeKind::CbcCts;
    }
}

// Runs the whole buffer through one mode object keyed with the parameters.
template <typename Mode>
void RunThrough(const CryptoPP::NameValuePairs& parameters, const uint8_t* key, size_t keyLength, const uint8_t* in,
                uint8_t* out, size_t size, bool noPadding = false)
{
    Mode mode;
    // A key length the cipher does not accept throws here; Transform turns the exception into
    // kCipherBadInput.
    mode.SetKey(key, keyLength, parameters);
    // The default means no padding for OFB, CFB and ciphertext stealing, but PKCS padding for
    // plain CBC. There 8 bytes would encipher to 16 and overrun the size promised to the caller,
    // so the single-block case must pass noPadding.
    const auto padding = noPadding ? CryptoPP::StreamTransformationFilter::NO_PADDING
                                   : CryptoPP::StreamTransformationFilter::DEFAULT_PADDING;
    // The true argument pumps all input inside the constructor, so the work is done when this
    // statement ends. The source owns the filter and the filter owns the sink; mode is only
    // referenced and must outlive both.
    CryptoPP::StringSource(in, size, true,
                           new CryptoPP::StreamTransformationFilter(mode, new CryptoPP::ArraySink(out, size), padding));
}

// Crypto++ makes encryption and decryption separate types, so the runtime mode and direction are
// turned into a template instantiation here.
template <typename Cipher>
void RunCipher(ModeKind kind, bool encrypt, const CryptoPP::NameValuePairs& parameters, const uint8_t* key,
               size_t keyLength, const uint8_t* in, uint8_t* out, size_t size)
{
    switch (kind) {
    case ModeKind::Ofb:
        encrypt ? RunThrough<typename CryptoPP::OFB_Mode<Cipher>::Encryption>(parameters, key, keyLength, in, out, size)
                : RunThrough<typename CryptoPP::OFB_Mode<Cipher>::Decryption>(parameters, key, keyLength, in, out, size);
        break;
    case ModeKind::Cfb:
        encrypt ? RunThrough<typename CryptoPP::CFB_Mode<Cipher>::Encryption>(parameters, key, keyLength, in, out, size)
                : RunThrough<typename CryptoPP::CFB_Mode<Cipher>::Decryption>(parameters, key, keyLength, in, out, size);
        break;
    case ModeKind::CbcCts:
        // A single block has nothing to steal from: it is plain CBC.
        if (size == kBlockSize) {
            encrypt ? RunThrough<typename CryptoPP::CBC_Mode<Cipher>::Encryption>(parameters, key, keyLength, in, out,
                                                                                size, true)
                    : RunThrough<typename CryptoPP::CBC_Mode<Cipher>::Decryption>(parameters, key, keyLength, in, out,
                                                                                size, true);
            break;
        }
        // At least 9 bytes arrive here, since Transform refuses fewer than 8 in this mode; 13
        // bytes in give 13 bytes out.
        encrypt
            ? RunThrough<typename CryptoPP::CBC_CTS_Mode<Cipher>::Encryption>(parameters, key, keyLength, in, out, size)
            : RunThrough<typename CryptoPP::CBC_CTS_Mode<Cipher>::Decryption>(parameters, key, keyLength, in, out, size);
        break;
    }
}

// The cipher number is checked before the other arguments, so a call wrong in both respects
// reports kCipherRefused, not kCipherBadInput.
int Transform(bool encrypt, const uint8_t* data, int32_t size, const uint8_t* key, int32_t keyLength,
              const uint8_t* iv, uint8_t** out, int32_t* outSize, uint32_t selector)
{
    const uint32_t cipher = selector & 0xFF;
    if (cipher != kCipherDesEde3 && cipher != kCipherCast128 && cipher != kCipherIdea && cipher != kCipherRc4Like &&
        cipher != kCipherRc5)
        return kCipherRefused;
    if (out == nullptr || outSize == nullptr || size < 0 || (size > 0 && data == nullptr) || keyLength < 0 ||
        (keyLength > 0 && key == nullptr))
        return kCipherBadInput;
    const ModeKind mode = ModeOf(selector);
    // The RC4-type cipher takes its key index modulo the key length, so an empty key would divide
    // by zero; it needs no IV. The block ciphers need one, and 7 bytes are refused with ciphertext
    // stealing but accepted in OFB or CFB.
    if (cipher == kCipherRc4Like ? keyLength == 0
                                 : iv == nullptr || (mode == ModeKind::CbcCts && size < static_cast<int32_t>(kBlockSize)))
        return kCipherBadInput;

    // malloc(0) may return null, which would look like a lack of memory, so an empty input still
    // gets one byte.
    auto* result = static_cast<uint8_t*>(std::malloc(size > 0 ? static_cast<size_t>(size) : 1));
    if (result == nullptr)
        return kCipherNoMemory;
    const size_t length = static_cast<size_t>(size);
    const size_t keyBytes = static_cast<size_t>(keyLength);
    try {
        // Only RC5 takes the rounds: the parameter may go unused.
        const CryptoPP::AlgorithmParameters parameters =
            CryptoPP::MakeParameters(CryptoPP::Name::IV(), CryptoPP::ConstByteArrayParameter(iv, kBlockSize), false)(
                CryptoPP::Name::Rounds(), kRc5Rounds, false);
        switch (cipher) {
        case kCipherDesEde3:
            RunCipher<CryptoPP::DES_EDE3>(mode, encrypt, parameters, key, keyBytes, data, result, length);
            break;
        case kCipherCast128:
            RunCipher<CryptoPP::CAST128>(mode, encrypt, parameters, key, keyBytes, data, result, length);
            break;
        case kCipherIdea:
            RunCipher<CryptoPP::IDEA>(mode, encrypt, parameters, key, keyBytes, data, result, length);
            break;
        case kCipherRc5:
            RunCipher<CryptoPP::RC5>(mode, encrypt, parameters, key, keyBytes, data, result, length);
            break;
        // Only kCipherRc4Like gets here: the first check has turned away the numbers without a
        // case.
        default:
            Rc4LikeCrypt(key, keyLength, data, result, size);
            break;
        }
    } catch (const CryptoPP::Exception&) {
        // The caller has not been given the buffer yet, so it has to be released here.
        std::memset(result, 0, length);
        std::free(result);
        return kCipherBadInput;
    }
    *out = result;
    *outSize = size;
    return kCipherOk;
}

// A new malloc'd copy of the bytes with a terminating zero.
char* NewText(const std::string& text)
{
    auto* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (copy != nullptr)
        std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

}  // namespace

int EncipherBuffer(const uint8_t* data, int32_t size, const uint8_t* key, int32_t keyLength, const uint8_t* iv,
                   int32_t, uint8_t** out, int32_t* outSize, uint32_t selector)
{
    return Transform(true, data, size, key, keyLength, iv, out, outSize, selector);
}

int DecipherBuffer(const uint8_t* data, int32_t size, const uint8_t* key, int32_t keyLength, const uint8_t* iv,
                   int32_t, uint8_t** out, int32_t* outSize, uint32_t selector)
{
    return Transform(false, data, size, key, keyLength, iv, out, outSize, selector);
}

int Base64EncodeBuffer(const uint8_t* data, int32_t size, int lineBreaks, char** outText, int32_t* outLength)
{
    if (outText == nullptr || outLength == nullptr || size < 0 || (size > 0 && data == nullptr))
        return kCipherRefused;
    std::string text;
    try {
        CryptoPP::StringSource(data, static_cast<size_t>(size), true,
                               new CryptoPP::Base64Encoder(new CryptoPP::StringSink(text), lineBreaks != 0));
    } catch (const CryptoPP::Exception&) {
        return kCipherRefused;
    }
    // Three bytes become four characters: 1,610,612,736 bytes would give 2,147,483,648 characters,
    // one more than outLength can hold.
    if (text.size() > INT32_MAX)
        return kCipherRefused;
    char* copy = NewText(text);
    if (copy == nullptr)
        return kCipherNoMemory;
    *outText = copy;
    *outLength = static_cast<int32_t>(text.size());
    return kCipherOk;
}

int Base64DecodeBuffer(const char* text, int32_t length, uint8_t** out, int32_t* outSize)
{
    if (out == nullptr || outSize == nullptr || length < 0 || (length > 0 && text == nullptr))
        return kCipherRefused;
    std::string bytes;
    try {
        CryptoPP::StringSource(reinterpret_cast<const uint8_t*>(text), static_cast<size_t>(length), true,
                               new CryptoPP::Base64Decoder(new CryptoPP::StringSink(bytes)));
    } catch (const CryptoPP::Exception&) {
        return kCipherRefused;
    }
    // Decoding shrinks the data, so its size fits outSize; an empty result still gets a non-null
    // buffer to free.
    auto* copy = static_cast<uint8_t*>(std::malloc(bytes.size() > 0 ? bytes.size() : 1));
    if (copy == nullptr)
        return kCipherNoMemory;
    std::memcpy(copy, bytes.data(), bytes.size());
    *out = copy;
    *outSize = static_cast<int32_t>(bytes.size());
    return kCipherOk;
}
