/*
 * Decodes what other programs send and acts on print messages. DecodeChannelMessage turns a raw
 * payload into a command text or a job record; ClassifyCommand then splits off a text's first
 * word, and ParseCommandPairs reads paths from what follows it. HandlePrintMessage writes each
 * message to the ini file and forwards two of the types to the task list's sink.
 */
#include "WindowMessages.h"

#include <cstdio>
#include <cstring>

#include "MainIni.h"
#include "platform/CodePage.h"

ChannelMessage DecodeChannelMessage(uint64_t wParam, const uint8_t* data, std::size_t size)
{
    // Starts out as Refused, so each early return below refuses the payload.
    ChannelMessage message;
    if (data == nullptr || size == 0)
        return message;
    if (wParam == kCommandTextWParam) {
        if (size % 2 != 0)
            return message;
        std::size_t units = size / 2;
        std::u16string text;
        text.reserve(units);
        for (std::size_t i = 0; i < units; ++i) {
            // Built byte by byte, low byte first, so the payload needs no alignment.
            char16_t unit = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
            if (unit == 0)
                break;
            text.push_back(unit);
        }
        if (text.empty() || text.size() > kMaxCommandUnits)
            return message;
        message.kind = ChannelMessage::Kind::CommandText;
        message.text = std::move(text);
        return message;
    }
    if (size < kJobRecordFieldsBytes || size > kMaxJobRecordBytes)
        return message;
    // Reads four bytes, low byte first. The size test above guarantees 16 bytes, which covers the
    // offsets 0 and 12 used below.
    auto field = [&](std::size_t offset) {
        uint32_t v = static_cast<uint32_t>(data[offset]) | static_cast<uint32_t>(data[offset + 1]) << 8 |
                     static_cast<uint32_t>(data[offset + 2]) << 16 | static_cast<uint32_t>(data[offset + 3]) << 24;
        return static_cast<int32_t>(v);
    };
    message.kind = ChannelMessage::Kind::JobRecord;
    message.jobId = field(0);
    message.type = field(12);
    return message;
}

CommandKind ClassifyCommand(std::u16string_view text, std::u16string_view* rest)
{
    std::size_t blank = text.find(u' ');
    // Without a blank, find gives npos and substr takes the whole text as the word.
    std::u16string_view word = text.substr(0, blank);
    if (rest != nullptr)
        *rest = blank == std::u16string_view::npos ? std::u16string_view() : text.substr(blank + 1);
    if (word == u"Convert")
        return CommandKind::Convert;
    if (word == u"Meld")
        return CommandKind::Meld;
    if (word == u"Batch")
        return CommandKind::Batch;
    return CommandKind::None;
}

std::vector<std::u16string> ParseCommandPairs(std::u16string_view rest)
{
    std::vector<std::u16string> paths;
    std::size_t pos = 0;
    while (pos < rest.size()) {
        std::size_t digits = pos;
        uint64_t length = 0;
        // At most six digits are read, so length stays below 1000000 and cannot overflow. A
        // seventh digit then fails the test for the blank.
        while (digits < rest.size() && rest[digits] >= u'0' && rest[digits] <= u'9' && digits - pos < 6) {
            length = length * 10 + (rest[digits] - u'0');
            ++digits;
        }
        if (digits == pos || digits >= rest.size() || rest[digits] != u' ' || length == 0)
            break;
        std::size_t start = digits + 1;
        // Compared with what is left rather than by adding to start, so a length past the end ends
        // the parsing.
        if (length > rest.size() - start)
            break;
        paths.emplace_back(rest.substr(start, length));
        // In "4 /a/b 2 /c" the first path starts at 2 and ends at 6; the blank there is skipped
        // and the next pair starts at 7. Blanks inside a path do no harm, as the length decides
        // where it ends.
        pos = start + length;
        if (pos < rest.size()) {
            if (rest[pos] != u' ')
                break;
            ++pos;
        }
    }
    return paths;
}

std::u16string JoinCommandArguments(int argc, const char* const* argv)
{
    std::u16string line;
    for (int i = 1; i < argc; ++i) {
        if (argv[i] == nullptr)
            continue;
        if (i > 1)
            line.push_back(u' ');
        // An argument that cannot be converted adds no text, but its separating blank stays.
        line += platform::Utf8ToUtf16(argv[i]).value_or(u"");
    }
    return line;
}

EstimateDisplayRecord MakePrintedPageDisplay(int32_t jobId, int32_t pageCount)
{
    EstimateDisplayRecord record;
    const int32_t present = 1;
    // Four bytes are copied over the one-byte flag and its three padding bytes, which fills
    // offsets 4 to 7.
    std::memcpy(&record.PageCountPresent, &present, sizeof present);
    record.PageCount = pageCount;
    record.JobId = jobId;
    return record;
}

void HandlePrintMessage(const std::string& messageIniAnsiPath, int64_t tickMs, int32_t jobId, int32_t type,
                        IPrintJobSink& sink)
{
    char text[24];
    // The tick count is cut to its low 32 bits: 4294967297 is written as 1.
    std::snprintf(text, sizeof text, "%d", static_cast<int32_t>(tickMs));
    IniWriteString("PrintMessage", "CurrentTime", text, messageIniAnsiPath.c_str());
    std::snprintf(text, sizeof text, "%d", type);
    IniWriteString("PrintMessage", "MessageType", text, messageIniAnsiPath.c_str());
    if (type == static_cast<int32_t>(PrintMessageType::PagePrinted)) {
        // Counted first, because the display record carries the new count.
        int32_t count = sink.CountPrintedPage(jobId);
        sink.ShowEstimate(MakePrintedPageDisplay(jobId, count));
        sink.ReplayEstimateCall(jobId, 1);
    } else if (type == static_cast<int32_t>(PrintMessageType::PrintJobEnded)) {
        sink.EndPrintJob(jobId);
    }
}
