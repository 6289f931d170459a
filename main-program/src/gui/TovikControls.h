#pragma once
// The custom controls of the pages and the template dialogs: a validating
// text field, a list with in-place editing by double-click, an in-place
// drop-down and an in-place edit field. Their own handlers are here; what
// they reach belongs to the pages and dialogs that own them, behind the
// small interfaces below (the pages of later work implement them).
#include <functional>
#include <string>
#include <vector>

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

// The report-view list of the pages. A left double-click goes, by the list's
// id and the column under the mouse, to the page's IListCellEditor (the one
// set, else the first parent window that is one). SortAscending is the
// order the pages' row comparison reads; true after construction.
class CTovikListCtrl : public wxListCtrl
{
public:
    CTovikListCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                   const wxSize& size = wxDefaultSize, long style = wxLC_REPORT);
    ~CTovikListCtrl() override;
    bool SortAscending = true;
    bool IsSortAscending() const { return SortAscending; }
    void SetCellEditor(IListCellEditor* editor) { m_editor = editor; }
    // The widths of all columns, left to right.
    std::vector<int> ColumnWidths() const;
    void OnLeftDoubleClick(wxMouseEvent& event);

private:
    IListCellEditor* m_editor = nullptr;
    wxDECLARE_EVENT_TABLE();
};

// The read-only drop-down a page places over a list cell; losing the focus
// hides it (the cell keeps its text unless the page took a selection).
class CTovikPopUpComboBox : public wxComboBox
{
public:
    CTovikPopUpComboBox(wxWindow* list, wxWindowID id, const wxString& value = "",
                        const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize, int n = 0,
                        const wxString choices[] = nullptr, long style = wxCB_READONLY);
    ~CTovikPopUpComboBox() override;
    void OnKillFocus(wxFocusEvent& event);

private:
    wxDECLARE_EVENT_TABLE();
};

// The one-line field a page places over a list cell; losing the focus hands
// its row, column and text to the page's IPageCellStore (the one set, else
// the list's parent or a window above it) for ids 6052 and 6054, then hides it.
class CTovikEditCtrl : public wxTextCtrl
{
public:
    CTovikEditCtrl(wxWindow* list, wxWindowID id, const wxString& value = "", const wxPoint& pos = wxDefaultPosition,
                   const wxSize& size = wxDefaultSize, long row = -1, int column = -1, long style = 0);
    ~CTovikEditCtrl() override;
    long Row() const { return m_row; }
    int Column() const { return m_column; }
    void SetCellStore(IPageCellStore* store) { m_store = store; }
    void OnKillFocus(wxFocusEvent& event);

private:
    IPageCellStore* m_store = nullptr;
    long m_row;
    int m_column;
    wxDECLARE_EVENT_TABLE();
};

// How a page opens an editor over the cell (row, column) of a list: the
// previous editor of that kind (held in `slot`) is destroyed and a new one
// made over the cell as a child of the list, with the cell's text; the
// drop-down lists the entries with the cell's text selected (else the first),
// the field has its text selected; the new control takes the focus.
CTovikPopUpComboBox* OpenCellChooser(CTovikListCtrl* list, wxWindowID id, long row, int column,
                                     const std::vector<std::u16string>& entries, CTovikPopUpComboBox*& slot);
CTovikEditCtrl* OpenCellEditor(CTovikListCtrl* list, wxWindowID id, long row, int column, CTovikEditCtrl*& slot);
