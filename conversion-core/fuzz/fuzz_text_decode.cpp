// Plain-text sources: encoding detection and decoding, then the chapter
// test at the start of every line of the text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engines/text/ChapterDetect.h"
#include "engines/text/TextFileRead.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CTextFileRead reader = CTextFileRead::FromBytes(std::vector<uint8_t>(data, data + size));
    std::u16string text;
    if (!reader.ReadAllText(text))
        return 0;
    if (text.size() > size)
        __builtin_trap();  // never more units than bytes
    ChapterState state;
    DetectChapterHeading(text, 0, state);
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == u'\n')
            DetectChapterHeading(text, i + 1, state);
    return 0;
}
