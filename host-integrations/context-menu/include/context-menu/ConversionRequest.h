#pragma once
// The text by which other programs ask the main program to convert or merge
// files: the verb "Convert" or "Meld", a blank, then for each file its length
// in UTF-16 units ("%d"), a blank, the path and a blank. It travels as a
// message to the window "Vemra Dravo" (wParam 99, dwData 12, the text and a
// zero unit) or as the whole command line of a new main program.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ctxmenu {

inline constexpr char16_t kMainWindowTitle[] = u"Vemra Dravo";
inline constexpr uint64_t kRequestWParam = 99;
inline constexpr uint64_t kRequestDwData = 12;

enum class RequestVerb { Convert, Meld };

// One entry: length, blank, path, blank.
std::u16string RequestEntry(std::u16string_view path);
// The verb, a blank and the entries.
std::u16string MakeConversionRequest(RequestVerb verb, std::u16string_view entries);
// The message payload: the text and one zero unit, UTF-16LE.
std::vector<uint8_t> RequestPayload(std::u16string_view text);

struct ReadRequest {
    bool valid = false;  // a known verb and well-formed entries to the end
    RequestVerb verb = RequestVerb::Convert;
    std::vector<std::u16string> paths;
};
// Reads a request as the main program does: the verb, then pairs whose
// length is checked against the units left; reading stops at the first
// malformed pair (valid is then false, the paths before it are kept).
ReadRequest ReadConversionRequest(std::u16string_view text);

// How a request reaches the main program: the running window's channel, or a
// new main program started with the request as its command line.
struct RequestDelivery {
    // Sends the payload to the window; false when no such window runs or it
    // does not answer.
    std::function<bool(const std::vector<uint8_t>& payload)> sendToWindow;
    // Starts the program with the text as its command line; false when it
    // cannot be started.
    std::function<bool(const std::string& program, const std::u16string& text)> startProgram;
};
// The real carriers: the message channel "Vemra Dravo" (5 s to answer) and
// posix_spawn of the program, detached, with the text as its one argument.
RequestDelivery SystemDelivery();

}  // namespace ctxmenu
