/*
 * Turns the nav points of a navMap into records in m_book->navigation, stored flat in document
 * order, with nesting expressed by the end position of a record. ReadNavMap sets up the state and
 * runs the parse; StartElement picks a state for the new element from that of its parent and
 * pushes it, and EndElement pops it, so the two must stay in step. m_open holds the positions of
 * the points being read, and links and label text go to the last of them.
 */
#include "xml/NCXParser.h"

#include "base/NumberParse.h"

#include "kernel/KernelCodes.h"
#include "package/BookModel.h"
#include "package/ItemAccess.h"
#include "package/PackagePath.h"
#include "text/TextCompare.h"
#include "xml/RootParser.h"

#include <cerrno>
#include <cstdint>
#include <new>
#include <string>

namespace {

enum NCXState { kNcxOutside = 0, kNcx = 1, kNavMap = 2, kNavPoint = 3, kNavLabel = 4, kContent = 5, kText = 6, kNcxIgnored = 7 };

// Nav points nested deeper are skipped with their content, so that releasing
// and walking the tree never recurse without bound.
constexpr std::size_t kMaxNavDepth = 256;

constexpr char16_t kNcxNamespace[] = u"http://www.daisy.org/z3986/2005/ncx/";

// The C library's base-0 reading of the leading number; negative values,
// overflow and no number give 0.
int32_t ReadPlayOrder(const char16_t* text)
{
    const int64_t value = ParseIntBaseZeroW(text);
    return value < 0 || value > INT32_MAX ? 0 : static_cast<int32_t>(value);
}

}  // namespace

CEKNCXParser::~CEKNCXParser() = default;

void CEKNCXParser::StartNavPoint(const char16_t** attributes)
{
    std::vector<NavPointRecord>& points = m_book->navigation;
    // Positions and end values are stored as uint32_t. The exception is caught in StartElement,
    // which then skips the point.
    if (points.size() >= UINT32_MAX - 1)
        throw std::bad_alloc();
    // Room is made before the record exists, so the push_back below cannot throw and leave a
    // record that EndElement would never close.
    m_open.reserve(m_open.size() + 1);
    NavPointRecord& record = points.emplace_back();
    record.playOrder = ReadPlayOrder(FindAttribute(attributes, u"playOrder"));
    record.sequence = ++m_sequence;
    m_open.push_back(static_cast<uint32_t>(points.size() - 1));
}

int CEKNCXParser::StartElement(const char16_t* name, const char16_t** attributes)
{
    const char16_t* stripped = name;
    if (!m_prefix.IsEmpty())
        StripPrefix(m_prefix.GetText(), name, &stripped);
    int next = kNcxIgnored;
    try {
        switch (m_states.Top()) {
        case kNcxOutside:
            if (NameEndsWith(name, u"ncx")) {
                next = kNcx;
                for (const char16_t** a = attributes; a && a[0]; a += 2) {
                    const std::u16string_view attribute(a[0]);
                    // More than six units means a prefix follows the colon: "xmlns:ncx" gives
                    // "ncx". A plain "xmlns" leaves m_prefix empty, and names are then compared
                    // whole.
                    if (attribute.size() > 6 && attribute.substr(0, 6) == u"xmlns:" && SameTextNoCase(a[1], kNcxNamespace))
                        m_prefix = a[0] + 6;
                }
            }
            break;
        case kNcx:
            if (NameIs(stripped, u"navMap")) {
                next = kNavMap;
                m_found = true;
            }
            break;
        case kNavMap:
            if (NameIs(stripped, u"navPoint")) {
                StartNavPoint(attributes);
                next = kNavPoint;
            }
            break;
        case kNavPoint:
            if (m_open.empty()) {
                next = kNcxIgnored;
            } else if (NameIs(stripped, u"navLabel")) {
                next = kNavLabel;
            } else if (NameIs(stripped, u"content")) {
                next = kContent;
                const char16_t* src = FindAttribute(attributes, u"src");
                if (src && *src) {
                    HrefLink& link = m_book->navigation[m_open.back()].link;
                    ResolvePackagePath(m_ncxPath, CWideString(src), link.href);
                    ResolveHrefLink(&link, m_book);
                }
            } else if (NameIs(stripped, u"navPoint") && m_open.size() < kMaxNavDepth) {
                StartNavPoint(attributes);
                next = kNavPoint;
            }
            break;
        case kNavLabel:
            if (NameIs(stripped, u"text"))
                next = kText;
            break;
        default:
            break;
        }
    } catch (const std::bad_alloc&) {
        // The element is skipped with its content.
    }
    try {
    } catch (const std::bad_alloc&) {
        RequestStop();
    }
    // Ignored elements are pushed as well, so that EndElement pops the state of its own element.
    // If the push fails, the stop request keeps later callbacks from working on a stack that no
    // longer fits.
    if (!m_states.Push(next))
        RequestStop();
    return 0;
}

int CEKNCXParser::EndElement(const char16_t* name)
{
    const int state = m_states.Top();
    if (state == kNavPoint && !m_open.empty()) {
        // end is one past the last descendant. If A at 0 contains B at 1 and C follows at 2, B and
        // A both close with end 2, and C with end 3.
        m_book->navigation[m_open.back()].end = static_cast<uint32_t>(m_book->navigation.size());
        m_open.pop_back();
    }
    if (state == kNcx || state == kNavMap)
        RequestStop();
    m_states.Pop();
    return 0;
}

int CEKNCXParser::CharacterData(const char16_t* text, int length)
{
    if (m_states.Top() != kText || m_open.empty() || length <= 0)
        return 0;
    try {
        // Expat may deliver one text in several pieces, hence Append. The copy supplies the
        // terminator that text lacks.
        m_book->navigation[m_open.back()].label.Append(std::u16string(text, static_cast<std::size_t>(length)).c_str());
    } catch (const std::bad_alloc&) {
    }
    return 0;
}

void CEKNCXParser::Reset()
{
    m_open.clear();
    m_prefix.Empty();
    m_states.Reset();
    m_sequence = 0;
}

int32_t CEKNCXParser::ReadNavMap(EKBookModel* book, COCFContainer* container, const char16_t* ncxPath)
{
    if (!container || !ncxPath || !*ncxPath || !book)
        return EK_E_READER_ARGUMENT;
    Reset();
    book->navigation.clear();
    m_book = book;
    m_ncxPath = ncxPath;
    m_found = false;
    // Afterwards m_open holds only points whose end was never set. With open positions 4 and 6 the
    // list is cut to 4 records, so the finished points before them stay.
    const int32_t code = ParseContainerItem(this, container, ncxPath);
    // Points left open where the reading stopped go, with what they hold.
    if (!m_open.empty())
        book->navigation.resize(m_open.front());
    book->navigation.shrink_to_fit();
    Reset();
    m_book = nullptr;
    if (code != EK_OK)
        return code;
    // m_found is set at the start tag, so an empty navMap also counts as read.
    return m_found ? EK_OK : EK_E_BROKEN;
}
