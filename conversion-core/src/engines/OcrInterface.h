#pragma once
// COCRInterFace: loads the OCR library (libOcrEngine.so beside the core's
// own module) at run time, makes its recogniser and runs it over page
// images. Recognised characters, and the hidden words of DjVu pages, reach
// the page's text layer through the process-wide text sink below, which
// turns their pixel boxes into document units.
//
// A holder that failed to load stays usable: every recognition then fails
// (-1 for pages, 0 for characters) without calling the library. The
// destructor releases the recogniser, then unloads the library.
//
// The text sink is one per process and takes no lock: one conversion at a
// time per process.
#include <cstdint>
#include <string>

#include "engines/RecogPage.h"

// Receives the text layer: one run of text of one size at (x, y), whole
// document units, y measured downwards to the bottom of the character box.
class IOcrTextSink
{
public:
    virtual int32_t AddTextRun(int32_t size, const char16_t* text, int32_t x, int32_t y, bool sizeChanged) = 0;

protected:
    ~IOcrTextSink() = default;
};

// The process-wide sink state.
struct OcrTextSinkState {
    IOcrTextSink* sink = nullptr;
    float scale = 0.0f;       // document units per pixel
    float pageHeight = 0.0f;  // pixels; 0 for OCR boxes (y downwards)
    int32_t previousSize = 0;
    int32_t lastLanguage = 0;
    bool delivered = false;
};

OcrTextSinkState& OcrTextSink();
// Scale and page height of the next boxes; previous size, language and
// the delivered flag cleared.
void ResetOcrTextSink(float scale, float pageHeight);

// The box callback of the recogniser and of the DjVu text reader: 0 when
// length <= 0 or text is null, else delivers the text (at most 511 bytes,
// ANSI code page) and returns 1.
int32_t OcrTextBox(int32_t left, int32_t top, int32_t right, int32_t bottom, const char* text, int32_t length,
                   int32_t language, int32_t reserved1, int32_t reserved2);
// Hands one piece of ANSI text to the sink, telling whether its size
// differs from the previous piece's.
void OcrDeliverText(int32_t x, int32_t y, int32_t size, const char* text, int32_t language);

class COCRInterFace
{
public:
    COCRInterFace() = default;
    virtual ~COCRInterFace();
    COCRInterFace(const COCRInterFace&) = delete;
    COCRInterFace& operator=(const COCRInterFace&) = delete;

    // Registers the sink (also when loading fails) and loads the library
    // from the core's own folder. 0 or -1.
    int32_t Load(IOcrTextSink* sink, int32_t mode);
    // The same with the library at `libraryPath`.
    int32_t LoadFrom(const std::string& libraryPath, IOcrTextSink* sink, int32_t mode);

    // Recognises a packed bitmap and delivers its characters to the sink.
    // 0 or -1.
    int32_t RecognizePage(const void* packedDib, float scale, float pageHeight);
    // The code of the first recognised character; 0 for none or a failure.
    int32_t RecognizeCharacter(const void* packedDib, float scale, float pageHeight);
    // Releases the recogniser and keeps the library loaded. Always 1.
    int32_t ReleaseRecognizer();

    bool HasRecognizer() const { return m_recognizer != nullptr; }

private:
    void* m_library = nullptr;
    CreateRecogPageInstanceFn m_create = nullptr;
    IRecogPage* m_recognizer = nullptr;
    int32_t m_mode = 0;
};
