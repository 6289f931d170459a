// The document members the editing interface changes in the model: reading
// modes, page sections and extension parts. Each change is written with the
// root part at the next save; an extension's data item is stored at once
// into the package (committed by that save).
#include <algorithm>
#include <cstddef>
#include <mutex>
#include <new>
#include <shared_mutex>
#include <utility>
#include <vector>

#include "model/QuirDocModel.h"
#include "parts/DocumentEdit.h"
#include "parts/DocumentInPlaceEdit.h"
#include "parts/DocumentObject.h"
#include "parts/PageDirectory.h"

namespace {

// Copies the record into a model section; null texts become empty strings.
CQuirPageSection SectionFromRecord(const QuirPageSection& record)
{
    CQuirPageSection section;
    section.Title = CWideString(record.title ? record.title : u"");
    section.PageSeqBegin = record.pageSeqBegin;
    section.PageSeqEnd = record.pageSeqEnd;
    section.PageNumBegin = record.pageNumBegin;
    section.NumberStyle = record.numberStyle;
    section.Prefix = CWideString(record.prefix ? record.prefix : u"");
    section.Suffix = CWideString(record.suffix ? record.suffix : u"");
    return section;
}

// The reading-mode list, made on first use; null without common data or memory.
CQuirPreferredReadingMode* ReadingModesOf(CQuirDocument& document, bool create)
{
    // With `create` false, null can also mean that the document simply has no reading modes yet.
    CQuirCommonData* common = document.GetCommonDataForEdit();
    if (!common)
        return nullptr;
    if (!common->PreferredReadingMode && create)
        common->PreferredReadingMode.reset(new (std::nothrow) CQuirPreferredReadingMode);
    return common->PreferredReadingMode.get();
}

// The page sections of the Pages member (made when `create` is set); null
// without a Pages member.
std::vector<CQuirPageSection>* SectionsOf(CQuirDocument& document, bool create)
{
    // The result points into the model, so it is valid only until PageSections is replaced or
    // reset. The methods below call this while holding the document's lock.
    CQuirPageDirectory* directory = document.GetPageDirectory();
    CQuirPages* pages = directory ? directory->GetModel() : nullptr;
    if (!pages)
        return nullptr;
    if (!pages->PageSections && create)
        pages->PageSections.reset(new (std::nothrow) CQuirPageSections);
    return pages->PageSections ? &pages->PageSections->PageSection : nullptr;
}

}  // namespace

// Called after a change has been made, not before, so refused calls leave both flags as they were.
void CQuirDocumentEdit::NoteRootChanged() { m_modified = m_rootModified = true; }

// Makes the reading-mode list when there is none. Result 8 covers missing common data as well as a
// failed allocation.
int32_t CQuirDocumentEdit::SetDefaultReadingType(int32_t type)
{
    CQuirPreferredReadingMode* modes = ReadingModesOf(*m_document, true);
    if (!modes)
        return 8;
    modes->DefaultType = type;
    NoteRootChanged();
    return 0;
}

int32_t CQuirDocumentEdit::AddReadingMode(const QuirReadingMode* mode)
{
    if (!mode)
        return 5;
    CQuirPreferredReadingMode* modes = ReadingModesOf(*m_document, true);
    if (!modes)
        return 8;
    modes->ReadingMode.push_back({mode->screenSize, mode->type});
    NoteRootChanged();
    return 0;
}

int32_t CQuirDocumentEdit::SetReadingMode(int32_t index, const QuirReadingMode* mode)
{
    // Passes false so that a refused call does not leave an empty list in the model. An index
    // equal to the size is refused too: this replaces a mode and does not append one.
    CQuirPreferredReadingMode* modes = ReadingModesOf(*m_document, false);
    if (!mode || !modes || index < 0 || static_cast<size_t>(index) >= modes->ReadingMode.size())
        return 5;
    modes->ReadingMode[static_cast<size_t>(index)] = {mode->screenSize, mode->type};
    NoteRootChanged();
    return 0;
}

int32_t CQuirDocumentEdit::RemoveReadingMode(int32_t index)
{
    CQuirPreferredReadingMode* modes = ReadingModesOf(*m_document, false);
    if (!modes || index < 0 || static_cast<size_t>(index) >= modes->ReadingMode.size())
        return 5;
    // Removing the last mode leaves the list object in place, with its default type.
    modes->ReadingMode.erase(modes->ReadingMode.begin() + index);
    NoteRootChanged();
    return 0;
}

int32_t CQuirDocumentEdit::SetPageSection(int32_t index, const QuirPageSection* section)
{
    if (!section)
        return 5;
    std::unique_lock<std::shared_mutex> lock(m_document->GetLock());
    std::vector<CQuirPageSection>* sections = SectionsOf(*m_document, false);
    // A bad index gives 1 here, as does a document without sections, while RemovePageSection
    // answers 5 for it; 5 is kept here for a null record.
    if (!sections || index < 0 || static_cast<size_t>(index) >= sections->size())
        return 1;
    (*sections)[static_cast<size_t>(index)] = SectionFromRecord(*section);
    NoteRootChanged();
    return 0;
}

// Makes the section list when the document has none, and limits the index instead of refusing it.
int32_t CQuirDocumentEdit::InsertPageSection(int32_t index, const QuirPageSection* section)
{
    if (!section)
        return 5;
    std::unique_lock<std::shared_mutex> lock(m_document->GetLock());
    // Creation is tried only when a Pages model exists, so a null result there can only mean lack
    // of memory and gives 8. Without the model the test below returns 1.
    if (!SectionsOf(*m_document, false) && m_document->GetPageDirectory() && m_document->GetPageDirectory()->GetModel())
        if (!SectionsOf(*m_document, true))
            return 8;
    std::vector<CQuirPageSection>* sections = SectionsOf(*m_document, false);
    if (!sections)
        return 1;
    // A negative index inserts at the front and one past the end appends: with three sections, -1
    // becomes 0 and 9 becomes 3.
    const size_t at = index < 0 ? 0 : std::min(static_cast<size_t>(index), sections->size());
    sections->insert(sections->begin() + static_cast<std::ptrdiff_t>(at), SectionFromRecord(*section));
    NoteRootChanged();
    return 0;
}

int32_t CQuirDocumentEdit::AppendPageSection(const QuirPageSection* section)
{
    // No lock is taken here, because InsertPageSection takes it and the mutex is not recursive.
    // Should the count be out of date by then, the index is still limited to the list's end.
    return InsertPageSection(m_document->GetPageSectionCount(), section);
}

int32_t CQuirDocumentEdit::RemovePageSection(int32_t index)
{
    std::unique_lock<std::shared_mutex> lock(m_document->GetLock());
    CQuirPageDirectory* directory = m_document->GetPageDirectory();
    // Tells a missing Pages model (1) from a bad index or an absent section list (5).
    if (!directory || !directory->GetModel())
        return 1;
    std::vector<CQuirPageSection>* sections = SectionsOf(*m_document, false);
    if (!sections || index < 0 || static_cast<size_t>(index) >= sections->size())
        return 5;
    sections->erase(sections->begin() + index);
    NoteRootChanged();
    return 0;
}

int32_t CQuirDocumentEdit::ClearPageSections()
{
    std::unique_lock<std::shared_mutex> lock(m_document->GetLock());
    CQuirPageDirectory* directory = m_document->GetPageDirectory();
    CQuirPages* pages = directory ? directory->GetModel() : nullptr;
    if (!pages)
        return 1;
    // Drops the whole list object, not just its entries, so SetPageSection returns 1 until an
    // insertion makes a new one. Clearing a document that has no sections also succeeds and counts
    // as a change.
    pages->PageSections.reset();
    NoteRootChanged();
    return 0;
}

// `to` is the section's index after the move. With A B C D, moving 0 to 2 first leaves B C D and
// then gives B C A D; moving 3 to 1 gives A D B C.
int32_t CQuirDocumentEdit::MovePageSection(int32_t from, int32_t to)
{
    std::unique_lock<std::shared_mutex> lock(m_document->GetLock());
    std::vector<CQuirPageSection>* sections = SectionsOf(*m_document, false);
    if (!sections)
        return 1;
    const int32_t count = static_cast<int32_t>(sections->size());
    // Moving a section onto itself is refused with 5, so the document is not marked changed for
    // nothing.
    if (from < 0 || to < 0 || from >= count || to >= count || from == to)
        return 5;
    CQuirPageSection moved = std::move((*sections)[static_cast<size_t>(from)]);
    sections->erase(sections->begin() + from);
    // `to` is at most count - 1, which is the list's size after the erase, so the insertion point
    // is at worst the end.
    sections->insert(sections->begin() + to, std::move(moved));
    NoteRootChanged();
    return 0;
}

// Uses the same check and storing steps as the in-place editor, but only notes the root as changed
// where that one patches it at once.
int32_t CQuirDocumentEdit::SetExtensionPart(const QuirExtPart* part)
{
    if (int32_t refused = CheckExtensionEdit(*m_document, part))
        return refused;
    std::unique_lock<std::shared_mutex> lock(m_document->GetLock());
    CQuirExtPart* entry = nullptr;
    int32_t position = -1;
    bool added = false, changed = false;
    const int32_t result = StoreExtPart(*m_document, *part, &entry, &position, &added, &changed);
    // Noted even when the texts are the same, because the data item has been replaced and needs
    // the next save to commit it.
    if (result == 0)
        NoteRootChanged();
    return result;
}

// Takes the entry out of the list; the root part follows at the next save. A missing list and an
// index out of range both give 3003.
int32_t CQuirDocumentEdit::RemoveExtensionPartAt(int32_t index)
{
    CQuirExtension* list = m_document->GetExtensionForEdit(false);
    if (!list || index < 0 || static_cast<size_t>(index) >= list->ExtPart.size())
        return 3003;
    list->ExtPart.erase(list->ExtPart.begin() + index);
    NoteRootChanged();
    return 0;
}

int32_t CQuirDocumentEdit::RemoveExtensionPart(const char16_t* partId)
{
    if (!partId || !*partId)
        return 5;
    // An unknown PartID arrives as -1 and is refused by the range check there, so it gives 3003,
    // while an empty one gives 5.
    return RemoveExtensionPartAt(FindExtPosition(m_document->GetExtensionForEdit(false), partId));
}
