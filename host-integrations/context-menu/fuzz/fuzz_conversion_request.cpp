// The request reader over hostile texts: it never reads past the text, and
// what it reads as well formed is what the main program reads, and what the
// writer gives back unchanged.
#include <cstdint>
#include <cstring>
#include <string>

#include "context-menu/ConversionRequest.h"
#include "WindowMessages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::u16string text(size / 2, u'\0');
    if (!text.empty())
        std::memcpy(text.data(), data, text.size() * 2);
    ctxmenu::ReadRequest read = ctxmenu::ReadConversionRequest(text);
    if (!read.valid)
        return 0;
    std::u16string entries;
    for (const std::u16string& path : read.paths)
        entries += ctxmenu::RequestEntry(path);
    if (ctxmenu::MakeConversionRequest(read.verb, entries) != text)
        __builtin_trap();
    std::u16string_view rest;
    CommandKind kind = ClassifyCommand(text, &rest);
    if (kind != (read.verb == ctxmenu::RequestVerb::Convert ? CommandKind::Convert : CommandKind::Meld))
        __builtin_trap();
    if (ParseCommandPairs(rest) != read.paths)
        __builtin_trap();
    return 0;
}
