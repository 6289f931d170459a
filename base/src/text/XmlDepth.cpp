/*
 * Measures XML text in one forward scan without building a tree or checking that tags match.
 * MeasureXml records the deepest nesting and the largest attribute count found on one start tag,
 * and XmlNestingDepth returns the depth from the same scan.
 */
#include "base/XmlDepth.h"

namespace {

// Position just past `end` searched from `from`, or the end of the text.
size_t SkipPast(std::string_view text, size_t from, std::string_view end)
{
    const size_t at = text.find(end, from);
    return at == std::string_view::npos ? text.size() : at + end.size();
}

}  // namespace

int XmlNestingDepth(std::string_view text)
{
    return MeasureXml(text).depth;
}

XmlShape MeasureXml(std::string_view text)
{
    XmlShape shape;
    int depth = 0;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '<') {
            ++i;
            continue;
        }
        const std::string_view rest = text.substr(i);
        // Comments and CDATA must be tested before the general "<!" case, which would also match
        // them and stop at the first '>' inside their content.
        if (rest.starts_with("<!--")) {
            i = SkipPast(text, i + 4, "-->");
        } else if (rest.starts_with("<![CDATA[")) {
            i = SkipPast(text, i + 9, "]]>");
        } else if (rest.starts_with("<?") || rest.starts_with("<!")) {
            i = SkipPast(text, i + 2, ">");
        } else if (rest.starts_with("</")) {
            // A stray end tag at depth zero is ignored, so the depth never becomes negative.
            if (depth > 0)
                --depth;
            i = SkipPast(text, i + 2, ">");
        } else {
            // A start tag: find its end outside quoted values.
            // Every '=' outside a quoted value starts an attribute value.
            size_t j = i + 1;
            char quote = 0;
            int attributes = 0;
            for (; j < text.size(); ++j) {
                const char c = text[j];
                if (quote != 0) {
                    if (c == quote)
                        quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '=') {
                    ++attributes;
                } else if (c == '>') {
                    break;
                }
            }
            // An empty element adds no level: "<a><b/></a>" has depth 1. A start tag cut off by
            // the end of the text counts as open.
            const bool empty = j < text.size() && text[j - 1] == '/';
            if (!empty && ++depth > shape.depth)
                shape.depth = depth;
            if (attributes > shape.attributes)
                shape.attributes = attributes;
            i = j + 1;
        }
    }
    return shape;
}
