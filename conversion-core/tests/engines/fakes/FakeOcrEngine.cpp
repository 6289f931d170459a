// A stand-in OCR library: "recognises" the text and boxes given in the
// environment variable FAKE_OCR_RESULT, "<text>|l,t,w,h;l,t,w,h;..." (text
// in UTF-8; "\n" in it stands for CR LF). A failure is asked for with
// FAKE_OCR_FAIL=recognize or =rects.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engines/RecogPage.h"

namespace {

// A page starts with one reference, owned by whoever created it, and deletes itself when the last
// is released. The private destructor stops other code from deleting it directly.
class FakeRecogPage final : public IRecogPage
{
public:
    int32_t QueryInterface(const void*, void** out) override { *out = this; return 0; }
    uint32_t AddRef() override { return ++m_references; }
    uint32_t Release() override
    {
        // The count is copied first because the member no longer exists after the delete.
        uint32_t left = --m_references;
        if (left == 0)
            delete this;
        return left;
    }
    int32_t RecognizePage(int32_t, const int32_t* options, const void* dib) override
    {
        const char* fail = std::getenv("FAKE_OCR_FAIL");
        if (fail && !std::strcmp(fail, "recognize"))
            return -1;
        if (!dib)
            return -1;
        // Set only once the failure checks have passed, so a refused call leaves the earlier
        // value. Options that are not null must hold at least two values; -1 stands for none.
        s_lastOption = options ? options[1] : -1;
        const char* result = std::getenv("FAKE_OCR_RESULT");
        std::string scripted = result ? result : "";
        size_t bar = scripted.find('|');
        // Without a bar, the position is npos and the whole string becomes the text.
        std::string text = scripted.substr(0, bar);
        m_text.clear();
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
                m_text += "\r\n";
                ++i;
            } else {
                m_text += text[i];
            }
        }
        m_boxes.clear();
        // The npos check matters: npos + 1 wraps to 0, which would parse the text itself as boxes.
        std::string boxes = bar == std::string::npos ? "" : scripted.substr(bar + 1);
        size_t at = 0;
        while (at < boxes.size()) {
            size_t end = boxes.find(';', at);
            // For "1,2,3,4;5,6,7,8" the first piece ends at 7, the next starts at 8 and runs to
            // the end.
            std::string one = boxes.substr(at, end == std::string::npos ? std::string::npos : end - at);
            int l = 0, t = 0, w = 0, h = 0;
            // A piece without four numbers is dropped, and later boxes move up one index.
            if (std::sscanf(one.c_str(), "%d,%d,%d,%d", &l, &t, &w, &h) == 4)
                m_boxes.push_back({l, t, w, h});
            if (end == std::string::npos)
                break;
            at = end + 1;
        }
        return 0;
    }
    int32_t GetTextLength(int32_t* length) override { *length = int32_t(m_text.size()); return 0; }
    int32_t GetText(char* buffer, int32_t size) override
    {
        // The result counts bytes without the terminator, which is written only if room is left:
        // five bytes of text fill a buffer of five with no zero at the end.
        size_t n = std::min(size_t(size), m_text.size());
        std::memcpy(buffer, m_text.data(), n);
        if (n < size_t(size))
            buffer[n] = 0;
        return int32_t(n);
    }
    int32_t EndPage() override { return 0; }
    int32_t GetCharRects(OcrCharRecord* records, int32_t* count) override
    {
        const char* fail = std::getenv("FAKE_OCR_FAIL");
        if (fail && !std::strcmp(fail, "rects"))
            return -1;
        // The count carries the caller's capacity in and the number of records written out.
        int32_t n = std::min(*count, int32_t(m_boxes.size()));
        for (int32_t i = 0; i < n; ++i) {
            // The caller must preset the marker to 255 in each record to be filled. A wrong one
            // stops the call with the count unchanged, though earlier records are already written.
            if (records[i].Marker != 255)
                return -1;
            // Codes follow the box index, 'A', 'B' and so on, and have no relation to the
            // recognised text.
            records[i].Code = uint16_t('A' + i);
            records[i].Left = int16_t(m_boxes[i][0]);
            records[i].Top = int16_t(m_boxes[i][1]);
            records[i].Width = int16_t(m_boxes[i][2]);
            records[i].Height = int16_t(m_boxes[i][3]);
        }
        *count = n;
        return 0;
    }

    // Static, so that it can be read without a page and outlives the page that set it.
    static int32_t s_lastOption;

private:
    ~FakeRecogPage() = default;
    uint32_t m_references = 1;
    std::string m_text;
    std::vector<std::vector<int>> m_boxes;
};

int32_t FakeRecogPage::s_lastOption = -1;

}  // namespace

// C linkage and default visibility let the function be looked up by its plain name. The caller
// receives the page's first reference; on failure the pointer is left untouched.
extern "C" __attribute__((visibility("default"))) int32_t CreateRecogPageInstance(IRecogPage** out)
{
    const char* fail = std::getenv("FAKE_OCR_FAIL");
    if (fail && !std::strcmp(fail, "create"))
        return -1;
    *out = new FakeRecogPage;
    return 0;
}

// The option word of the last RecognizePage.
extern "C" __attribute__((visibility("default"))) int32_t FakeOcrLastOption()
{
    return FakeRecogPage::s_lastOption;
}
