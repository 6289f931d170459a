#pragma once
// ControlHost over wx windows built from the dialog descriptions, and the wx
// runtime of the library (started when the host program has none).
#include <functional>
#include <wx/dialog.h>
#include <wx/panel.h>
#include <wx/string.h>

#include "ControlHost.h"

namespace dravoui {

wxString ToWx(const std::u16string& text);
std::u16string FromWx(const wxString& text);

// True when wx runs (the host's, or one started here on a display) and the
// language library's dialog descriptions are loaded.
bool EnsureWxRuntime();

class WxControlHost : public ControlHost
{
public:
    explicit WxControlHost(wxWindow* root) : m_root(root) {}
    wxWindow* Find(int id) const;

    bool GetCheck(int id) override;
    void SetCheck(int id, bool checked) override;
    void Enable(int id, bool enabled) override;
    void Show(int id, bool shown) override;
    void MoveEdges(int id, int topDelta, int bottomDelta) override;
    std::u16string GetText(int id) override;
    void SetText(int id, const std::u16string& text) override;
    void SetFocus(int id) override;
    void ListClear(int id) override;
    void ListAppend(int id, const std::u16string& text) override;
    void ListDelete(int id, int index) override;
    int ListCount(int id) override;
    int ListSelection(int id) override;
    std::vector<int> ListSelections(int id) override;
    void ListSelect(int id, int index) override;
    std::u16string ListText(int id, int index) override;
    void ListInsert(int id, int index, const std::u16string& text) override;
    std::u16string ListCell(int id, int row, int column) override;
    void ListSetCell(int id, int row, int column, const std::u16string& text) override;
    int MessageBox(const std::u16string& caption, const std::u16string& text, BoxKind kind) override;

private:
    wxWindow* m_root;
};

// A modal dialog of one or more pages loaded from the dialog descriptions,
// with OK and Cancel (and Defaults when asked) below them.
class PagedDialog : public wxDialog
{
public:
    PagedDialog(const wxString& caption, bool notebook);
    // The page panel of template `id`; null when the description is missing.
    wxPanel* AddPage(int templateId, int labelId = 0);
    // enterIsOk: Enter anywhere but on a button presses OK (a property sheet's
    // way), also on a drop-down list or a check box.
    void FinishButtons(bool defaults, bool enterIsOk = false);
    // Asked first when Enter is pressed: true when it handled the key itself.
    void OnEnter(std::function<bool(wxWindow* focus)> handler) { m_onEnter = std::move(handler); }
    wxWindow* Body() { return m_body; }

private:
    wxWindow* m_body = nullptr;
    bool m_notebook;
    std::function<bool(wxWindow*)> m_onEnter;
};

}  // namespace dravoui
