// A Chinese and English text of a given size, the book ConvertFileToQUIR
// makes of it (A4, 20 points) and the PDF `mutool convert` makes of the same
// text as HTML at the same page and font size, for the benchmarks.
#pragma once

#include <cstdlib>
#include <fstream>
#include <string>

#include "BookFiles.h"
#include "CoreConversion.h"
#include "platform/CodePage.h"
#include "quircore/ConvertOptions.h"
#include "quircore/QUIRCore.h"

namespace bench {

inline std::u16string MixedText(size_t bytes)
{
    static const char16_t* const kSentences[] = {
        u"他走进了院子，看见一棵老树静静地立在那里。", u"天色渐渐暗了下来，远处传来几声狗叫。",
        u"The train came into the small town in the spring, bringing many strangers. ",
        u"屋里的灯还亮着，桌上放着一本没有读完的书。", u"Rain fell all night; the roads were under water. "};
    std::u16string out;
    for (int p = 0; out.size() * 2 < bytes; ++p) {
        out += u"\u3000\u3000";
        for (int s = 0; s < 6; ++s)
            out += kSentences[(p * 7 + s * 3) % 5];
        out += u"\n";
    }
    return out;
}

// The book "<folder>/text.quir" of the text; empty when the conversion fails.
inline std::string MakeTextBook(const std::string& folder, const std::u16string& text)
{
    const std::string source = folder + "/text.txt", output = folder + "/text.quir";
    std::ofstream(source, std::ios::binary) << platform::Utf16ToUtf8(text).value();
    ConvertOptions options;
    options.PageSizeWidth = 210.0f;
    options.PageSizeHeight = 297.0f;
    options.FONTSIZE = 20.0f;
    options.QUIRFileType = 2;
    InitQUIRCoreDLL();
    const bool made = ConvertPages(source, output, &options, -1) == 0;
    DestroyQUIRCoreDLL();
    return made ? output : std::string();
}

// The PDF "<folder>/text.pdf" mutool makes of the text as HTML; empty when
// mutool is missing or fails.
inline std::string MakeTextPdf(const std::string& folder, const std::u16string& text)
{
    if (std::system("command -v mutool >/dev/null 2>&1") != 0)
        return {};
    const std::string html = folder + "/text.html", pdf = folder + "/text.pdf";
    std::string body = "<html><head><meta charset=\"utf-8\"><style>@page { margin: 25mm 20mm } "
                       "body { font-size: 20pt; margin: 0 } p { margin: 0; text-indent: 2em }</style></head><body>\n";
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find(u'\n', start);
        if (end == std::u16string::npos)
            end = text.size();
        body += "<p>" + platform::Utf16ToUtf8(text.substr(start, end - start)).value() + "</p>\n";
        start = end + 1;
    }
    std::ofstream(html, std::ios::binary) << body << "</body></html>\n";
    if (std::system(("mutool convert -W 595 -H 842 -S 20 -o '" + pdf + "' '" + html + "' >/dev/null 2>&1").c_str()) !=
        0)
        return {};
    return pdf;
}

}  // namespace bench
