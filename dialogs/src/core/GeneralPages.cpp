/*
 * Fills the controls of both general pages from a loaded record, follows the user's edits and
 * writes the controls back into a record. SetData copies the record into m_loaded, which the
 * handlers use to restore refused entries and to recognise changes, so it has to come before Init
 * or UpdateControls. While m_filling is set, text events of the margin and size edits are ignored.
 * GetData collects the controls through Store, and m_quir selects the behaviour where the two
 * pages differ.
 */
#include "GeneralPages.h"

#include "Strings.h"

namespace dravoui {

// Indexed by list position, while a record stores position + 1: 210 x 297 is position 5 here and
// index 6 in the record.
const std::array<std::array<float, 2>, kPageSizeEntries> kPageSizes = {{
    {0, 0}, {215, 355}, {215, 279}, {148, 210}, {182, 257}, {210, 297},
    {257, 364}, {297, 420}, {364, 514}, {420, 594}, {594, 840},
}};

namespace {

bool IsMarginDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsMarginBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\u3000'; }

// The margin text without its unit and trailing blanks.
std::u16string_view MarginNumberPart(std::u16string_view text, std::u16string_view unit)
{
    if (!unit.empty()) {
        // Whatever follows the unit is dropped with it: with the unit "mm", "12.5 mm x" gives
        // "12.5".
        std::size_t at = text.find(unit);
        if (at != std::u16string_view::npos)
            text = text.substr(0, at);
    }
    while (!text.empty() && IsMarginBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// At most one point, and a minus only at the front: "-3.5" passes, "1.2.3" and "3-" fail. Empty
// text passes too, so CheckMarginText decides that case before calling.
bool IsMarginNumber(std::u16string_view text)
{
    int points = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        if (c == u'.')
            ++points;
        else if (!IsMarginDigit(c) && !(i == 0 && c == u'-'))
            return false;
    }
    return points <= 1;
}

}  // namespace

// m_filling stays set from here until UpdateControls ends, so margin and size events that arrive
// before the controls are filled raise no warnings.
void GeneralPageRules::Load(const GeneralValues& values)
{
    m_loaded = values;
    m_customWidth = values.width;
    m_customHeight = values.height;
    m_filling = true;
}

void GeneralPageRules::Init(ControlHost& host)
{
    m_filling = true;
    UpdateControls(host);
    m_filling = false;
}

// Index 0 in the record shows the page's default entry, and index n shows position n - 1: index 6
// gives position 5, which closes the size edits. The edits get the stored width and height, not
// those of the table.
void GeneralPageRules::UpdateControls(ControlHost& host)
{
    m_filling = true;
    host.ListSelect(kIdCompression, m_loaded.method);
    host.SetText(kIdResolution, IntText(m_loaded.resolution));
    // A stored index outside the entries selects none; the edits stay open so
    // that the stored size can be seen and kept.
    int position = m_loaded.sizeIndex == 0 ? DefaultPosition() : m_loaded.sizeIndex - 1;
    if (position < 0 || position >= kPageSizeEntries)
        position = -1;
    host.ListSelect(kIdPageSize, position);
    m_shownPosition = position;
    bool custom = position <= 0;
    host.Enable(kIdPageWidth, custom);
    host.Enable(kIdPageHeight, custom);
    host.SetText(kIdPageWidth, FormatLength(m_loaded.width));
    host.SetText(kIdPageHeight, FormatLength(m_loaded.height));
    if (m_loaded.sizeIndex == 0) {
        m_customWidth = m_loaded.width;
        m_customHeight = m_loaded.height;
    }
    host.SetText(kIdMarginTop, FormatLength(m_loaded.top));
    host.SetText(kIdMarginBottom, FormatLength(m_loaded.bottom));
    host.SetText(kIdMarginLeft, FormatLength(m_loaded.left));
    host.SetText(kIdMarginRight, FormatLength(m_loaded.right));
    m_filling = false;
}

// Trailing blanks are removed before the test but leading ones are not, so " 5" fails. Text with
// nothing before the unit passes on the QUIR page only. A failing text is left in the edit for the
// user to correct.
bool GeneralPageRules::CheckMarginText(ControlHost& host, int id)
{
    std::u16string text = host.GetText(id);
    std::u16string_view number = MarginNumberPart(text, m_quir ? std::u16string(Str(kStrMarginUnit)) : std::u16string(u"毫米"));
    bool ok;
    if (number.empty())
        ok = m_quir;
    else
        ok = (IsMarginDigit(number[0]) || number[0] == u'.' || number[0] == u'-') && IsMarginNumber(number);
    if (!ok) {
        Warn(host, kStrInvalidInput);
        host.SetFocus(id);
    }
    return ok;
}

// Margins are checked and stored in the order bottom, left, right, top, and the first bad one ends
// the run. With a bad left margin, bottom is already written while left, right and top keep what
// out held.
bool GeneralPageRules::Store(ControlHost& host, GeneralValues& out)
{
    int method = host.ListSelection(kIdCompression);
    out.method = method;
    out.compression = method == kNoCompressionEntry ? 0 : 1;
    out.resolution = TextToInt(host.GetText(kIdResolution));
    int position = host.ListSelection(kIdPageSize);
    out.sizeIndex = position + 1;  // no selection stores 0
    m_shownPosition = position;
    out.width = TextToFloat(host.GetText(kIdPageWidth));
    out.height = TextToFloat(host.GetText(kIdPageHeight));
    struct Margin { int id; float GeneralValues::*field; };
    for (Margin m : {Margin{kIdMarginBottom, &GeneralValues::bottom}, Margin{kIdMarginLeft, &GeneralValues::left},
                     Margin{kIdMarginRight, &GeneralValues::right}, Margin{kIdMarginTop, &GeneralValues::top}}) {
        if (!CheckMarginText(host, m.id))
            return false;
        out.*m.field = TextToFloat(host.GetText(m.id));
    }
    return true;
}

float GeneralPageRules::LoadedMargin(int id) const
{
    switch (id) {
    case kIdMarginTop: return m_loaded.top;
    case kIdMarginBottom: return m_loaded.bottom;
    case kIdMarginLeft: return m_loaded.left;
    default: return m_loaded.right;
    }
}

// The changed margin is judged together with its opposite: top and bottom against the page height,
// left and right against the width. The results of the two text checks are not used here; they
// only warn and move the focus.
void GeneralPageRules::MarginChanged(ControlHost& host, int id)
{
    bool vertical = id == kIdMarginTop || id == kIdMarginBottom;
    int first = vertical ? kIdMarginTop : kIdMarginLeft;
    int second = vertical ? kIdMarginBottom : kIdMarginRight;
    CheckMarginText(host, first);
    CheckMarginText(host, second);
    // Height 297 with top 150 and bottom 147 leaves 0 and is refused; bottom 146 leaves 1 and goes
    // on to the range test. Only the edit that changed is put back.
    double length = TextToFloat(host.GetText(vertical ? kIdPageHeight : kIdPageWidth));
    double a = TextToFloat(host.GetText(first));
    double b = TextToFloat(host.GetText(second));
    float changed = TextToFloat(host.GetText(id));
    // Margins must leave some page between them.
    if (!(length - a - b > 0)) {
        Warn(host, kStrMarginsLeaveNoPage);
        host.SetText(id, FormatLength(LoadedMargin(id)));
    } else if (changed > kMarginLimit || changed < -kMarginLimit) {
        Warn(host, kStrMarginRange);
        host.SetText(id, FormatLength(LoadedMargin(id)));
    }
    Changed();
}

void GeneralPageRules::SizeChanged(ControlHost& host, int id)
{
    if (!(TextToFloat(host.GetText(id)) > 0)) {
        Warn(host, kStrSizeNotPositive);
        host.SetText(id, FormatLength(id == kIdPageWidth ? m_loaded.width : m_loaded.height));
    }
    Changed();
}

// Needs no m_filling test, because a fill writes the loaded resolution, which compares equal. The
// message tells the two text events apart.
void GeneralPageRules::ResolutionTyped(ControlHost& host, int message)
{
    if (TextToInt(host.GetText(kIdResolution)) != m_loaded.resolution)
        Changed(message);
}

void GeneralPageRules::TextChanged(ControlHost& host, int id)
{
    switch (id) {
    case kIdMarginTop: case kIdMarginBottom: case kIdMarginLeft: case kIdMarginRight:
        if (!m_filling)
            MarginChanged(host, id);
        break;
    case kIdPageWidth: case kIdPageHeight:
        if (!m_filling)
            SizeChanged(host, id);
        break;
    case kIdResolution:
        ResolutionTyped(host, kMsgValueChanged);
        break;
    default:
        break;
    }
}

void GeneralPageRules::TextUpdated(ControlHost& host, int id)
{
    if (id == kIdResolution)
        ResolutionTyped(host, kMsgResolutionUpdated);
}

// The range is tested only here, since a number being typed passes through values outside it, such
// as 7 on the way to 72. Both limits are accepted.
void GeneralPageRules::FocusLost(ControlHost& host, int id)
{
    if (id != kIdResolution)
        return;
    int value = TextToInt(host.GetText(kIdResolution));
    if (value > kMaxResolution || value < kMinResolution) {
        Warn(host, kStrInvalidInput);
        host.SetText(kIdResolution, IntText(m_loaded.resolution));
        host.SetFocus(kIdResolution);
    }
}

void GeneralPageRules::SelectionChanged(ControlHost& host, int id)
{
    if (id == kIdPageSize) {
        int position = host.ListSelection(kIdPageSize);
        if (position < 0 || position >= kPageSizeEntries)
            return;
        float w = position == 0 ? m_customWidth : kPageSizes[static_cast<std::size_t>(position)][0];
        float h = position == 0 ? m_customHeight : kPageSizes[static_cast<std::size_t>(position)][1];
        host.SetText(kIdPageWidth, FormatLength(w));
        host.SetText(kIdPageHeight, FormatLength(h));
        host.Enable(kIdPageWidth, position == 0);
        host.Enable(kIdPageHeight, position == 0);
        // m_shownPosition does not move here, so choosing the shown entry again reports nothing.
        if (position != m_shownPosition)
            Changed();
    } else if (id == kIdCompression) {
        if (host.ListSelection(kIdCompression) != m_loaded.method)
            Changed();
    } else if (!m_quir && id == kIdTplList1) {
        Changed();
    } else if (!m_quir && id == kIdTplList2) {
        Changed(0);
    }
}

// Does directly what SelectionChanged does for position 3: writes the size and closes the edits.
// The report depends on the loaded index, so a record loaded with index 0 causes none.
void GeneralPageRules::Clicked(ControlHost& host, int id)
{
    if (id != kIdSize148x210)
        return;
    host.ListSelect(kIdPageSize, 3);
    host.SetText(kIdPageWidth, FormatLength(148));
    host.SetText(kIdPageHeight, FormatLength(210));
    host.Enable(kIdPageWidth, false);
    host.Enable(kIdPageHeight, false);
    if (m_loaded.sizeIndex != 0)
        Changed();
}

namespace {

template <class Record>
GeneralValues ValuesOf(const Record& r)
{
    GeneralValues v;
    v.width = r.PageSizeWidth;
    v.height = r.PageSizeHeight;
    v.sizeIndex = r.PageSizeIndex;
    v.top = r.PageMarginTop;
    v.bottom = r.PageMarginBottom;
    v.left = r.PageMarginLeft;
    v.right = r.PageMarginRight;
    v.resolution = r.DeviceResolution;
    v.compression = r.TextCompression;
    v.method = r.TextCompressionMethod;
    return v;
}

template <class Record>
void WriteValues(const GeneralValues& v, Record& r)
{
    r.TextCompressionMethod = v.method;
    r.TextCompression = v.compression;
    r.DeviceResolution = v.resolution;
    r.PageSizeIndex = v.sizeIndex;
    r.PageSizeWidth = v.width;
    r.PageSizeHeight = v.height;
    // GeneralValues carries no unit, so the record's unit index becomes 0 at each write, whatever
    // it was.
    r.PageSizeUnitIndex = 0;
    r.PageMarginBottom = v.bottom;
    r.PageMarginLeft = v.left;
    r.PageMarginRight = v.right;
    r.PageMarginTop = v.top;
}

}  // namespace

void CDlgQUIRGeneral::SetData(const TemplateGeneralOptions& record)
{
    m_fileType = record.QUIRFileType;
    Load(ValuesOf(record));
}

int CDlgQUIRGeneral::GetData(ControlHost& host, TemplateGeneralOptions* record)
{
    if (!record)
        return 0;
    record->QUIRFileType = m_fileType;
    // Starting from the caller's record lets margins that Store does not reach keep their values,
    // as WriteValues runs even when Store fails.
    GeneralValues v = ValuesOf(*record);
    bool ok = Store(host, v);
    WriteValues(v, *record);
    return ok ? 1 : 0;
}

void CDlgGeneral::SetData(const TplGeneralOptions& record) { Load(ValuesOf(record)); }

int CDlgGeneral::GetData(ControlHost& host, TplGeneralOptions* record)
{
    if (!record)
        return 0;
    GeneralValues v = ValuesOf(*record);
    bool ok = Store(host, v);
    WriteValues(v, *record);
    return ok ? 1 : 0;
}

}  // namespace dravoui
