// libOcrEngine.so: the recogniser the conversion core loads at run time,
// doing its recognition with Tesseract (Simplified Chinese and English).
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "DibGray.h"
#include "engines/RecogPage.h"
#include "platform/CodePage.h"
#include "platform/Export.h"

namespace {

struct RecognisedChar {
    char16_t code;
    int16_t left, top, width, height;
};

// Page coordinates can exceed 16 bits; they saturate, so 70000 becomes 32767 instead of wrapping
// to 4464.
int16_t Clamp16(int value)
{
    return int16_t(std::clamp(value, int(INT16_MIN), int(INT16_MAX)));
}

// Reference-counted recogniser for one page at a time: RecognizePage fills m_text and m_chars, the
// getters copy from them, and EndPage or the next RecognizePage empties them. Tesseract is set up
// at the first accepted bitmap and kept until the last Release. Only the reference count is
// atomic, so other calls on one object must not overlap.
class TesseractRecogPage final : public IRecogPage
{
public:
    // The requested identifier is ignored: a non-null out receives this object with one more
    // reference, which the caller must release.
    int32_t QueryInterface(const void*, void** out) override
    {
        if (!out)
            return -1;
        *out = this;
        AddRef();
        return 0;
    }
    uint32_t AddRef() override { return ++m_references; }
    uint32_t Release() override
    {
        uint32_t left = --m_references;
        if (left == 0)
            delete this;
        return left;
    }

    int32_t RecognizePage(int32_t, const int32_t* options, const void* packedDib) override
    {
        // Old results go first, so a failed recognition leaves empty text and no records rather
        // than the previous page's.
        EndPage();
        GrayImage image;
        if (!DibToGray(packedDib, image) || !Start())
            return -1;
        // A non-null options must hold at least two values, as the second is read. Auto layout
        // without the osd data falls back to PSM_AUTO.
        int32_t word = options ? options[1] : kOcrOptionPlainLayout;
        m_api.SetPageSegMode(word == kOcrOptionSingleChar ? tesseract::PSM_SINGLE_CHAR
                             : word == kOcrOptionAutoLayout && m_hasOsd ? tesseract::PSM_AUTO_OSD
                                                                         : tesseract::PSM_AUTO);
        m_api.SetImage(image.pixels.data(), image.width, image.height, 1, image.width);
        // Must follow SetImage; a bitmap that gives no resolution is taken as 300 dpi.
        m_api.SetSourceResolution(image.dpi > 0 ? image.dpi : 300);
        if (m_api.Recognize(nullptr) != 0)
            return -1;
        Collect();
        return 0;
    }

    int32_t GetTextLength(int32_t* length) override
    {
        if (!length)
            return -1;
        *length = int32_t(m_text.size());
        return 0;
    }

    // Returns the bytes copied. The terminating zero is written only if there is room: 10 bytes of
    // text fill a 10-byte buffer without one, so a caller that needs it passes GetTextLength plus
    // one.
    int32_t GetText(char* buffer, int32_t size) override
    {
        if (!buffer || size <= 0)
            return 0;
        size_t count = std::min(size_t(size), m_text.size());
        std::memcpy(buffer, m_text.data(), count);
        if (count < size_t(size))
            buffer[count] = 0;
        return int32_t(count);
    }

    int32_t EndPage() override
    {
        m_text.clear();
        m_chars.clear();
        // Clear drops the image and results but keeps the loaded languages for the next page.
        if (m_started)
            m_api.Clear();
        return 0;
    }

    // count holds the capacity on entry and the number of records filled on return; records beyond
    // the capacity are left out without an error.
    int32_t GetCharRects(OcrCharRecord* records, int32_t* count) override
    {
        if (!records || !count || *count < 0)
            return -1;
        size_t filled = std::min(size_t(*count), m_chars.size());
        for (size_t i = 0; i < filled; ++i) {
            const RecognisedChar& c = m_chars[i];
            records[i].Code = c.code;
            records[i].Left = c.left;
            records[i].Top = c.top;
            records[i].Width = c.width;
            records[i].Height = c.height;
        }
        *count = int32_t(filled);
        return 0;
    }

private:
    ~TesseractRecogPage() { m_api.End(); }

    bool Start()
    {
        if (m_started)
            return true;
        // English alone serves when the pair cannot be loaded. If both attempts fail, m_started
        // stays false and the next page tries again.
        if (m_api.Init(nullptr, "chi_sim+eng") != 0 && m_api.Init(nullptr, "eng") != 0)
            return false;
        m_api.SetVariable("debug_file", "/dev/null");
        m_hasOsd = false;
        std::vector<std::string> languages;
        m_api.GetAvailableLanguagesAsVector(&languages);
        m_hasOsd = std::find(languages.begin(), languages.end(), "osd") != languages.end();
        m_started = true;
        return true;
    }

    // Each symbol gives one record per UTF-16 unit (surrogates become '?',
    // so that the narrow text keeps one character per record); each text
    // line ends with CR LF, which has no record.
    void Collect()
    {
        std::u16string wide;
        std::unique_ptr<tesseract::ResultIterator> it(m_api.GetIterator());
        if (it) {
            do {
                // In a do-while, continue goes to the Next call in the condition, so an empty
                // symbol is passed over without looping forever.
                if (it->Empty(tesseract::RIL_SYMBOL))
                    continue;
                std::unique_ptr<char[]> symbol(it->GetUTF8Text(tesseract::RIL_SYMBOL));
                int left = 0, top = 0, right = 0, bottom = 0;
                it->BoundingBox(tesseract::RIL_SYMBOL, &left, &top, &right, &bottom);
                std::u16string units = symbol ? platform::Utf8ToUtf16(symbol.get()).value_or(u"") : u"";
                for (char16_t unit : units) {
                    if (unit == u'\r' || unit == u'\n')
                        continue;
                    // A character outside the basic plane thus gives two '?' and two records
                    // sharing one box.
                    if (unit >= 0xD800 && unit <= 0xDFFF)
                        unit = u'?';  // one narrow character per record
                    wide.push_back(unit);
                    m_chars.push_back({unit, Clamp16(left), Clamp16(top), Clamp16(right - left),
                                       Clamp16(bottom - top)});
                }
                if (it->IsAtFinalElement(tesseract::RIL_TEXTLINE, tesseract::RIL_SYMBOL))
                    wide += u"\r\n";
            } while (it->Next(tesseract::RIL_SYMBOL));
        }
        m_text = platform::Utf16ToAnsi(wide).value_or(std::string());
    }

    // Starts at one: the reference CreateRecogPageInstance hands to its caller.
    std::atomic<uint32_t> m_references{1};
    tesseract::TessBaseAPI m_api;
    bool m_started = false;
    bool m_hasOsd = false;
    std::string m_text;
    std::vector<RecognisedChar> m_chars;
};

}  // namespace

DRAVO_EXPORT int32_t CreateRecogPageInstance(IRecogPage** out)
{
    if (!out)
        return -1;
    *out = new (std::nothrow) TesseractRecogPage;
    return *out ? 0 : -1;
}
