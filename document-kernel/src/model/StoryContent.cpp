// Piece styles (values with defaults, setters mirrored into a working copy,
// copies), the read and editing operations of pieces and the entries of
// reference lists.
#include <algorithm>
#include <new>

#include "model/ModelWriting.h"
#include "model/QuirStructure.h"
#include "zem/ZemResult.h"

namespace {

// Runs `change` on the working copy first, then on the style, then marks
// the style changed unless it is a copy.
template <typename Change>
int32_t MirrorChange(CQuirPieceStyle& style, Change change)
{
    // The change runs twice when there is a working copy, so it must leave its captured arguments
    // intact. The copy's own result is not used: the returned code and the report follow the
    // change made to the style itself.
    if (style.WorkingCopy)
        change(*style.WorkingCopy);
    const int32_t result = change(style);
    // CloneStyle sets IsWorkingCopy before it fills a copy through these same setters, so building
    // or editing a copy reports nothing.
    if (result == ZEM_OK && !style.IsWorkingCopy)
        NotifyNodeModified(style);
    return result;
}

// Makes the record when missing and then assigns over it. An existing record object stays in
// place, so pointers to it keep working; without memory the target stays null.
template <typename T>
int32_t CopyRecord(std::unique_ptr<T>& target, const T& value)
{
    if (!target)
        target.reset(new (std::nothrow) T());
    if (!target)
        return ZEM_E_NO_MEMORY;
    *target = value;
    return ZEM_OK;
}

// An empty string is handed out as null, the counterpart of FillFont, which stores a null text as
// an empty one.
const char16_t* TextOrNullOf(const CWideString& text) { return text.IsEmpty() ? nullptr : text.GetText(); }

// Replaces all five values of the entry. The record's Italic goes to Style and its Bold to Weight,
// and GetFont reads them back from there.
void FillFont(CQuirStyleFont& font, const QuirStyleFontRecord& record)
{
    font.Name = CWideString(record.Name ? record.Name : u"");
    font.Size = record.Size;
    font.Encoding = CWideString(record.Encoding ? record.Encoding : u"");
    font.Style = record.Italic;
    font.Weight = record.Bold;
}

}  // namespace

int32_t CQuirPieceStyle::GetText(QuirStyleTextRecord* record) const
{
    // A style without a text record fails here and leaves the caller's record untouched; no
    // default values are filled in.
    if (!Text || !record)
        return ZEM_E_FAIL;
    // The packed colour holds alpha in the top byte, then red, green and blue: 0xff204060 gives
    // 255, 32, 64 and 96.
    const uint32_t packed = Text->Color.GetPacked();
    *record = {static_cast<int32_t>(packed >> 24), static_cast<int32_t>((packed >> 16) & 0xff),
               static_cast<int32_t>((packed >> 8) & 0xff), static_cast<int32_t>(packed & 0xff),
               Text->Align, Text->Indent, Text->LineGap, Text->ParaSpacing};
    return ZEM_OK;
}

int32_t CQuirPieceStyle::GetFont(int32_t index, QuirStyleFontRecord* record) const
{
    // GetFontEntry gives null for an index outside the list, so a bad index and a null record end
    // in the same failure code.
    const CQuirStyleFont* font = GetFontEntry(index);
    if (!font || !record)
        return ZEM_E_FAIL;
    *record = {TextOrNullOf(font->Name), font->Size, TextOrNullOf(font->Encoding), font->Style, font->Weight};
    return ZEM_OK;
}

int32_t CQuirPieceStyle::GetMargin(double margins[4]) const
{
    if (!Margin || !margins)
        return ZEM_E_FAIL;
    // The order is left, right, top, bottom, and callers index the array by it.
    margins[0] = Margin->Left;
    margins[1] = Margin->Right;
    margins[2] = Margin->Top;
    margins[3] = Margin->Bottom;
    return ZEM_OK;
}

const CQuirStyleFont* CQuirPieceStyle::GetFontEntry(int32_t index) const
{
    // With three fonts, 0 to 2 give an entry, while -1 and 3 give null. The entry stays owned by
    // the style.
    return index >= 0 && static_cast<size_t>(index) < Font.size() ? Font[static_cast<size_t>(index)].get() : nullptr;
}

// A style without a text record counts as opaque black: alpha 255 and all three colour components
// 0.
uint32_t CQuirPieceStyle::GetColorARGB() const { return Text ? Text->Color.GetPacked() : 0xff000000u; }

int32_t CQuirPieceStyle::SetText(const QuirStyleTextRecord& record)
{
    return MirrorChange(*this, [&](CQuirPieceStyle& style) {
        // The text record is made on first use, separately for the working copy and the style, so
        // each owns its own.
        if (!style.Text)
            style.Text.reset(new (std::nothrow) CQuirStyleText());
        if (!style.Text)
            return ZEM_E_NO_MEMORY;
        style.Text->Color.SetARGB(record.Alpha, record.Red, record.Green, record.Blue);
        style.Text->Align = record.Align;
        style.Text->Indent = record.Indent;
        style.Text->LineGap = record.LineGap;
        style.Text->ParaSpacing = record.ParaSpacing;
        return ZEM_OK;
    });
}

int32_t CQuirPieceStyle::SetFont(int32_t index, const QuirStyleFontRecord& record)
{
    return MirrorChange(*this, [&](CQuirPieceStyle& style) {
        // The index is tested against the list of whichever style is being changed, since the
        // working copy keeps its own font entries. SetFont only overwrites; new entries come from
        // AddFontEntry.
        if (index < 0 || static_cast<size_t>(index) >= style.Font.size())
            return ZEM_E_FAIL;
        FillFont(*style.Font[static_cast<size_t>(index)], record);
        return ZEM_OK;
    });
}

int32_t CQuirPieceStyle::AddFont(const QuirStyleFontRecord& record)
{
    CQuirStyleFont font;
    FillFont(font, record);
    // AddFontEntry copies the entry, so a local one is enough here.
    return AddFontEntry(font);
}

int32_t CQuirPieceStyle::SetMargin(const double margins[4])
{
    if (!margins)
        return ZEM_E_INVALID_ARG;
    return SetMarginRecord(CQuirMargin{margins[0], margins[1], margins[2], margins[3]});
}

void CQuirPieceStyle::SetName(const char16_t* name)
{
    // The copy runs this same method on itself. GetWorkingCopy never gives a copy a working copy
    // of its own, so the call goes one level deep.
    if (WorkingCopy)
        WorkingCopy->SetName(name);
    if (!name || !*name) {
        Name.reset();
        return;
    }
    if (!Name)
        Name.reset(new (std::nothrow) CWideString());
    if (!Name)
        return;
    Name->AssignText(name);
    if (!IsWorkingCopy)
        NotifyNodeModified(*this);
}

void CQuirPieceStyle::SetType(int32_t type)
{
    // This change cannot fail, so the result is dropped.
    MirrorChange(*this, [&](CQuirPieceStyle& style) {
        style.Type = type;
        return ZEM_OK;
    });
}

int32_t CQuirPieceStyle::SetTextRecord(const CQuirStyleText& text)
{
    return MirrorChange(*this, [&](CQuirPieceStyle& style) { return CopyRecord(style.Text, text); });
}

int32_t CQuirPieceStyle::AddFontEntry(const CQuirStyleFont& font)
{
    return MirrorChange(*this, [&](CQuirPieceStyle& style) {
        // The entry is allocated inside the change because the working copy and the style each
        // need one of their own; moving a single entry in would leave nothing for the second run.
        auto entry = std::unique_ptr<CQuirStyleFont>(new (std::nothrow) CQuirStyleFont(font));
        if (!entry)
            return ZEM_E_NO_MEMORY;
        // Growing the vector can throw. The exception becomes a result code here, the list keeps
        // its former entries and the new one is freed.
        try {
            style.Font.push_back(std::move(entry));
        } catch (const std::bad_alloc&) {
            return ZEM_E_NO_MEMORY;
        }
        return ZEM_OK;
    });
}

int32_t CQuirPieceStyle::SetBackground(const CQuirStyleBackground& background)
{
    return MirrorChange(*this, [&](CQuirPieceStyle& style) { return CopyRecord(style.Background, background); });
}

int32_t CQuirPieceStyle::SetMarginRecord(const CQuirMargin& margin)
{
    return MirrorChange(*this, [&](CQuirPieceStyle& style) { return CopyRecord(style.Margin, margin); });
}

void CQuirPieceStyle::InitDefaults()
{
    // The font comes first: without memory for it the other records are left unset. It is
    // appended, so calling this on a style that already has fonts adds one more.
    if (AddFontEntry(CQuirStyleFont{}) != ZEM_OK)
        return;
    SetTextRecord(CQuirStyleText{});
    SetBackground(CQuirStyleBackground{});
    SetMarginRecord(CQuirMargin{});
}

CQuirPieceStyle* CQuirPieceStyle::GetWorkingCopy()
{
    // A copy has no working copy of its own, so callers must expect null here as well as when
    // cloning runs out of memory.
    if (IsWorkingCopy)
        return nullptr;
    // Made on the first request and kept by the style; later requests give the same object, which
    // the style's setters keep in step from then on. After a failed clone the next request tries
    // again.
    if (!WorkingCopy)
        WorkingCopy = CloneStyle(*this);
    return WorkingCopy.get();
}

std::unique_ptr<CQuirPieceStyle> CQuirPieceStyle::CloneStyle(const CQuirPieceStyle& style)
{
    auto copy = std::unique_ptr<CQuirPieceStyle>(new (std::nothrow) CQuirPieceStyle());
    if (!copy)
        return nullptr;
    // Must come before the setters below, which would otherwise report the unfinished copy as a
    // changed node.
    copy->IsWorkingCopy = true;
    copy->ID = style.ID;
    copy->Tag = style.Tag;
    if (style.Name) {
        copy->Name.reset(new (std::nothrow) CWideString(*style.Name));
        if (!copy->Name)
            return nullptr;
    }
    copy->Type = style.Type;
    copy->Base = style.Base;
    if (style.Text && copy->SetTextRecord(*style.Text) != ZEM_OK)
        return nullptr;
    // Fonts are added in list order, so an index names the same font in the copy as in the style.
    // SetFont relies on this when it mirrors a change.
    for (const auto& font : style.Font)
        if (copy->AddFontEntry(*font) != ZEM_OK)
            return nullptr;
    if (style.Background && copy->SetBackground(*style.Background) != ZEM_OK)
        return nullptr;
    if (style.Margin && copy->SetMarginRecord(*style.Margin) != ZEM_OK)
        return nullptr;
    return copy;
}

// Pieces.
int32_t CQuirPiece::GetAdvAttr(QuirPieceAdvAttr* record) const
{
    // Each optional record is given as a presence flag and a value, which tells a stored 0 from a
    // missing record. CombineLines with a LineCount of 2 gives 1 and 2; without the record both
    // are 0.
    if (!AdvAttr || !record)
        return ZEM_E_FAIL;
    *record = {AdvAttr->Wrapping,
               AdvAttr->Ascent,
               static_cast<uint8_t>(AdvAttr->CombineLines ? 1 : 0),
               AdvAttr->CombineLines ? AdvAttr->CombineLines->LineCount : 0,
               static_cast<uint8_t>(AdvAttr->HorizontalInVertical ? 1 : 0),
               AdvAttr->HorizontalInVertical ? AdvAttr->HorizontalInVertical->FitLine : uint8_t(0)};
    return ZEM_OK;
}

int32_t CQuirPiece::GetReferenceBlock(int32_t index) const
{
    // 0 stands for no block, both without a list and for an index outside it.
    if (!ReferenceBlockList || index < 0 || static_cast<size_t>(index) >= ReferenceBlockList->size())
        return 0;
    return (*ReferenceBlockList)[static_cast<size_t>(index)];
}

int32_t CQuirPiece::AppendReferenceBlocks(const int32_t* ids, int32_t count)
{
    if (!ids || count <= 0)
        return ZEM_E_INVALID_ARG;
    if (!ReferenceBlockList)
        ReferenceBlockList = new (std::nothrow) std::vector<int32_t>();
    if (!ReferenceBlockList)
        return ZEM_E_NO_MEMORY;
    // Done only once the vector exists, so failing to make it leaves the reference list in place.
    // Dropping a list reports a change of its own, besides the one below.
    RemoveReferenceObjList();
    try {
        // IDs go at the end in the given order and duplicates stay: 7 and 9 after 3 give 3, 7, 9.
        // The array must not point into this same vector, which the insertion may reallocate.
        ReferenceBlockList->insert(ReferenceBlockList->end(), ids, ids + count);
    } catch (const std::bad_alloc&) {
        return ZEM_E_NO_MEMORY;
    }
    NotifyNodeModified(*this);
    return ZEM_OK;
}

void CQuirPiece::ClearReferenceBlockList()
{
    if (!ReferenceBlockList)
        return;
    delete ReferenceBlockList;
    // A null pointer is what marks the list as absent for the other methods, so it must be reset
    // along with the delete.
    ReferenceBlockList = nullptr;
    NotifyNodeModified(*this);
}

CQuirReferenceObjList* CQuirPiece::GetOrCreateReferenceObjList()
{
    if (!ReferenceObjList) {
        // The list is made before the blocks are dropped, so running out of memory leaves the
        // piece as it was.
        ReferenceObjList.reset(new (std::nothrow) CQuirReferenceObjList());
        if (!ReferenceObjList)
            return nullptr;
        // Edits through the list's own interface report to the piece.
        ReferenceObjList->Attach(this);
        ClearReferenceBlockList();
        // Clearing the blocks reports only when there were some; this call reports the new list in
        // either case.
        NotifyNodeModified(*this);
    }
    return ReferenceObjList.get();
}

void CQuirPiece::RemoveReferenceObjList()
{
    if (!ReferenceObjList)
        return;
    // The piece owns the list, so a pointer obtained earlier from GetOrCreateReferenceObjList is
    // invalid after this.
    ReferenceObjList.reset();
    NotifyNodeModified(*this);
}

namespace {

// Makes AdvAttr when missing; marks the piece only when the value changes.
void SetAdvValue(CQuirPiece& piece, int32_t CQuirAdvAttr::*member, int32_t value)
{
    if (!piece.AdvAttr)
        piece.AdvAttr.reset(new (std::nothrow) CQuirAdvAttr());
    // Setting Ascent to 3 twice in a row reports at most once, as the second call finds the value
    // already stored.
    if (!piece.AdvAttr || piece.AdvAttr.get()->*member == value)
        return;
    piece.AdvAttr.get()->*member = value;
    NotifyNodeModified(piece);
}

}  // namespace

namespace {

// The optional record of `member`, made when `wanted` and missing (null
// without memory), dropped when not wanted.
template <typename T>
T* OptionalRecord(std::unique_ptr<T>& member, bool wanted)
{
    // Null can mean not wanted or no memory; the caller tells them apart by its own flag. A record
    // that already exists is kept for the caller to overwrite.
    if (!wanted)
        member.reset();
    else if (!member)
        member.reset(new (std::nothrow) T());
    return member.get();
}

}  // namespace

int32_t CQuirPiece::SetAdvAttr(const QuirPieceAdvAttr& record)
{
    if (!AdvAttr)
        AdvAttr.reset(new (std::nothrow) CQuirAdvAttr());
    if (!AdvAttr)
        return ZEM_E_NO_MEMORY;
    AdvAttr->Wrapping = record.Wrapping;
    AdvAttr->Ascent = record.Ascent;
    int32_t result = ZEM_OK;
    // A flag of 1 with a LineCount of 2 stores 2; a flag of 0 drops the record whatever LineCount
    // holds. Null with the flag set means no memory.
    if (CQuirCombineLines* lines = OptionalRecord(AdvAttr->CombineLines, record.hasLineCount != 0))
        lines->LineCount = record.LineCount;
    else if (record.hasLineCount)
        result = ZEM_E_NO_MEMORY;
    // Tried even when the line record failed. Nothing sets the result back to ZEM_OK, so an
    // earlier failure is still returned.
    if (CQuirHorizontalInVertical* fit = OptionalRecord(AdvAttr->HorizontalInVertical, record.hasFitLine != 0))
        fit->FitLine = record.FitLine;
    else if (record.hasFitLine)
        result = ZEM_E_NO_MEMORY;
    // Wrapping and Ascent are already stored at this point, so the change is reported even when an
    // optional record could not be made.
    NotifyNodeModified(*this);
    return result;
}

void CQuirPiece::SetWrapping(int32_t wrapping) { SetAdvValue(*this, &CQuirAdvAttr::Wrapping, wrapping); }
void CQuirPiece::SetAscent(int32_t ascent) { SetAdvValue(*this, &CQuirAdvAttr::Ascent, ascent); }

std::unique_ptr<CQuirPiece> CQuirPiece::ClonePiece() const
{
    // The members are copied directly rather than through the setters, so cloning reports no
    // change. When memory runs out the caller gets null, never a partial piece.
    try {
        auto copy = std::make_unique<CQuirPiece>();
        if (Name)
            copy->Name = std::make_unique<CWideString>(*Name);
        copy->Type = Type;
        copy->StyleID = StyleID;
        copy->Visible = Visible;
        copy->Align = Align;
        copy->Alternative = Alternative;
        if (AlternativeText)
            copy->AlternativeText = std::make_unique<CWideString>(*AlternativeText);
        if (AdvAttr) {
            copy->AdvAttr = std::make_unique<CQuirAdvAttr>();
            copy->AdvAttr->Wrapping = AdvAttr->Wrapping;
            copy->AdvAttr->Ascent = AdvAttr->Ascent;
            if (AdvAttr->CombineLines)
                copy->AdvAttr->CombineLines = std::make_unique<CQuirCombineLines>(*AdvAttr->CombineLines);
            if (AdvAttr->HorizontalInVertical)
                copy->AdvAttr->HorizontalInVertical =
                    std::make_unique<CQuirHorizontalInVertical>(*AdvAttr->HorizontalInVertical);
        }
        // An empty block list is not carried over: the copy then has none, and GetReferenceBlock
        // gives 0 for both.
        if (ReferenceBlockList && !ReferenceBlockList->empty())
            copy->ReferenceBlockList = new std::vector<int32_t>(*ReferenceBlockList);
        if (ReferenceObjList) {
            // Clone answers null without memory instead of throwing, so it needs its own test;
            // otherwise the copy would silently lack the list.
            copy->ReferenceObjList = ReferenceObjList->Clone();
            if (!copy->ReferenceObjList)
                return nullptr;
        }
        return copy;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// Reference lists.
int32_t CQuirReferenceObjList::GetEntry(int32_t index, QuirReferenceEntry* entry) const
{
    if (!entry || index < 0 || static_cast<size_t>(index) >= ReferenceObj.size())
        return ZEM_E_INVALID_ARG;
    // The entry is overwritten without freeing what it held, so one that is used again must go
    // through FreeEntry first.
    const CQuirReferenceObj& source = *ReferenceObj[static_cast<size_t>(index)];
    *entry = {source.StyleID, nullptr, 0};
    // A reference without IDs succeeds with a null array and a count of 0.
    if (source.RefIDList.empty())
        return ZEM_OK;
    // The caller gets its own array, independent of later edits to the list, and gives it back
    // through FreeEntry. If the allocation fails, the entry holds null and 0, which FreeEntry
    // accepts.
    entry->IDs = new (std::nothrow) int32_t[source.RefIDList.size()];
    if (!entry->IDs)
        return ZEM_E_NO_MEMORY;
    std::copy(source.RefIDList.begin(), source.RefIDList.end(), entry->IDs);
    entry->Count = static_cast<int32_t>(source.RefIDList.size());
    return ZEM_OK;
}

void CQuirReferenceObjList::FreeEntry(QuirReferenceEntry* entry) const
{
    if (!entry)
        return;
    // The array must come from GetEntry, as delete[] has to match its new[]. Deleting null does
    // nothing, and the reset below makes a second call harmless; StyleID is kept.
    delete[] entry->IDs;
    entry->IDs = nullptr;
    entry->Count = 0;
}

std::unique_ptr<CQuirReferenceObjList> CQuirReferenceObjList::Clone() const
{
    try {
        auto copy = std::make_unique<CQuirReferenceObjList>();
        // Each reference is copied into an object of its own and in order, so indexes match and
        // edits to one list leave the other alone.
        for (const auto& entry : ReferenceObj)
            copy->ReferenceObj.push_back(std::make_unique<CQuirReferenceObj>(*entry));
        return copy;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
