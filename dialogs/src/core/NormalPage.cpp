/*
 * Carries a template's normal options from a NormalOptions record to the page's controls and back.
 * SetData loads the members, UpdateControls shows them, and GetData reads the result from the
 * controls, not from the members. Between these, SelectionChanged and Clicked keep the PDF boxes
 * consistent with one another. m_nFileType decides how the version list is numbered, which boxes
 * are fixed or hidden and which layout applies, so it has to be set before UpdateControls runs.
 */
#include "NormalPage.h"

#include <vector>

namespace dravoui {

namespace {

constexpr int kPdfSubOptions[] = {kIdNPdfPara, kIdNPdfTypePage, kIdNPdfTable, kIdNPdfOutline, kIdNPdfVertical};

// A position the list does not have selects nothing, so a bad index in a record never reaches the
// control.
void SelectIfPresent(ControlHost& host, int id, int position)
{
    host.ListSelect(id, position >= 0 && position < host.ListCount(id) ? position : -1);
}

}  // namespace

void CDlgQUIRNormal::SetData(const NormalOptions& r)
{
    m_version = r.QUIRVersion;
    m_pdfSac = r.PDFSac;
    m_wordSac = r.WORDSac;
    // With PDF off the record's sub-options are ignored and held as 0, whatever it stores for
    // them.
    if (r.PDFSac != 0) {
        m_typePage = r.PDFTypePage;
        m_para = r.PDFPara;
        m_table = r.PDFTable;
        m_outline = r.PDFOutline;
        m_vertical = r.PDFVertical;
        // Table, outline and vertical depend on the paragraph option: a record with PDFTable 1 and
        // PDFPara 0 is loaded with both on. Clicked keeps the same rule.
        if (m_table || m_outline || m_vertical)
            m_para = 1;
    } else {
        m_typePage = m_para = m_table = m_outline = m_vertical = 0;
    }
    m_conversion = r.CSConversionIndex;
    m_blank = r.DeleteBlankPage;
    // The reading modes have no members of their own; UpdateControls takes them from this copy.
    m_record = r;
}

// Changes the controls only and leaves the members as they are. The PDF box itself is unchecked
// but not disabled, so the user can turn it on again.
void CDlgQUIRNormal::ClearPdfOptions(ControlHost& host)
{
    host.SetCheck(kIdNPdfSac, false);
    for (int id : kPdfSubOptions) {
        host.SetCheck(id, false);
        host.Enable(id, false);
    }
}

void CDlgQUIRNormal::FillVersionList(ControlHost& host, int version)
{
    if (AllowsReadModes()) {
        // File types 1 and 3 do without the first of three entries. Testing for exactly three
        // keeps a second call from deleting another one.
        if (host.ListCount(kIdNVersion) == 3)
            host.ListDelete(kIdNVersion, 0);
        int count = host.ListCount(kIdNVersion);
        // Here position p stands for version p + 1: version 2 selects position 1 and version 1
        // position 0. Version 0 also lands on position 0 and is then saved as 1, while a negative
        // version selects position 1.
        int position = version < 0 ? 1 : version == 0 ? 0 : version - 1;
        // A version beyond the offered ones shows (and saves) the highest.
        if (position >= count)
            position = count - 1;
        SelectIfPresent(host, kIdNVersion, position);
    } else {
        int count = host.ListCount(kIdNVersion);
        // For the other types position equals version, so the 1.0 entry must come first. The list
        // is rebuilt around it; two entries become three, and the next call leaves them alone.
        if (count <= 2) {
            std::vector<std::u16string> own;
            for (int i = 0; i < count; ++i)
                own.push_back(host.ListText(kIdNVersion, i));
            host.ListClear(kIdNVersion);
            host.ListAppend(kIdNVersion, kQuir10Entry);
            for (const auto& text : own)
                host.ListAppend(kIdNVersion, text);
        }
        // No clamping here: version 3 in a list of three entries leaves nothing selected.
        SelectIfPresent(host, kIdNVersion, version);
    }
}

// Takes the version as a parameter rather than from m_version, because SelectionChanged passes the
// one just picked, which is not stored in the member.
void CDlgQUIRNormal::ApplyLayout(ControlHost& host, int version)
{
    auto showReadModes = [&](bool shown) {
        for (int id : kNormalReadModeGroup)
            host.Show(id, shown);
    };
    if (m_nFileType == 2) {
        showReadModes(false);
        m_layout = NormalLayout::QuirA;
    } else {
        for (int id : {kIdNPdfFrame, kIdNPdfSac, kIdNPdfPara, kIdNPdfTable, kIdNPdfTypePage, kIdNWordSac})
            host.Show(id, true);
        showReadModes(true);
        m_layout = NormalLayout::Full;
        // The reading modes stay visible only for version 2 of file types 1 and 3; picking version
        // 1 hides them and lets the blank-page group take their place.
        if (!(version == 2 && AllowsReadModes())) {
            showReadModes(false);
            m_layout = NormalLayout::WithoutReadModes;
        }
    }
    for (int id : kNormalBlankGroup)
        host.Show(id, true);
    // Called even when the layout is the same as before, so the handler has to cope with repeats.
    if (m_layoutHandler)
        m_layoutHandler(m_layout);
}

// Begins by showing, enabling and unchecking the option boxes, so nothing is left over from a
// template shown earlier. The branches for the file types then only set what differs, which is why
// they must come after that loop.
void CDlgQUIRNormal::UpdateControls(ControlHost& host)
{
    constexpr int boxes[] = {kIdNPdfSac, kIdNPdfTypePage, kIdNWordSac, kIdNPdfTable, kIdNPdfPara, kIdNPdfOutline,
                             kIdNPdfVertical};
    host.Enable(kIdNVersion, true);
    for (int id : boxes) {
        host.Enable(id, true);
        host.SetCheck(id, false);
        host.Show(id, true);
    }
    host.Show(kIdNPdfFrame, true);
    SelectIfPresent(host, kIdNReadPhone, m_record.ReadModePhone);
    SelectIfPresent(host, kIdNReadPad, m_record.ReadModePad);
    SelectIfPresent(host, kIdNReadPc, m_record.ReadModePC);
    FillVersionList(host, m_version);
    if (m_nFileType == 1) {
        host.SetCheck(kIdNPdfSac, m_pdfSac != 0);
        host.SetCheck(kIdNPdfTypePage, m_typePage != 0);
        host.SetCheck(kIdNWordSac, m_wordSac != 0);
        host.SetCheck(kIdNPdfPara, m_para != 0);
    }
    if (m_nFileType == 1 || m_nFileType == 3) {
        host.SetCheck(kIdNPdfTable, m_table != 0);
        host.SetCheck(kIdNPdfOutline, m_outline != 0);
        host.SetCheck(kIdNPdfVertical, m_vertical != 0);
    }
    // Hidden for every file type, yet the list still gets its selection below, because GetData
    // reads CSConversionIndex back from it.
    host.Show(kIdNConversionLabel, false);
    host.Show(kIdNConversion, false);
    if (m_nFileType == 1) {
        if (m_pdfSac == 0) {
            ClearPdfOptions(host);
        } else if (!(m_typePage || m_para || m_table || m_outline || m_vertical)) {
            // PDF on with no sub-option at all is not a state the page shows; type page and
            // paragraph are turned on, in the members as well as in the boxes.
            m_para = m_typePage = 1;
            host.SetCheck(kIdNPdfTypePage, true);
            host.SetCheck(kIdNPdfPara, true);
        }
    } else if (m_nFileType == 2) {
        host.Show(kIdNPdfFrame, false);
        for (int id : boxes)
            host.Show(id, false);
    } else if (m_nFileType == 3) {
        // Type 3 fixes these four boxes as checked and leaves table, outline and vertical to the
        // user.
        for (int id : {kIdNPdfSac, kIdNPdfTypePage, kIdNWordSac, kIdNPdfPara}) {
            host.Enable(id, false);
            host.SetCheck(id, true);
        }
    }
    SelectIfPresent(host, kIdNConversion, m_conversion);
    SelectIfPresent(host, kIdNBlankPage, m_blank);
    ApplyLayout(host, m_version);
}

void CDlgQUIRNormal::SelectionChanged(ControlHost& host, int id)
{
    if (id == kIdNVersion) {
        int s = host.ListSelection(kIdNVersion);
        host.SetCheck(kIdNPdfSac, m_pdfSac != 0);
        host.Enable(kIdNPdfSac, true);
        if (m_pdfSac != 0) {
            struct Box { int id; int32_t value; };
            for (Box b : {Box{kIdNPdfTypePage, m_typePage}, Box{kIdNPdfTable, m_table}, Box{kIdNPdfPara, m_para},
                          Box{kIdNPdfOutline, m_outline}, Box{kIdNPdfVertical, m_vertical}}) {
                host.Enable(b.id, true);
                host.SetCheck(b.id, b.value != 0);
            }
        } else {
            ClearPdfOptions(host);
        }
        host.SetCheck(kIdNWordSac, m_wordSac != 0);
        host.Enable(kIdNWordSac, true);
        // Must follow the settings above, since it overrides them for the four boxes that type 3
        // fixes.
        if (m_nFileType == 3)
            for (int box : {kIdNPdfSac, kIdNPdfTypePage, kIdNWordSac, kIdNPdfPara}) {
                host.Enable(box, false);
                host.SetCheck(box, true);
            }
        // Turns the list position back into a version, as GetData does: for types 1 and 3 position
        // 1 means version 2.
        ApplyLayout(host, AllowsReadModes() ? s + 1 : s);
        Changed();
        return;
    }
    if (id == kIdNConversion || id == kIdNBlankPage || id == kIdNReadPhone || id == kIdNReadPad || id == kIdNReadPc)
        Changed();
}

void CDlgQUIRNormal::Clicked(ControlHost& host, int id)
{
    if (id == kIdNWordSac) {
        Changed();
        return;
    }
    if (id == kIdNPdfSac) {
        Changed();
        if (!host.GetCheck(kIdNPdfSac)) {
            ClearPdfOptions(host);
            return;
        }
        // Turning PDF on starts from type page and paragraph, the same pair UpdateControls falls
        // back to.
        host.SetCheck(kIdNPdfPara, true);
        host.SetCheck(kIdNPdfTypePage, true);
        host.SetCheck(kIdNPdfTable, false);
        m_para = m_typePage = 1;
        m_table = m_outline = m_vertical = 0;
        for (int box : kPdfSubOptions)
            host.Enable(box, true);
        return;
    }
    bool sub = false;
    for (int box : kPdfSubOptions)
        sub = sub || box == id;
    if (!sub)
        return;
    Changed();
    bool checked = host.GetCheck(id);
    // Checking a dependent box checks paragraph too, and unchecking paragraph clears the three
    // that depend on it.
    if ((id == kIdNPdfTable || id == kIdNPdfOutline || id == kIdNPdfVertical) && checked)
        host.SetCheck(kIdNPdfPara, true);
    if (id == kIdNPdfPara && !checked)
        for (int box : {kIdNPdfTable, kIdNPdfOutline, kIdNPdfVertical})
            host.SetCheck(box, false);
    if (checked)
        return;
    // Unchecking the last sub-option turns PDF off as well. With paragraph and table on and type
    // page off, unchecking paragraph also clears table, nothing is left, and the PDF box goes off.
    bool any = false;
    for (int box : kPdfSubOptions)
        any = any || host.GetCheck(box);
    if (!any && host.GetCheck(kIdNPdfSac))
        ClearPdfOptions(host);
}

int CDlgQUIRNormal::GetData(ControlHost& host, NormalOptions* r)
{
    if (!r)
        return 0;
    int s = host.ListSelection(kIdNVersion);
    // The inverse of FillVersionList, so both must change together.
    r->QUIRVersion = AllowsReadModes() ? s + 1 : s;
    r->PDFSac = host.GetCheck(kIdNPdfSac) ? 1 : 0;
    r->PDFTypePage = host.GetCheck(kIdNPdfTypePage) ? 1 : 0;
    r->WORDSac = host.GetCheck(kIdNWordSac) ? 1 : 0;
    r->PDFPara = host.GetCheck(kIdNPdfPara) ? 1 : 0;
    r->PDFTable = host.GetCheck(kIdNPdfTable) ? 1 : 0;
    r->PDFOutline = host.GetCheck(kIdNPdfOutline) ? 1 : 0;
    r->PDFVertical = host.GetCheck(kIdNPdfVertical) ? 1 : 0;
    // The page has no box for text and EPUB sources; both are written as on, whatever the record
    // held.
    r->TXTSac = 1;
    r->EPUBSac = 1;
    r->ReadModePhone = host.ListSelection(kIdNReadPhone);
    r->ReadModePad = host.ListSelection(kIdNReadPad);
    r->ReadModePC = host.ListSelection(kIdNReadPc);
    r->CSConversionIndex = host.ListSelection(kIdNConversion);
    r->DeleteBlankPage = host.ListSelection(kIdNBlankPage);
    return 1;
}

}  // namespace dravoui
