#pragma once
// The numeric edit and its spin button over controls of a dialog description:
// CNumericEdit keeps the rules of NumericEdit for its text control (a typed
// space is dropped), CNumSpinCtrl forwards every click to its edit as steps
// and keeps its own position away from its ends.
#include <string>
#include <wx/spinbutt.h>
#include <wx/textctrl.h>

#include "NumericEdit.h"

namespace dravoui {

class CNumericEdit
{
public:
    explicit CNumericEdit(wxTextCtrl* edit);
    void SetRange(float minimum, float maximum) { m_rules.SetRange(minimum, maximum); }
    void GetRange(float* minimum, float* maximum) const { m_rules.GetRange(minimum, maximum); }
    void SetDelta(float step) { m_rules.SetDelta(step); }
    float GetDelta() const { return m_rules.GetDelta(); }
    void SetUnit(const std::u16string& unit) { m_rules.SetUnit(unit); }
    float GetValue() const;
    // 1 shown, 0 outside the range (the text stays).
    int SetValue(float x);
    int ChangeBy(int steps);
    int CheckText() const;
    wxTextCtrl* Window() const { return m_edit; }

private:
    wxTextCtrl* m_edit;
    NumericEdit m_rules;
};

class CNumSpinCtrl
{
public:
    explicit CNumSpinCtrl(wxSpinButton* spin);
    // The edit (which the caller keeps alive) with its unit; shows 0.
    void AttachEdit(CNumericEdit* edit, const std::u16string& unit);
    CNumericEdit* GetEdit() const { return m_edit; }
    void SetRange(float minimum, float maximum);
    void GetRange(float* minimum, float* maximum) const;
    void SetDelta(float step);
    float GetDelta() const;
    float GetValue() const;
    void SetValue(float x);

private:
    void Clicked(wxSpinEvent& event, int delta);
    wxSpinButton* m_spin;
    CNumericEdit* m_edit = nullptr;
};

}  // namespace dravoui
