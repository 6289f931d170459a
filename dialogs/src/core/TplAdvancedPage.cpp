/*
 * Moves one record of template options between m_loaded and the page's controls and reports edits.
 * SetData should store the record before Init, because Init ends in UpdateControls, which fills
 * the controls from m_loaded. From then on the event handlers react to what the user types or
 * clicks, call Changed() for edits and put the loaded value back when input is refused. m_loaded
 * keeps the values it was given through all of this; GetData reads the controls and writes the
 * result into the caller's record instead.
 */
#include "TplAdvancedPage.h"

#include <cmath>

#include "Helpers.h"
#include "QuirAdvancedPage.h"
#include "base/WideText.h"
#include "settings/FontSizeTable.h"

namespace dravoui {

// Compares with a tolerance instead of ==, so a stored 98 with a tiny rounding error still counts
// as 98, while 92.5 does not.
bool CDlgAdvance::Loaded98() const { return std::abs(static_cast<double>(m_loaded.ZXZSB) - 98.0) <= 0.00001; }

void CDlgAdvance::Init(ControlHost& host)
{
    for (int id : kTplAdvancedHidden)
        host.Show(id, false);
    // The size list is the Chinese-interface one under both languages.
    if (host.ListCount(kIdTFontSize) == 0)
        for (const auto& entry : FontSizeEntries(0))
            host.ListAppend(kIdTFontSize, entry);
    // Has to follow the filling of the size list: UpdateControls checks FontSizeIndex against the
    // list's length, and with an empty list it would treat every index as a custom size.
    UpdateControls(host);
}

void CDlgAdvance::UpdateControls(ControlHost& host)
{
    const TplAdvancedOptions& v = m_loaded;
    for (int id : {kIdTFilter, kIdTLyingDown, kIdTOcrTiff, kIdTAutoJust, kIdTIgnoreAbsentPic, kIdTHoldTxt, kIdTDjvuKeep})
        host.SetCheck(id, false);
    host.SetCheck(kIdTFilter, v.FILTER != 0);
    host.SetCheck(kIdTLyingDown, v.LYINGDOWN != 0);
    host.SetCheck(kIdTOcrTiff, v.OCRTiff != 0);
    host.SetCheck(kIdTHoldTxt, v.HOLDTXT != 0);
    host.SetCheck(kIdTIgnoreAbsentPic, v.IgnoreAbsentPic != 0);
    host.SetCheck(kIdTDjvuKeep, v.DJVURECOMPRESS == 0);
    // AutoJust depends on OCRTiff. Without it the box is disabled and unchecked, even if the
    // record holds AutoJust 1.
    host.Enable(kIdTAutoJust, v.OCRTiff != 0);
    host.SetCheck(kIdTAutoJust, v.OCRTiff && v.AutoJust);
    // An index outside the list stands for a custom size: no entry is selected and the value is
    // shown as text with one decimal, so 10.5 appears as "10.5".
    if (v.FontSizeIndex >= 0 && v.FontSizeIndex < host.ListCount(kIdTFontSize)) {
        host.ListSelect(kIdTFontSize, v.FontSizeIndex);
    } else {
        host.ListSelect(kIdTFontSize, -1);
        host.SetText(kIdTFontSize, FormatFloat(u"%.1f", v.FontSizeValue));
    }
    host.ListSelect(kIdTFontCode, v.FontCodeIndex >= 0 && v.FontCodeIndex < host.ListCount(kIdTFontCode)
                                      ? v.FontCodeIndex : -1);
    host.SetText(kIdTHeader, std::u16string(FieldText(v.HEADER)));
    host.SetText(kIdTTabSize, IntText(v.TABSIZE));
    host.SetText(kIdTPicResolution, IntText(v.DefaultPicResolution));
    host.SetCheck(kIdTZxzsb98, Loaded98());
    host.SetCheck(kIdTZxzsb925, !Loaded98());
    // Guards against an index the list does not hold: with 3 entries, 0 to 2 are selected, while 3
    // or -4 becomes -1, no selection.
    auto select = [&](int id, int position) {
        host.ListSelect(id, position >= 0 && position < host.ListCount(id) ? position : -1);
    };
    select(kIdTConversion, v.CSConversionIndex);
    select(kIdTBlankPage, v.DeleteBlankPage);
}

void CDlgAdvance::TextChanged(ControlHost& host, int id)
{
    switch (id) {
    case kIdTFontSize:
        Changed();
        break;
    // Compares numbers, not text, so retyping the loaded tab size does not call Changed(). The
    // range is left to FocusLost, as a half-typed number may still be out of range.
    case kIdTTabSize:
        if (TextToInt(host.GetText(id)) != m_loaded.TABSIZE)
            Changed();
        break;
    case kIdTPicResolution:
        if (TextToInt(host.GetText(id)) != m_loaded.DefaultPicResolution)
            Changed();
        break;
    case kIdTHeader: {
        std::u16string text = host.GetText(id);
        std::u16string loaded(FieldText(m_loaded.HEADER));
        // Only a header that differs from the loaded one is tested. The limit counts converted
        // bytes, not characters: 127 two-byte characters make 254 bytes and pass, 128 make 256 and
        // are refused, which brings the loaded header back.
        if (CompareNoCase(text.c_str(), loaded.c_str()) != 0) {
            // A header the ANSI code page cannot hold would be stored damaged.
            auto ansi = UnicodeToAnsi(text);
            if (!ansi || ansi->size() > kMaxHeaderBytes) {
                Warn(host, kStrHeaderTooLong);
                host.SetText(id, loaded);
            }
        }
        Changed();
        break;
    }
    default:
        break;
    }
}

void CDlgAdvance::SelectionChanged(ControlHost&, int id)
{
    if (id == kIdTFontCode || id == kIdTFontSize || id == kIdTConversion || id == kIdTBlankPage)
        Changed();
}

void CDlgAdvance::Clicked(ControlHost& host, int id)
{
    switch (id) {
    case kIdTFilter: case kIdTLyingDown: case kIdTIgnoreAbsentPic: case kIdTAutoJust: case kIdTHoldTxt:
    case kIdTDjvuKeep:
        Changed();
        break;
    case kIdTOcrTiff: {
        Changed();
        bool on = host.GetCheck(kIdTOcrTiff);
        if (!on)
            host.SetCheck(kIdTAutoJust, false);
        host.Enable(kIdTAutoJust, on);
        break;
    }
    case kIdTZxzsb925: case kIdTZxzsb98: {
        bool to98 = id == kIdTZxzsb98;
        // Choosing the value that is already loaded is no edit; the two checks are then set again
        // so that exactly one of the pair is on.
        if (to98 != Loaded98()) {
            Changed();
        } else {
            host.SetCheck(kIdTZxzsb98, to98);
            host.SetCheck(kIdTZxzsb925, !to98);
        }
        break;
    }
    default:
        break;
    }
}

void CDlgAdvance::FocusLost(ControlHost& host, int id)
{
    // Refused text gives way to the loaded size, as a list entry if the record has one and
    // otherwise as text, and the focus returns to the field.
    if (id == kIdTFontSize) {
        if (FontSizeTextPasses(host.GetText(id)))
            return;
        Warn(host, kStrInvalidInput);
        if (m_loaded.FontSizeIndex != kFontSizeCustom && m_loaded.FontSizeIndex < host.ListCount(id)) {
            host.ListSelect(id, m_loaded.FontSizeIndex);
        } else {
            host.ListSelect(id, -1);
            host.SetText(id, FontSizeRestoreText(m_loaded.FontSizeValue));
        }
        host.SetFocus(id);
        return;
    }
    // Only the two ids below act on this number. Tab size accepts 0 to 16, so 17 is refused;
    // resolution accepts 1 and up, so 0 is refused.
    int value = TextToInt(host.GetText(id));
    if (id == kIdTTabSize && (value < 0 || value > kMaxTabSize)) {
        Warn(host, kStrInvalidInput);
        host.SetText(id, IntText(m_loaded.TABSIZE));
        host.SetFocus(id);
    } else if (id == kIdTPicResolution && value < 1) {
        Warn(host, kStrInvalidInput);
        host.SetText(id, IntText(m_loaded.DefaultPicResolution));
        host.SetFocus(id);
    }
}

void CDlgAdvance::ResolutionNotice(ControlHost& host)
{
    host.Enable(kIdTDjvuKeep, true);
    host.SetCheck(kIdTDjvuKeep, true);
}

void CDlgAdvance::GetData(ControlHost& host, TplAdvancedOptions* r)
{
    if (!r)
        return;
    r->IgnoreAbsentPic = host.GetCheck(kIdTIgnoreAbsentPic) ? 1 : 0;
    r->FILTER = host.GetCheck(kIdTFilter) ? 1 : 0;
    r->LYINGDOWN = host.GetCheck(kIdTLyingDown) ? 1 : 0;
    r->HOLDTXT = host.GetCheck(kIdTHoldTxt) ? 1 : 0;
    r->OCRTiff = host.GetCheck(kIdTOcrTiff) ? 1 : 0;
    r->DJVURECOMPRESS = host.GetCheck(kIdTDjvuKeep) ? 0 : 1;
    r->AutoJust = r->OCRTiff && host.GetCheck(kIdTAutoJust) ? 1 : 0;
    // Nine characters are at most 999999999, which fits a 32-bit int. The temporary string lives
    // until the end of the statement, so the view into it stays valid during the call.
    r->DefaultPicResolution = TextToInt(std::u16string_view(host.GetText(kIdTPicResolution)).substr(0, 9));
    CopyText(r->HEADER, host.GetText(kIdTHeader));
    r->TABSIZE = TextToInt(host.GetText(kIdTTabSize));
    // Taken from m_loaded and not from the two buttons, so the loaded value passes through
    // unchanged.
    r->ZXZSB = m_loaded.ZXZSB;
    r->FontCodeIndex = host.ListSelection(kIdTFontCode);
    r->FontSizeIndex = host.ListSelection(kIdTFontSize);
    // The text is read only for a custom size; with a list entry chosen, the index alone carries
    // the size and the value is 0.
    r->FontSizeValue = r->FontSizeIndex == kFontSizeCustom ? TextToFloat(host.GetText(kIdTFontSize)) : 0.0f;
    r->CSConversionIndex = host.ListSelection(kIdTConversion);
    r->DeleteBlankPage = host.ListSelection(kIdTBlankPage);
}

}  // namespace dravoui
