#pragma once
// The window a dialog's rules work on, by control id: the wx binding implements
// it over the controls built from the language library's dialog descriptions,
// the tests over a scripted table. Message boxes go through it too, so that
// the tests answer them.
#include <string>
#include <vector>

namespace dravoui {

enum class BoxKind { Warning, Question };
enum BoxAnswer : int { kAnswerOk = 1, kAnswerCancel = 2, kAnswerYes = 6, kAnswerNo = 7 };

class ControlHost
{
public:
    virtual ~ControlHost() = default;

    virtual bool GetCheck(int id) = 0;
    virtual void SetCheck(int id, bool checked) = 0;
    virtual void Enable(int id, bool enabled) = 0;
    virtual void Show(int id, bool shown) = 0;
    virtual std::u16string GetText(int id) = 0;
    virtual void SetText(int id, const std::u16string& text) = 0;
    virtual void SetFocus(int id) = 0;
    // Moves a control's top and bottom edges down by these amounts (pixels;
    // left and width unchanged), as a page lays out controls it does not hide.
    virtual void MoveEdges(int /*id*/, int /*topDelta*/, int /*bottomDelta*/) {}

    // List boxes and drop-down lists; -1 is "no selection".
    virtual void ListClear(int id) = 0;
    virtual void ListAppend(int id, const std::u16string& text) = 0;
    virtual void ListDelete(int id, int index) = 0;
    virtual int ListCount(int id) = 0;
    virtual int ListSelection(int id) = 0;
    virtual void ListSelect(int id, int index) = 0;
    virtual std::u16string ListText(int id, int index) = 0;
    // Lists of several selected items; a host of single-selection lists
    // answers its one selection.
    virtual std::vector<int> ListSelections(int id)
    {
        int s = ListSelection(id);
        return s < 0 ? std::vector<int>() : std::vector<int>{s};
    }

    // Report lists (list views of several columns): a row inserted at `index`
    // (appended at or past the end) with its first column, and the texts of the
    // other columns by row. A host without report lists keeps one column.
    virtual void ListInsert(int id, int index, const std::u16string& text)
    {
        if (index >= ListCount(id))
            ListAppend(id, text);
    }
    virtual std::u16string ListCell(int id, int row, int column)
    {
        return column == 0 && row >= 0 && row < ListCount(id) ? ListText(id, row) : std::u16string();
    }
    virtual void ListSetCell(int, int, int, const std::u16string&) {}

    // A Question box answers kAnswerYes or kAnswerNo, a Warning box kAnswerOk.
    virtual int MessageBox(const std::u16string& caption, const std::u16string& text, BoxKind kind) = 0;
};

// The fixed caption of the security and Office sheets' boxes.
inline constexpr char16_t kProductCaption[] = u"Vemra Dravo";

}  // namespace dravoui
