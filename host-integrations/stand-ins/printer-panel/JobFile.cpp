// The job file's reader of the printer panel's stand-in.
#include "JobFile.h"

#include <utility>

namespace printerpanel {

namespace {

// One pass from left to right, so a character put in by a replacement is not read again:
// "&amp;lt;" becomes "&lt;", not "<". An unknown entity or a lone '&' stays as it is.
std::u16string Unescaped(std::u16string_view text)
{
    static const std::pair<std::u16string_view, char16_t> kEntities[] = {
        {u"&amp;", u'&'}, {u"&lt;", u'<'}, {u"&gt;", u'>'}, {u"&quot;", u'"'}, {u"&apos;", u'\''}};
    std::u16string out;
    out.reserve(text.size());
    for (size_t k = 0; k < text.size(); ++k) {
        bool replaced = false;
        if (text[k] == u'&')
            for (const auto& [entity, c] : kEntities)
                if (text.substr(k, entity.size()) == entity) {
                    out += c;
                    // The loop's own ++k steps over the entity's last unit: for "&lt;" at 5, k
                    // becomes 8 here and 9 on the next round.
                    k += entity.size() - 1;
                    replaced = true;
                    break;
                }
        if (!replaced)
            out += text[k];
    }
    return out;
}

// The text of the first element opening with `open` (up to its '>').
std::u16string ElementText(const std::u16string& xml, std::u16string_view open, std::u16string_view close)
{
    const size_t start = xml.find(open);
    if (start == std::u16string::npos)
        return {};
    // The opening is matched without its '>' so that attributes may follow the name; the body
    // begins after this '>'.
    const size_t body = xml.find(u'>', start);
    if (body == std::u16string::npos)
        return {};
    const size_t end = xml.find(close, body);
    if (end == std::u16string::npos)
        return {};
    return Unescaped(std::u16string_view(xml).substr(body + 1, end - body - 1));
}

}  // namespace

std::optional<std::u16string> DecodeJobFile(std::string_view bytes)
{
    // The limit counts the mark's two bytes as well. The casts matter because a signed char
    // holding FF would compare as -1.
    if (bytes.size() > kMaxJobFileBytes || bytes.size() < 2 || uint8_t(bytes[0]) != 0xFF || uint8_t(bytes[1]) != 0xFE)
        return std::nullopt;
    std::u16string text;
    text.reserve(bytes.size() / 2);
    // Low byte first; an odd last byte is dropped.
    for (size_t k = 2; k + 1 < bytes.size(); k += 2)
        text += char16_t(uint8_t(bytes[k]) | (uint8_t(bytes[k + 1]) << 8));
    return text;
}

JobFile ParseJobFile(const std::u16string& text)
{
    JobFile job;
    size_t fifth = std::u16string::npos;
    // Every line feed is counted, but the count is 4 only once, so `fifth` is set at most once.
    for (size_t k = 0; k < text.size(); ++k)
        if (text[k] == u'\n' && ++job.lines == 4)
            fifth = k + 1;
    if (fifth != std::u16string::npos) {
        const size_t end = text.find(u'\n', fifth);
        // Without a closing line feed the line runs to the end of the text; a carriage return
        // before the feed stays in it.
        job.fifthLine = text.substr(fifth, end == std::u16string::npos ? std::u16string::npos : end - fifth);
    }
    job.output = ElementText(text, u"<ZIDFile", u"</ZIDFile>");
    job.postScript = ElementText(text, u"<PSFile", u"</PSFile>");
    return job;
}

}  // namespace printerpanel
