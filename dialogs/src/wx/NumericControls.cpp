/*
 * Ties a text control and a spin button to the rules object m_rules. Text read from the control
 * becomes a number through the rules, and a number or a count of steps comes back as new text.
 * When the rules give no text, the control keeps what it shows and the call returns 0. A spin
 * click reaches the edit through Clicked as one step up or down. Null controls are accepted, and
 * until AttachEdit is called the spin reads as 0.
 */
#include "NumericControls.h"

#include "WxHost.h"

namespace dravoui {

CNumericEdit::CNumericEdit(wxTextCtrl* edit) : m_edit(edit)
{
    if (!m_edit)
        return;
    // The handlers keep this, so the object must stay at its address for as long as the control
    // sends events.
    m_edit->Bind(wxEVT_CHAR, [this](wxKeyEvent& e) {
        if (NumericEdit::Discards(static_cast<char16_t>(e.GetUnicodeKey())))
            return;
        // The control inserts the character only after this handler has skipped the event, hence
        // the deferred call for the new text.
        e.Skip();
        // The decimals follow what the text now holds.
        m_edit->CallAfter([this] { m_rules.GetFormatString(GetValue()); });
    });
}

float CNumericEdit::GetValue() const { return m_edit ? m_rules.GetValue(FromWx(m_edit->GetValue())) : 0; }

int CNumericEdit::CheckText() const { return m_edit ? m_rules.CheckText(FromWx(m_edit->GetValue())) : 2; }

int CNumericEdit::SetValue(float x)
{
    auto text = m_rules.Format(x);
    if (!text || !m_edit)
        return 0;
    m_edit->ChangeValue(ToWx(*text));
    return 1;
}

int CNumericEdit::ChangeBy(int steps)
{
    if (!m_edit)
        return 0;
    auto text = m_rules.ChangeBy(FromWx(m_edit->GetValue()), steps);
    if (!text)
        return 0;
    m_edit->ChangeValue(ToWx(*text));
    return 1;
}

CNumSpinCtrl::CNumSpinCtrl(wxSpinButton* spin) : m_spin(spin)
{
    if (!m_spin)
        return;
    m_spin->SetRange(0, kSpinTop);
    m_spin->SetValue(kSpinMiddle);
    m_spin->Bind(wxEVT_SPIN_UP, [this](wxSpinEvent& e) { Clicked(e, 1); });
    m_spin->Bind(wxEVT_SPIN_DOWN, [this](wxSpinEvent& e) { Clicked(e, -1); });
}

void CNumSpinCtrl::Clicked(wxSpinEvent& event, int delta)
{
    // The button does not count by itself: the edit steps, the position is
    // put back to the middle near either end.
    event.Veto();
    m_spin->SetValue(SpinPositionAfter(m_spin->GetValue(), delta));
    if (m_edit)
        m_edit->ChangeBy(delta);
}

void CNumSpinCtrl::AttachEdit(CNumericEdit* edit, const std::u16string& unit)
{
    m_edit = edit;
    if (!m_edit)
        return;
    m_edit->SetUnit(unit);
    // AttachSpins sets the range only afterwards, so this 0 is judged by the range the rules start
    // with.
    m_edit->SetValue(0);
}

void CNumSpinCtrl::SetRange(float minimum, float maximum)
{
    // The limits go to the edit alone; the button stays on 0 to kSpinTop whatever they are.
    if (m_spin)
        m_spin->SetRange(0, kSpinTop);
    if (m_edit)
        m_edit->SetRange(minimum, maximum);
}

void CNumSpinCtrl::GetRange(float* minimum, float* maximum) const
{
    if (m_edit) {
        m_edit->GetRange(minimum, maximum);
        return;
    }
    if (minimum)
        *minimum = 0;
    if (maximum)
        *maximum = 0;
}

void CNumSpinCtrl::SetDelta(float step)
{
    if (m_edit)
        m_edit->SetDelta(step);
}

float CNumSpinCtrl::GetDelta() const { return m_edit ? m_edit->GetDelta() : 0; }

float CNumSpinCtrl::GetValue() const { return m_edit ? m_edit->GetValue() : 0; }

void CNumSpinCtrl::SetValue(float x)
{
    if (m_spin)
        m_spin->SetValue(kSpinMiddle);
    if (m_edit)
        m_edit->SetValue(x);
}

}  // namespace dravoui
