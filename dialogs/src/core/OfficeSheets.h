/*
 * Declares two pages that carry a record through a sheet: built from a block, filled into the
 * controls, changed by the user, written back by Ok and read through Block().
 */
#pragma once
// The rules of the Word option page and the Office parameter page.
#include <string>
#include <vector>

#include "ControlHost.h"
#include "dravoui/DravoUITypes.h"

namespace dravoui {

// Control ids need to be unique only within one dialog; 11028 is also the paragraph box of the
// normal page.
enum OfficeIds : int {
    kIdOk = 1,
    kIdCancel = 2,
    kIdHelp = 9,
    kIdDefaults = 9999,
    kIdKeepOutline = 11028,
    kIdKeepHyperlink = 11029,
    kIdKeepCrossRef = 11030,
    kIdTemplateList = 11147,
    kTemplateWordOption = 11035,
    kTemplateOfficeParameter = 11038,
    kStrDefaults = 51,
    kStrOk = 86,
    kStrCancel = 87,
    kStrDefaultQuir = 57,
};

class WordOptionPage
{
public:
    explicit WordOptionPage(const WordOptionBlock& block) : m_block(block) {}
    void Fill(ControlHost& host);
    void Ok(ControlHost& host);
    void Defaults(ControlHost& host);
    const WordOptionBlock& Block() const { return m_block; }

private:
    WordOptionBlock m_block;
};

class OfficeParameterPage
{
public:
    explicit OfficeParameterPage(const OfficeParameterBlock& block) : m_block(block) {}
    void Fill(ControlHost& host);
    void SelectionChanged(ControlHost& host);
    void Ok(ControlHost& host);
    void Defaults(ControlHost& host);
    const OfficeParameterBlock& Block() const { return m_block; }
    const std::u16string& SelectedName() const { return m_selected; }
    int DefaultIndex() const { return m_defaultIndex; }

private:
    OfficeParameterBlock m_block;
    // Kept in the order of the list control, so a list position is also an index here.
    std::vector<std::u16string> m_names;
    // What Ok writes to the record. It is empty until Fill runs, so calling Ok first would store
    // an empty name.
    std::u16string m_selected;
    int m_defaultIndex = 0;
};

// The name of a fixed-size record, up to its terminator.
std::u16string BlockName(const OfficeParameterBlock& block);

}  // namespace dravoui
