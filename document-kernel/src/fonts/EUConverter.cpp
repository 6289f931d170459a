/*
 * Translates a character into the one an EU font's character map answers to, and EU codes into GBK
 * codes, through two parallel arrays read from one table file. The first conversion triggers the
 * load, so the resource folder has to be set before it; a folder set later does not reread the
 * table. EUToGBK halves its way through the sorted EU codes, while ToEUChar goes from Unicode to
 * GBK, to the EU code and back to Unicode through code page 936.
 */
#include "fonts/EUConverter.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/CodePage.h"

namespace {

constexpr size_t kEURecordSize = 12;
constexpr unsigned kGbkCodePage = 936;

// Up to four hexadecimal digits; the value of those before the first other byte.
int32_t ParseHex4(const uint8_t* text)
{
    int32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        uint8_t c = text[i];
        int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (digit < 0)
            break;
        value = value * 16 + digit;
    }
    return value;
}

char16_t FoldEUAscii(char16_t c)
{
    return c >= u'a' && c <= u'z' ? char16_t(c - u'a' + u'A') : c;
}

}  // namespace

uint16_t ToFullWidthGB(uint8_t byte)
{
    if (byte < 32 || byte >= 127)
        return byte;
    switch (byte) {
    case ' ': return 0xA1A1;
    case '$': return 0xA1E7;
    case '-': return 0xAAB2;
    case '.': return 0xAAB1;
    case '~': return 0xA1AB;
    // The cases above sit elsewhere in GB; the rest follow ASCII order, so 'A' (0x41) becomes
    // 0xA380 + 0x41 = 0xA3C1.
    default: return uint16_t(0xA380 + byte);
    }
}

CZemEUConverter::CZemEUConverter() = default;
CZemEUConverter::~CZemEUConverter() = default;

bool CZemEUConverter::SetResourceDir(const char16_t* path)
{
    if (!path || !path[0])
        return false;
    m_resourceDir = path;
    if (m_resourceDir.back() != u'/')
        m_resourceDir += u'/';
    return true;
}

void CZemEUConverter::Load()
{
    // Set before the file is opened, so a failed load is not tried again at each conversion.
    m_loaded = true;
    std::string path = platform::Utf16ToUtf8(m_resourceDir + u"Resource/CodeConvert/EUtoGBK.dat").value_or("");
    int fd = path.empty() ? -1 : open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat st {};
    void* view = MAP_FAILED;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= off_t(kEURecordSize))
        view = mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    // The mapping outlives the descriptor, which can be closed whether or not mmap succeeded.
    close(fd);
    if (view == MAP_FAILED)
        return;
    const auto* bytes = static_cast<const uint8_t*>(view);
    // The division drops an incomplete last record: 30 bytes give 2 records.
    size_t count = size_t(st.st_size) / kEURecordSize;
    m_euCodes.reserve(count);
    m_gbkCodes.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        m_euCodes.push_back(ParseHex4(bytes + i * kEURecordSize));
        m_gbkCodes.push_back(ParseHex4(bytes + i * kEURecordSize + 5));
    }
    munmap(view, size_t(st.st_size));
}

int32_t CZemEUConverter::EUToGBK(int32_t euCode)
{
    if (!m_loaded)
        Load();
    // The match, if there is one, lies in [low, high); an empty table skips the loop and answers
    // 0.
    size_t low = 0, high = m_euCodes.size();
    while (low < high) {
        size_t middle = low + (high - low) / 2;
        if (m_euCodes[middle] == euCode)
            return m_gbkCodes[middle];
        if (m_euCodes[middle] < euCode)
            low = middle + 1;
        else
            high = middle;
    }
    return 0;
}

char16_t CZemEUConverter::ToEUChar(char16_t c)
{
    if (!m_loaded)
        Load();
    if (m_euCodes.empty())
        return 0;
    std::optional<std::string> gbk = platform::Utf16ToCodePage(kGbkCodePage, std::u16string_view(&c, 1),
                                                               platform::OnInvalid::Fail);
    if (!gbk || gbk->empty() || gbk->size() > 2)
        return 0;
    int32_t code = gbk->size() == 2 ? int32_t(uint8_t((*gbk)[0])) << 8 | uint8_t((*gbk)[1])
                                    : ToFullWidthGB(uint8_t((*gbk)[0]));
    int32_t eu = 0;
    // The table is ordered by EU code, not GBK code, so this has to be a linear scan; of several
    // EU codes with one GBK code the first wins.
    for (size_t i = 0; i < m_gbkCodes.size(); ++i)
        if (m_gbkCodes[i] == code) {
            eu = m_euCodes[i];
            break;
        }
    if (eu <= 0 || eu > 0xFFFF)
        return 0;
    const char pair[2] = {char(eu >> 8), char(eu & 0xFF)};
    std::optional<std::u16string> text =
        platform::CodePageToUtf16(kGbkCodePage, std::string_view(pair, 2), platform::OnInvalid::Fail);
    return text && !text->empty() ? (*text)[0] : 0;
}

bool CZemEUConverter::IsEUFontName(const char16_t* name)
{
    // The tests run left to right and stop at the first mismatch, so a name shorter than three
    // characters is not read past its terminator.
    if (!name || FoldEUAscii(name[0]) != u'E' || FoldEUAscii(name[1]) != u'U' || name[2] != u'-')
        return false;
    const char16_t* rest = name + 3;
    static const char16_t* const kSuffixes[] = {u"BZ", u"BX", u"HZ", u"HX", u"KV", u"FX"};
    for (const char16_t* suffix : kSuffixes)
        if (rest[0] && FoldEUAscii(rest[0]) == suffix[0] && rest[1] && FoldEUAscii(rest[1]) == suffix[1] && !rest[2])
            return true;
    return false;
}
