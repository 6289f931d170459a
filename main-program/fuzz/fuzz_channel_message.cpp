// Messages of the main window's channel: the first byte picks the wParam
// (command text, print record, the show request), the rest is the payload;
// command texts go through the first-word dispatch, the pair parser and the
// merge page's "Meld" reader.
#include <cstddef>
#include <cstdint>

#include "MeldRules.h"
#include "WindowMessages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint64_t wParams[] = {99, 1, 100, 0};
    uint64_t wParam = wParams[data[0] % 4];
    ChannelMessage m = DecodeChannelMessage(wParam, data + 1, size - 1);
    if (m.kind == ChannelMessage::Kind::CommandText) {
        std::u16string_view rest;
        ClassifyCommand(m.text, &rest);
        for (const std::u16string& path : ParseCommandPairs(rest))
            if (path.size() > rest.size())
                __builtin_trap();
        for (const std::u16string& path : ReadMeldCommand(m.text))
            if (path.empty() || path.size() > kMaxRowPath)
                __builtin_trap();
    }
    return 0;
}
