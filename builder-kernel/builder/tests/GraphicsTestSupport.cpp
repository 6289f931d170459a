/*
 * Shortens elements without content in one pass from left to right, copying the text between them
 * unchanged.
 */
#include "GraphicsTestSupport.h"

std::string Collapsed(const std::string& xml)
{
    std::string out;
    size_t at = 0;
    while (at < xml.size()) {
        size_t gap = xml.find("></", at);
        if (gap == std::string::npos)
            break;
        size_t nameEnd = xml.find('>', gap + 3);
        size_t open = xml.rfind('<', gap);
        if (nameEnd == std::string::npos || open == std::string::npos || open < at) {
            out.append(xml, at, gap + 1 - at);
            at = gap + 1;
            continue;
        }
        std::string name = xml.substr(gap + 3, nameEnd - gap - 3);
        // The character after the name must end it, so a start tag Font2 does not match the
        // closing tag Font.
        bool sameStart = xml.compare(open + 1, name.size(), name) == 0 &&
                         (xml[open + 1 + name.size()] == ' ' || xml[open + 1 + name.size()] == '>');
        // "<A/></B>": A is already empty and B is not.
        if (sameStart && xml[open + 1] != '/' && xml[gap - 1] != '/') {
            out.append(xml, at, gap - at);
            out += "/>";
            // Continues behind the closing tag, so a parent is not taken for empty because its
            // last child was just shortened.
            at = nameEnd + 1;
        } else {
            out.append(xml, at, gap + 1 - at);
            at = gap + 1;
        }
    }
    out.append(xml, at, std::string::npos);
    return out;
}
