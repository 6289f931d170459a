// Item path rules: absolute, '/'-separated, shorter than 260 units.
#include "XdaFormat.h"
#include "XdaPackageImpl.h"

namespace {

// Turns a caller's item path into the one normal form under which items are looked up. A relative
// path is joined to the current folder, then the text is scanned once while the output is built
// with single '/' separators and with "." and ".." resolved. The output argument is set only on
// success.
bool IsSeparator(char16_t c) { return c == u'/' || c == u'\\'; }

bool IsForbidden(char16_t c)
{
    switch (c) {
    case 0: case u'\t': case u'\n': case u'\r': case u'"': case u'*': case u':': case u'<': case u'>': case u'?':
    case u'|':
        return true;
    default:
        return false;
    }
}

}  // namespace

int32_t CXdaPackage::NormalizeItemPath(const char16_t* text, CWideString& path) const
{
    if (!text || !*text)
        return XDA_E_ILLEGAL_PATH;
    CWideString joined = IsSeparator(text[0]) ? CWideString(text) : m_currentFolder + text;
    int32_t length = joined.GetLength();
    // The limit applies to the joined text before dots and doubled separators shrink it.
    if (length >= xda::kMaxPathLength)
        return XDA_E_ILLEGAL_PATH;
    std::u16string out(u"/");
    for (int32_t i = 1; i < length; ++i) {
        char16_t c = joined.GetAt(i);
        char16_t last = out.back();
        if (IsForbidden(c))
            return XDA_E_ILLEGAL_PATH;
        // A space may stand inside a name but not begin it, nor come right before a separator.
        if (c == u' ') {
            if (last == u'/')
                return XDA_E_ILLEGAL_PATH;
            out += c;
            continue;
        }
        if (IsSeparator(c)) {
            if (last == u' ')
                return XDA_E_ILLEGAL_PATH;
            if (last != u'/')
                out += u'/';
            continue;
        }
        if (c == u'.' && last == u'/') {
            auto endsAt = [&](int32_t at) { return at >= length || IsSeparator(joined.GetAt(at)); };
            if (endsAt(i + 1)) {
                ++i;  // "." and its separator
                continue;
            }
            if (joined.GetAt(i + 1) == u'.' && endsAt(i + 2)) {
                if (out.size() == 1)
                    return XDA_E_FAIL;  // above the root
                // For "/a/../b" the output is "/a/" here: dropping the slash and erasing back to
                // the one before leaves "/", and the scan goes on at 'b'.
                out.pop_back();
                out.erase(out.rfind(u'/') + 1);
                i += 2;
                continue;
            }
        }
        out += c;
    }
    path = out.c_str();
    return XDA_OK;
}
