// The conversion request text and its two carriers.
#include "context-menu/ConversionRequest.h"

#include <optional>
#include <system_error>

#include "platform/CodePage.h"
#include "platform/MessageChannel.h"
#include "platform/Process.h"

namespace ctxmenu {

// Builds, reads and delivers the text by which a selection reaches the main program. A request is
// a verb and a blank, then for each path its length in UTF-16 units, a blank, the path and another
// blank; the length lets paths hold blanks without quoting. RequestEntry makes one such piece,
// MakeConversionRequest puts the verb before the joined pieces, and ReadConversionRequest takes
// the text apart again. SystemDelivery supplies two carriers: a message to a window, as bytes from
// RequestPayload, and the command line of a new process.
std::u16string RequestEntry(std::u16string_view path)
{
    std::string digits = std::to_string(path.size());
    std::u16string entry(digits.begin(), digits.end());
    entry += u' ';
    entry += path;
    entry += u' ';
    return entry;
}

// The entries already end in a blank each, so nothing is added after them; with no entries the
// result is just "Meld " or "Convert ".
std::u16string MakeConversionRequest(RequestVerb verb, std::u16string_view entries)
{
    std::u16string text = verb == RequestVerb::Convert ? u"Convert " : u"Meld ";
    text += entries;
    return text;
}

// Shifts fix the order as low byte first whatever the host's own order. Two zero bytes end the
// text, so 33 units give (33 + 1) * 2 = 68 bytes.
std::vector<uint8_t> RequestPayload(std::u16string_view text)
{
    std::vector<uint8_t> bytes;
    bytes.reserve((text.size() + 1) * 2);
    for (char16_t unit : text) {
        bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<uint8_t>(unit >> 8));
    }
    bytes.push_back(0);
    bytes.push_back(0);
    return bytes;
}

// valid is set only once the whole text has been consumed. On a malformed entry the paths read
// before it stay in the result, so callers must check valid first.
ReadRequest ReadConversionRequest(std::u16string_view text)
{
    ReadRequest out;
    size_t blank = text.find(u' ');
    if (blank == std::u16string_view::npos)
        return out;
    std::u16string_view verb = text.substr(0, blank);
    if (verb == u"Convert")
        out.verb = RequestVerb::Convert;
    else if (verb == u"Meld")
        out.verb = RequestVerb::Meld;
    else
        return out;
    size_t pos = blank + 1;
    while (pos < text.size()) {
        // At most 6 digits, as the main program reads them, with no leading zero.
        uint64_t length = 0;
        size_t digits = pos;
        // A seventh digit ends the loop and then fails the test for a blank, so length stays below
        // 1000000 and cannot overflow.
        while (digits < text.size() && digits - pos < 6 && text[digits] >= u'0' && text[digits] <= u'9')
            length = length * 10 + (text[digits++] - u'0');
        if (digits == pos || text[pos] == u'0' || digits >= text.size() || text[digits] != u' ')
            return out;
        // The bounds test below relies on its order: start < size is settled before size - start -
        // 1 is computed. In "Convert 5 abc " the size is 14 and start is 10, which leaves 3 units,
        // so length 5 is refused.
        size_t start = digits + 1;
        // A path is never empty; it and the blank after it lie within the text.
        if (length == 0 || start >= text.size() || length > text.size() - start - 1 || text[start + length] != u' ')
            return out;
        out.paths.emplace_back(text.substr(start, length));
        pos = start + length + 1;
    }
    out.valid = true;
    return out;
}

RequestDelivery SystemDelivery()
{
    RequestDelivery delivery;
    delivery.sendToWindow = [](const std::vector<uint8_t>& payload) {
        std::optional<platform::MessageChannelTarget> window =
            platform::MessageChannelTarget::Find(platform::ChannelKind::WindowTitle, kMainWindowTitle);
        if (!window)
            return false;
        // Any reply counts as delivered; its content is not looked at.
        return window->Send(kRequestWParam, kRequestDwData, payload.data(), payload.size(), 5000).has_value();
    };
    delivery.startProgram = [](const std::string& program, const std::u16string& text) {
        // Text that cannot be converted is refused, since a replaced unit would name another file.
        std::optional<std::string> line = platform::Utf16ToUtf8(text, platform::OnInvalid::Fail);
        if (!line)
            return false;
        platform::ProcessOptions options;
        options.standardOutput.assign(1, '-');  // inherited
        options.standardError.assign(1, '-');
        std::error_code ec;
        // The whole request travels as one argument, so blanks in paths need no quoting.
        std::vector<std::string> argv(2);
        argv[0] = program;
        argv[1].swap(*line);
        std::optional<platform::ChildProcess> child = platform::ChildProcess::Start(argv, options, ec);
        if (!child)
            return false;
        child->Detach();
        return true;
    };
    return delivery;
}

}  // namespace ctxmenu
