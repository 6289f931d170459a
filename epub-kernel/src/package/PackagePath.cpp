/*
 * Resolves hrefs to package paths, collapses white space and copies UTF-16 text. The functions
 * share no state; CollapseWhitespace carries its state from call to call in the caller's flag, so
 * consecutive pieces of text must pass through it in order.
 */
#include "package/PackagePath.h"

#include <new>
#include <string>

bool ResolvePackagePath(const CWideString& basePath, const CWideString& href, CWideString& out)
{
    if (!href.IsEmpty() && (href.Find(0, u"://") >= 1 || href.Find(0, u"mailto:") == 0 || href.GetAt(0) == u'#')) {
        out = href;
        return false;
    }
    if (href.GetAt(0) == u'/') {
        out = href;
        return true;
    }
    const int32_t baseSlash = basePath.ReverseFind(u'/');
    CWideString folder = baseSlash >= 1 ? basePath.Left(baseSlash) : CWideString();
    CWideString rest = href;
    // Only leading "." and ".." segments are consumed; the first other one ends the loop. From
    // "a/b/c.xhtml", "../i/p.png" drops "b" and gives "a/i/p.png"; a ".." with no folder left
    // changes nothing.
    for (int32_t slash = rest.Find(0, u"/"); slash >= 1; slash = rest.Find(0, u"/")) {
        const CWideString segment = rest.Left(slash);
        if (segment == u"..") {
            const int32_t up = folder.ReverseFind(u'/');
            folder = up >= 1 ? folder.Left(up) : CWideString();
        } else if (segment != u".") {
            break;
        }
        rest = rest.Mid(slash + 1, rest.GetLength());
    }
    out = folder.IsEmpty() ? rest : folder + u"/" + rest;
    return true;
}

int32_t CollapseWhitespace(bool* endsInText, char16_t* text, int whiteSpaceMode)
{
    if (!text)
        return 0;
    auto isSpace = [whiteSpaceMode](char16_t c) {
        if (whiteSpaceMode == kWhiteSpaceKeepLines && (c == 13 || c == 10))
            return false;
        return c <= 32;
    };
    int32_t written = 0;
    bool inRun = false;
    bool atStart = true;
    const bool keepLeading = endsInText && *endsInText;
    for (const char16_t* p = text; *p; ++p) {
        if (*p == 0x00AD)
            continue;
        if (isSpace(*p)) {
            inRun = true;
            continue;
        }
        // A run's space waits until the run ends, by which time at least one unit was skipped, so
        // writing never overtakes reading.
        if (inRun && (!atStart || keepLeading))
            text[written++] = u' ';
        inRun = false;
        atStart = false;
        text[written++] = *p;
    }
    if (inRun && (!atStart || keepLeading))
        text[written++] = u' ';
    text[written] = 0;
    // With nothing written the flag keeps its value; after "a " it is false, so the next piece
    // loses its leading run.
    if (endsInText && written > 0)
        *endsInText = text[written - 1] > 32;
    return written;
}

char16_t* DuplicateText(const char16_t* text)
{
    if (!text)
        return nullptr;
    const std::size_t length = std::char_traits<char16_t>::length(text);
    char16_t* copy = new (std::nothrow) char16_t[length + 1];
    if (copy)
        std::char_traits<char16_t>::copy(copy, text, length + 1);
    return copy;
}
