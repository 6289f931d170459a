/*
 * Loads a recognition library at run time, runs it on a packed bitmap and passes the characters
 * found to a text sink. LoadFrom must succeed before anything can be recognized. RecognizePage
 * resets the sink state, reads text and boxes back, and sends characters through OcrTextBox, which
 * scales them, to OcrDeliverText, which calls the sink. That state is one object for the whole
 * process, so its scale and page height are those of the last page started and its sink is that of
 * the last load.
 */
#include "engines/OcrInterface.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/CodePage.h"
#include "platform/Folders.h"

namespace {

constexpr size_t kPieceBytes = 512;  // at most 511 bytes and a terminator

std::u16string AnsiToWide(const char* text)
{
    return text ? platform::AnsiToUtf16(text).value_or(std::u16string()) : std::u16string();
}

std::u16string WithoutLineBreaks(std::u16string text)
{
    std::erase_if(text, [](char16_t c) { return c == u'\r' || c == u'\n'; });
    return text;
}

// Records for `count` characters: zeroed, marker 255.
std::vector<OcrCharRecord> MakeRecords(size_t count)
{
    std::vector<OcrCharRecord> records(count);
    for (OcrCharRecord& record : records) {
        std::memset(&record, 0, sizeof record);
        record.Marker = 255;
    }
    return records;
}

}  // namespace

OcrTextSinkState& OcrTextSink()
{
    static OcrTextSinkState state;
    return state;
}

void ResetOcrTextSink(float scale, float pageHeight)
{
    OcrTextSinkState& state = OcrTextSink();
    state.scale = scale;
    state.pageHeight = pageHeight;
    // Zero makes the first run of a page with a nonzero size count as a size change. The sink
    // itself is not reset, as it belongs to the load and not to the page.
    state.previousSize = 0;
    state.lastLanguage = 0;
    state.delivered = false;
}

int32_t OcrTextBox(int32_t left, int32_t top, int32_t right, int32_t bottom, const char* text, int32_t length,
                   int32_t language, int32_t, int32_t)
{
    if (length <= 0 || !text)
        return 0;
    OcrTextSinkState& state = OcrTextSink();
    double scale = state.scale;
    double height = state.pageHeight;
    int32_t x = int32_t(left * scale);
    // With a page height the vertical axis is flipped and measured from the top edge; a height
    // within 0.001 of zero means no flip and uses the bottom edge. For top 100, bottom 120 and
    // scale 0.5, a height of 800 gives y = 350, a height of 0 gives y = 60, and the size is 10 in
    // both cases.
    int32_t y = (height >= 0.001 || height <= -0.001) ? int32_t((height - top) * scale) : int32_t(bottom * scale);
    int32_t size = int32_t((bottom - top) * scale);
    char piece[kPieceBytes] = {};
    // The copy runs to the terminator or 511 bytes; `length` served only as the test for empty
    // text. The zeroed array keeps the piece terminated.
    size_t count = strnlen(text, kPieceBytes - 1);
    std::memcpy(piece, text, count);
    OcrDeliverText(x, y, size, piece, language);
    state.delivered = true;
    return 1;
}

void OcrDeliverText(int32_t x, int32_t y, int32_t size, const char* text, int32_t language)
{
    OcrTextSinkState& state = OcrTextSink();
    std::u16string wide = AnsiToWide(text);
    // Text that converts to nothing is not sent, yet its size and language are still remembered
    // for the next run.
    if (!wide.empty() && state.sink)
        state.sink->AddTextRun(size, wide.c_str(), x, y, size != state.previousSize);
    state.previousSize = size;
    state.lastLanguage = language;
}

COCRInterFace::~COCRInterFace()
{
    // The recognizer's code lives in the library, so it must be released before the library is
    // closed.
    ReleaseRecognizer();
    if (m_library)
        dlclose(m_library);
}

int32_t COCRInterFace::Load(IOcrTextSink* sink, int32_t mode)
{
    std::string folder = platform::InstallFolder();
    // An unknown install folder becomes an empty path, which LoadFrom refuses with -1.
    return LoadFrom(folder.empty() ? std::string() : folder + "/" + kOcrLibraryName, sink, mode);
}

int32_t COCRInterFace::LoadFrom(const std::string& libraryPath, IOcrTextSink* sink, int32_t mode)
{
    // Sink and mode are taken over before the checks, so they change even when the call returns
    // -1. An object loads at most one library, and the path must be absolute, which keeps dlopen
    // from searching its default folders.
    OcrTextSink().sink = sink;
    m_mode = mode;
    if (m_library || libraryPath.empty() || libraryPath.front() != '/')
        return -1;
    // RTLD_NOW makes unresolved symbols fail here and not in the middle of a page; RTLD_LOCAL
    // keeps the library's symbols from being used by others.
    m_library = dlopen(libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_library)
        return -1;
    m_create = reinterpret_cast<CreateRecogPageInstanceFn>(dlsym(m_library, kOcrCreateExport));
    if (!m_create || m_create(&m_recognizer) < 0) {
        // A pointer left by a failed creation must not be released or called later, so it is
        // cleared.
        m_recognizer = nullptr;
        return -1;
    }
    return m_recognizer ? 0 : -1;
}

int32_t COCRInterFace::ReleaseRecognizer()
{
    if (m_recognizer) {
        m_recognizer->Release();
        m_recognizer = nullptr;
    }
    return 1;
}

int32_t COCRInterFace::RecognizePage(const void* packedDib, float scale, float pageHeight)
{
    if (!m_recognizer)
        return -1;
    ResetOcrTextSink(scale, pageHeight);
    const int32_t options[2] = {0, m_mode == 0 ? kOcrOptionPlainLayout : kOcrOptionAutoLayout};
    if (m_recognizer->RecognizePage(0, options, packedDib) < 0) {
        m_recognizer->EndPage();
        return -1;
    }
    int32_t length = 0;
    m_recognizer->GetTextLength(&length);
    length = std::max(length, 0);
    // The extra zero byte keeps the text terminated after `length` bytes are filled in, and makes
    // a length of 0 an empty string.
    std::vector<char> narrow(size_t(length) + 1, 0);
    if (length > 0)
        m_recognizer->GetText(narrow.data(), length);
    // The loop below pairs text[i] with records[i], so line breaks must be gone before indexes are
    // compared.
    std::u16string text = WithoutLineBreaks(AnsiToWide(narrow.data()));

    std::vector<OcrCharRecord> records = MakeRecords(size_t(length));
    // Goes in as the room in `records` and is read back as the number of boxes. The page is ended
    // before the result is tested, so both outcomes close it.
    int32_t count = length;
    int32_t result = m_recognizer->GetCharRects(records.data(), &count);
    m_recognizer->EndPage();
    if (result < 0)
        return -1;

    // The smallest of the three counts is used, and a negative one becomes 0. With 7 boxes, 5
    // characters and 10 records, 5 characters are delivered.
    size_t n = std::min({size_t(std::max(count, 0)), text.size(), records.size()});
    for (size_t i = 0; i < n; ++i) {
        std::string character = platform::Utf16ToAnsi(std::u16string_view(&text[i], 1)).value_or(std::string());
        const OcrCharRecord& record = records[i];
        OcrTextBox(record.Left, record.Top, record.Left + record.Width, record.Top + record.Height, character.c_str(),
                   int32_t(character.size()), 2052, 0, 0);
    }
    return 0;
}

// Returns the code of the first record and sends nothing to the sink. 0 stands for every failure
// as well as for nothing found, unlike the -1 of RecognizePage.
int32_t COCRInterFace::RecognizeCharacter(const void* packedDib, float scale, float pageHeight)
{
    if (!m_recognizer)
        return 0;
    ResetOcrTextSink(scale, pageHeight);
    const int32_t options[2] = {0, kOcrOptionSingleChar};
    if (m_recognizer->RecognizePage(0, options, packedDib) < 0)
        return 0;
    int32_t length = 0;
    m_recognizer->GetTextLength(&length);
    length = std::max(length, 0);
    std::vector<char> narrow(size_t(length) + 1, 0);
    m_recognizer->GetText(narrow.data(), length + 1);
    std::vector<OcrCharRecord> records = MakeRecords(size_t(length));
    int32_t count = length;
    int32_t result = m_recognizer->GetCharRects(records.data(), &count);
    m_recognizer->EndPage();
    // A positive count does not prove a record exists: with a text length of 0 the vector is
    // empty, so it is tested too.
    if (result < 0 || count <= 0 || records.empty())
        return 0;
    return records[0].Code;
}
