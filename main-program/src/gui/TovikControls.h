#pragma once
// The custom controls of the pages and the template dialogs: a validating
// text field, a list with in-place editing by double-click, an in-place
// drop-down and an in-place edit field. Their own handlers are here; what
// they reach belongs to the pages and dialogs that own them, behind the
// small interfaces below (the pages of later work implement them).
#include <functional>
#include <string>

#include <wx/combobox.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>

#include "ListCells.h"

// The edited template's stored values, for restoring a refused field.
class ITemplateFieldValues
{
public:
    virtual ~ITemplateFieldValues() = default;
    virtual int Resolution(int fieldId) = 0;      // 6114-6116
    virtual double PageSizeMm(int fieldId) = 0;   // 6130, 6131
    virtual double MarginMm(int fieldId) = 0;     // 6132-6135
};

// How a control shows its message (a box captioned "Vemra Dravo" by default).
using ControlMessage = std::function<void(wxWindow* parent, const wxString& text)>;
void SetControlMessageHandler(ControlMessage handler);
// The program's message boxes go the same way (style: wxOK | an icon).
void ShowProgramMessage(wxWindow* parent, const wxString& text, long style);

class CTovikTextCtrl : public wxTextCtrl
{
public:
    CTovikTextCtrl(wxWindow* parent, wxWindowID id, ITemplateFieldValues* values, const wxString& value = "",
                   const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize, long style = 0);
    void OnKillFocus(wxFocusEvent& event);

private:
    ITemplateFieldValues* m_values;
    wxDECLARE_EVENT_TABLE();
};

class CTovikListCtrl : public wxListCtrl
{
public:
    CTovikListCtrl(wxWindow* parent, wxWindowID id, IListCellEditor* editor, const wxPoint& pos = wxDefaultPosition,
                   const wxSize& size = wxDefaultSize, long style = wxLC_REPORT);
    void OnLeftDoubleClick(wxMouseEvent& event);

private:
    IListCellEditor* m_editor;
    wxDECLARE_EVENT_TABLE();
};

class CTovikPopUpComboBox : public wxComboBox
{
public:
    CTovikPopUpComboBox(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                        const wxSize& size = wxDefaultSize);
    void OnKillFocus(wxFocusEvent& event);

private:
    wxDECLARE_EVENT_TABLE();
};

class CTovikEditCtrl : public wxTextCtrl
{
public:
    CTovikEditCtrl(wxWindow* parent, wxWindowID id, IPageCellStore* store, const wxPoint& pos = wxDefaultPosition,
                   const wxSize& size = wxDefaultSize);
    void SetCell(long row, int column) { m_row = row; m_column = column; }
    void OnKillFocus(wxFocusEvent& event);

private:
    IPageCellStore* m_store;
    long m_row = -1;
    int m_column = -1;
    wxDECLARE_EVENT_TABLE();
};
