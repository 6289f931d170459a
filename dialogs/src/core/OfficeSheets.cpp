/*
 * Fills two Office pages from their records and writes the user's choices back. Both pages edit
 * their own copy of the block, and that copy changes only in Ok, so a cancelled sheet leaves
 * Block() as it was given. The parameter page needs Fill first, because selection and defaults
 * work through the name list built there.
 */
#include "OfficeSheets.h"

#include "Strings.h"
#include "TemplateLists.h"

namespace dravoui {

namespace {

constexpr std::size_t kCompared = 128;

// Case matters, and names that differ only after 128 units count as equal.
bool SameStart(const std::u16string& a, const std::u16string& b)
{
    return a.compare(0, kCompared, b, 0, kCompared) == 0;
}

}  // namespace

std::u16string BlockName(const OfficeParameterBlock& block)
{
    std::size_t n = 0;
    // The bound comes first, so a record without a terminator ends at 260 units instead of being
    // read past its end.
    while (n < 260 && block.templateName[n])
        ++n;
    return std::u16string(block.templateName, n);
}

void WordOptionPage::Fill(ControlHost& host)
{
    host.SetCheck(kIdKeepOutline, m_block.first != 0);
    host.SetCheck(kIdKeepHyperlink, m_block.second != 0);
    host.SetCheck(kIdKeepCrossRef, m_block.third != 0);
}

void WordOptionPage::Ok(ControlHost& host)
{
    m_block.first = host.GetCheck(kIdKeepOutline) ? 1 : 0;
    m_block.second = host.GetCheck(kIdKeepHyperlink) ? 1 : 0;
    m_block.third = host.GetCheck(kIdKeepCrossRef) ? 1 : 0;
}

// Touches the controls only; the block follows when Ok runs.
void WordOptionPage::Defaults(ControlHost& host)
{
    host.SetCheck(kIdKeepOutline, true);
    host.SetCheck(kIdKeepHyperlink, true);
    host.SetCheck(kIdKeepCrossRef, true);
    host.SetFocus(kIdOk);
}

void OfficeParameterPage::Fill(ControlHost& host)
{
    host.ListClear(kIdTemplateList);
    m_names.clear();
    ListQuirTemplateNames(m_names, false);
    std::u16string defaultName = Str(kStrDefaultQuir);
    std::u16string wanted = BlockName(m_block);
    int defaultIndex = -1;
    int wantedIndex = -1;
    for (std::size_t i = 0; i < m_names.size(); ++i) {
        host.ListAppend(kIdTemplateList, m_names[i]);
        if (SameStart(m_names[i], defaultName))
            defaultIndex = static_cast<int>(i);
        if (SameStart(m_names[i], wanted))
            wantedIndex = static_cast<int>(i);
    }
    // A missing default falls back to the first entry, and a missing wanted name to the default,
    // so a filled list gets a selection.
    if (defaultIndex < 0)
        defaultIndex = 0;
    if (wantedIndex < 0)
        wantedIndex = defaultIndex;
    m_defaultIndex = defaultIndex;
    if (m_names.empty()) {
        // Nothing to choose: the record's own name stays selected.
        m_selected = wanted;
        return;
    }
    host.ListSelect(kIdTemplateList, wantedIndex);
    m_selected = m_names[static_cast<std::size_t>(wantedIndex)];
}

void OfficeParameterPage::SelectionChanged(ControlHost& host)
{
    // Without a valid selection the previous name is kept.
    int index = host.ListSelection(kIdTemplateList);
    if (index >= 0 && static_cast<std::size_t>(index) < m_names.size())
        m_selected = m_names[static_cast<std::size_t>(index)];
}

void OfficeParameterPage::Ok(ControlHost&)
{
    // Cuts at 259 units so that the terminator still fits in the record.
    std::size_t n = m_selected.size() < 259 ? m_selected.size() : 259;
    m_selected.copy(m_block.templateName, n);
    m_block.templateName[n] = 0;
}

void OfficeParameterPage::Defaults(ControlHost& host)
{
    // The stored index is 0 even for an empty list, so it may be used only when there are names.
    if (!m_names.empty()) {
        host.ListSelect(kIdTemplateList, m_defaultIndex);
        m_selected = m_names[static_cast<std::size_t>(m_defaultIndex)];
    }
    host.SetFocus(kIdOk);
}

}  // namespace dravoui
