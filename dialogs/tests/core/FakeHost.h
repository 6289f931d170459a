/*
 * Holds in public members what a dialog sets and reads through ControlHost, so a test plays the
 * user by changing a control and then calling the dialog's handler; changing a field notifies
 * nobody. Controls come into being with default values when their id is first used, through the
 * map's operator[], so no set-up is needed. A list keeps its first column in items and its second
 * in column1, which may be shorter.
 */
#pragma once
// A scripted control host: controls are table entries, message boxes are
// recorded and answered from a queue.
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "ControlHost.h"

struct FakeControl {
    bool checked = false;
    bool enabled = true;
    bool shown = true;
    std::u16string text;
    std::vector<std::u16string> items;
    // -1 means no selection; ListSelect stores its index without a range check.
    int selection = -1;
    std::vector<int> selections;  // of a multiple-selection list (empty: `selection`)
    // Rows beyond its end read as empty cells.
    std::vector<std::u16string> column1;  // second column of a report list, by row
};

class FakeHost : public dravoui::ControlHost
{
public:
    std::map<int, FakeControl> controls;
    std::vector<std::u16string> boxes;  // texts of the boxes shown
    std::vector<std::u16string> captions;
    std::deque<int> answers;            // answers of question boxes
    int focus = 0;
    std::vector<std::vector<int>> moves;  // MoveEdges calls: id, top, bottom

    bool GetCheck(int id) override { return controls[id].checked; }
    void SetCheck(int id, bool c) override { controls[id].checked = c; }
    void Enable(int id, bool e) override { controls[id].enabled = e; }
    void Show(int id, bool s) override { controls[id].shown = s; }
    void MoveEdges(int id, int top, int bottom) override { moves.push_back({id, top, bottom}); }
    std::u16string GetText(int id) override { return controls[id].text; }
    void SetText(int id, const std::u16string& t) override { controls[id].text = t; }
    void SetFocus(int id) override { focus = id; }
    void ListClear(int id) override
    {
        controls[id].items.clear();
        controls[id].column1.clear();
        controls[id].selection = -1;
    }
    void ListAppend(int id, const std::u16string& t) override { controls[id].items.push_back(t); }
    // The index must be valid. The selection keeps its number, so it then names the following
    // item, and drops to -1 only past the end: with three items and selection 2, one deletion
    // leaves two and clears it.
    void ListDelete(int id, int i) override
    {
        auto& c = controls[id];
        c.items.erase(c.items.begin() + i);
        if (static_cast<std::size_t>(i) < c.column1.size())
            c.column1.erase(c.column1.begin() + i);
        if (c.selection >= static_cast<int>(c.items.size()))
            c.selection = -1;
    }
    int ListCount(int id) override { return static_cast<int>(controls[id].items.size()); }
    int ListSelection(int id) override { return controls[id].selection; }
    void ListSelect(int id, int i) override { controls[id].selection = i; }
    // A scripted selections list wins over the single selection.
    std::vector<int> ListSelections(int id) override
    {
        auto& c = controls[id];
        if (!c.selections.empty())
            return c.selections;
        return c.selection < 0 ? std::vector<int>() : std::vector<int>{c.selection};
    }
    std::u16string ListText(int id, int i) override { return controls[id].items.at(static_cast<std::size_t>(i)); }
    void ListInsert(int id, int i, const std::u16string& t) override
    {
        auto& c = controls[id];
        // Pads the second column first, since begin() + i would otherwise run past a shorter
        // column1. An index equal to the item count appends.
        c.column1.resize(c.items.size());
        c.items.insert(c.items.begin() + i, t);
        c.column1.insert(c.column1.begin() + i, std::u16string());
    }
    // Any column other than 0 reads column1. For column 0 a row out of range throws.
    std::u16string ListCell(int id, int row, int column) override
    {
        auto& c = controls[id];
        if (column == 0)
            return c.items.at(static_cast<std::size_t>(row));
        return static_cast<std::size_t>(row) < c.column1.size() ? c.column1[static_cast<std::size_t>(row)]
                                                                : std::u16string();
    }
    void ListSetCell(int id, int row, int column, const std::u16string& t) override
    {
        auto& c = controls[id];
        if (column == 0) {
            c.items.at(static_cast<std::size_t>(row)) = t;
            return;
        }
        c.column1.resize(c.items.size());
        c.column1.at(static_cast<std::size_t>(row)) = t;
    }
    // Only questions take an answer from the queue; with none left they get No. Other boxes return
    // OK and leave the queue alone.
    int MessageBox(const std::u16string& caption, const std::u16string& text, dravoui::BoxKind kind) override
    {
        captions.push_back(caption);
        boxes.push_back(text);
        if (kind == dravoui::BoxKind::Question) {
            int a = answers.empty() ? dravoui::kAnswerNo : answers.front();
            if (!answers.empty())
                answers.pop_front();
            return a;
        }
        return dravoui::kAnswerOk;
    }
};

// The texts of string ids read "S<id>" in these tests.
std::u16string S(int id);
void UseNumberedStrings();
