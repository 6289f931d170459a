#pragma once
// CZemEUConverter: the code table of EU fonts, legacy Chinese fonts whose
// character maps are read as GBK codes of their own EU code set. The table
// "Resource/CodeConvert/EUtoGBK.dat" below the resource folder holds 12-byte
// records: the EU code and the GBK code as four hexadecimal digits at bytes
// 0 and 5, in ascending EU code order. It loads at the first conversion; a
// missing or empty table makes every conversion answer 0. One thread at a
// time.
#include <cstdint>
#include <string>
#include <vector>

// A converter of character codes through a table file below a folder.
class CZemCodeConverter
{
public:
    virtual ~CZemCodeConverter() = default;
    // The folder holding "Resource/"; false for an empty path.
    virtual bool SetResourceDir(const char16_t* path) = 0;
    // The converted code; 0 for none.
    virtual int32_t Convert(int32_t code) = 0;
};

class CZemEUConverter : public CZemCodeConverter
{
public:
    CZemEUConverter();
    ~CZemEUConverter() override;
    CZemEUConverter(const CZemEUConverter&) = delete;
    CZemEUConverter& operator=(const CZemEUConverter&) = delete;

    bool SetResourceDir(const char16_t* path) override;
    int32_t Convert(int32_t code) override { return EUToGBK(code); }
    // The GBK code of an EU code; 0 for none.
    virtual int32_t EUToGBK(int32_t euCode);
    // The character an EU font shows for a character; 0 for none.
    char16_t ToEUChar(char16_t c);
    // "EU-" and one of BZ, BX, HZ, HX, KV, FX, ASCII case ignored.
    static bool IsEUFontName(const char16_t* name);

    int32_t Count() const { return int32_t(m_euCodes.size()); }

private:
    void Load();

    std::vector<int32_t> m_euCodes;
    std::vector<int32_t> m_gbkCodes;
    bool m_loaded = false;
    std::u16string m_resourceDir;
};

// The converter whose table is "Resource/CodeConvert/EUtoGBK.dat".
using CZemTableCodeConverter = CZemEUConverter;

// The full-width GB code of a single-byte character; control and high bytes
// unchanged.
uint16_t ToFullWidthGB(uint8_t byte);
