/*
 * Copies, merges and releases style records one property group at a time, and builds the record of
 * initial values. A merge enters at MergeStyle or MergeInheritedGroups, passes through MergeGroup,
 * which settles who owns the target's group, and ends in a MergeFields overload that moves the set
 * fields. A record may borrow groups from the record in its shared member: MergeGroup copies such
 * a group before writing to it, and ReleaseGroup does not delete it. Both recognise a borrowed
 * group by comparing pointers, so a shared record must keep its groups in place while others
 * borrow them.
 */
#include "style/StyleRecord.h"

#include "kernel/ModuleState.h"

#include <new>

namespace {

// Unset is 0 for plain words and a zero unit or kind for lengths and colours, so a length of value
// 0 with a non-zero unit still counts as set.
bool IsSet(int32_t value) { return value != 0; }
bool IsSet(const EKLength& value) { return value.unit != 0; }
bool IsSet(const EKColor& value) { return value.kind != 0; }
bool IsSet(const CWideString& value) { return !value.IsEmpty(); }
template <typename T>
bool IsSet(const std::vector<T>& value) { return !value.empty(); }

// An unset source field never clears the target. With target 2 and source 1, Override gives 1 and
// Fill keeps 2; with source 0 both keep 2. Vectors are replaced whole, so an overriding family
// list is not appended to the old one.
template <typename T>
void Take(T& target, const T& source, EKMergeMode mode)
{
    if (IsSet(source) && (mode == EKMergeMode::Override || !IsSet(target)))
        target = source;
}

// Fields whose unset value is -1 (text align, vertical align word).
void TakeWord(int32_t& target, int32_t source, EKMergeMode mode)
{
    // Zero is a real value here: a vertical align of 0 says that the offset is a length, and Take
    // would drop it as unset.
    if (source != -1 && (mode == EKMergeMode::Override || target == -1))
        target = source;
}

void TakeSide(EKBorderSide& t, const EKBorderSide& s, EKMergeMode mode)
{
    Take(t.widthWord, s.widthWord, mode);
    Take(t.width, s.width, mode);
    Take(t.style, s.style, mode);
    Take(t.color, s.color, mode);
}

void TakeEdges(EKBoxEdges& t, const EKBoxEdges& s, EKMergeMode mode)
{
    Take(t.left, s.left, mode);
    Take(t.top, s.top, mode);
    Take(t.right, s.right, mode);
    Take(t.bottom, s.bottom, mode);
}

void MergeFields(EKFontGroup& t, const EKFontGroup& s, EKMergeMode mode)
{
    Take(t.families, s.families, mode);
    Take(t.style, s.style, mode);
    Take(t.weight, s.weight, mode);
    Take(t.size, s.size, mode);
    Take(t.variant, s.variant, mode);
    Take(t.color, s.color, mode);
    Take(t.lineHeight, s.lineHeight, mode);
    Take(t.faces, s.faces, mode);
}

void MergeFields(EKTextGroup& t, const EKTextGroup& s, EKMergeMode mode)
{
    TakeWord(t.align, s.align, mode);
    Take(t.decoration, s.decoration, mode);
    Take(t.transform, s.transform, mode);
    Take(t.indent, s.indent, mode);
    Take(t.wordSpacing, s.wordSpacing, mode);
    Take(t.letterSpacing, s.letterSpacing, mode);
    Take(t.whiteSpace, s.whiteSpace, mode);
    Take(t.direction, s.direction, mode);
    Take(t.bidi, s.bidi, mode);
}

void MergeFields(EKListGroup& t, const EKListGroup& s, EKMergeMode mode)
{
    Take(t.type, s.type, mode);
    Take(t.position, s.position, mode);
    Take(t.image, s.image, mode);
    if (s.imageEntry && (mode == EKMergeMode::Override || !t.imageEntry))
        t.imageEntry = s.imageEntry;
}

void MergeFields(EKTableGroup& t, const EKTableGroup& s, EKMergeMode mode)
{
    Take(t.collapse, s.collapse, mode);
    Take(t.spacingX, s.spacingX, mode);
    Take(t.spacingY, s.spacingY, mode);
    Take(t.captionSide, s.captionSide, mode);
    Take(t.emptyCells, s.emptyCells, mode);
    Take(t.layout, s.layout, mode);
}

void MergeFields(EKBoxEdges& t, const EKBoxEdges& s, EKMergeMode mode)
{
    TakeEdges(t, s, mode);
}

void MergeFields(EKBoxGroup& t, const EKBoxGroup& s, EKMergeMode mode)
{
    Take(t.display, s.display, mode);
    Take(t.floating, s.floating, mode);
    TakeWord(t.verticalAlign, s.verticalAlign, mode);
    Take(t.verticalOffset, s.verticalOffset, mode);
    Take(t.width, s.width, mode);
    Take(t.minWidth, s.minWidth, mode);
    Take(t.maxWidth, s.maxWidth, mode);
    Take(t.height, s.height, mode);
    Take(t.minHeight, s.minHeight, mode);
    Take(t.maxHeight, s.maxHeight, mode);
}

void MergeFields(EKBackgroundGroup& t, const EKBackgroundGroup& s, EKMergeMode mode)
{
    Take(t.color, s.color, mode);
    Take(t.image, s.image, mode);
    if (s.imageEntry && (mode == EKMergeMode::Override || !t.imageEntry))
        t.imageEntry = s.imageEntry;
    Take(t.repeat, s.repeat, mode);
    Take(t.attachment, s.attachment, mode);
    Take(t.positionX, s.positionX, mode);
    Take(t.positionY, s.positionY, mode);
}

void MergeFields(EKBorderGroup& t, const EKBorderGroup& s, EKMergeMode mode)
{
    TakeSide(t.left, s.left, mode);
    TakeSide(t.top, s.top, mode);
    TakeSide(t.right, s.right, mode);
    TakeSide(t.bottom, s.bottom, mode);
}

void MergeFields(EKOutlineGroup& t, const EKOutlineGroup& s, EKMergeMode mode)
{
    TakeSide(t.side, s.side, mode);
    Take(t.offset, s.offset, mode);
}

void MergeFields(EKPageBreakGroup& t, const EKPageBreakGroup& s, EKMergeMode mode)
{
    Take(t.before, s.before, mode);
    Take(t.inside, s.inside, mode);
    Take(t.after, s.after, mode);
}

void MergeFields(EKRubyGroup& t, const EKRubyGroup& s, EKMergeMode mode)
{
    Take(t.position, s.position, mode);
    Take(t.align, s.align, mode);
}

// Gives null both for a null source and when memory runs out, so callers cannot tell an absent
// group from a failed copy. Pointers inside a group, such as font faces and image entries, are
// copied as pointers.
template <typename G>
G* CopyGroup(const G* source)
{
    if (!source)
        return nullptr;
    try {
        return new G(*source);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// One group of the merge: a missing target group becomes the shared record's
// group when there is one, else a copy of the source's.
template <typename G>
void MergeGroup(EKStyleRecord* target, G* EKStyleRecord::*member, const EKStyleRecord* source, EKMergeMode mode)
{
    const G* from = source->*member;
    if (!from)
        return;
    G*& into = target->*member;
    if (into == from)
        return;
    if (!into) {
        into = target->shared ? target->shared->*member : CopyGroup(from);
        return;
    }
    if (target->shared && into == target->shared->*member) {
        // Never write into the shared record's group: own a copy first.
        G* own = CopyGroup(into);
        // Without a copy the target keeps the shared group and goes without this group's merge,
        // which leaves the shared record unchanged.
        if (!own)
            return;
        into = own;
    }
    MergeFields(*into, *from, mode);
}

// Font size of an inheritance step: relative sizes combine with the ancestor's.
void ResolveFontSize(EKLength& size, const EKLength& ancestor)
{
    if (ancestor.unit == 0)
        return;
    if (size.unit == 0) {
        size = ancestor;
        return;
    }
    if (ancestor.unit == 1)
        return;
    // Units 3 and 5 hold a factor of the ancestor's size, unit 6 a percentage of it; the result
    // takes the ancestor's unit. With an ancestor of 20 in unit 4, a size of 1.5 in unit 3 becomes
    // 30 in unit 4, and so does 150 in unit 6. Sizes in other units stand.
    if (size.unit == 3 || size.unit == 5) {
        size.value *= ancestor.value;
        size.unit = ancestor.unit;
    } else if (size.unit == 6) {
        size.value *= ancestor.value / 100;
        size.unit = ancestor.unit;
    }
}

// A group that belongs to the shared record is forgotten, not deleted. The pointer is cleared
// either way, so a second release finds nothing to delete. The test reads record->shared, which
// must therefore still exist.
template <typename G>
void ReleaseGroup(EKStyleRecord* record, G* EKStyleRecord::*member)
{
    G*& group = record->*member;
    if (group && !(record->shared && record->shared->*member == group))
        delete group;
    group = nullptr;
}

}  // namespace

// The copy's shared member stays null, so it owns its groups, even those the source only borrowed.
// Flags and key are not carried over. A null source gives an empty record to merge into. A group
// whose copy fails is left null and the record is still returned.
EKStyleRecord* CloneStyle(const EKStyleRecord* source, int32_t id)
{
    auto* copy = new (std::nothrow) EKStyleRecord;
    if (!copy)
        return nullptr;
    copy->id = id;
    if (!source)
        return copy;
    copy->font = CopyGroup(source->font);
    copy->text = CopyGroup(source->text);
    copy->list = CopyGroup(source->list);
    copy->table = CopyGroup(source->table);
    copy->reserved = CopyGroup(source->reserved);
    copy->box = CopyGroup(source->box);
    copy->padding = CopyGroup(source->padding);
    copy->margin = CopyGroup(source->margin);
    copy->background = CopyGroup(source->background);
    copy->border = CopyGroup(source->border);
    copy->outline = CopyGroup(source->outline);
    copy->pageBreak = CopyGroup(source->pageBreak);
    copy->ruby = CopyGroup(source->ruby);
    return copy;
}

bool MergeInheritedGroups(EKStyleRecord* target, const EKStyleRecord* source, EKMergeMode mode,
                          bool resolveFontSize)
{
    if (!source || !target)
        return false;
    // Resolving writes the size straight into the target's font group, so it is off when that
    // group belongs to the shared record. It also needs a font on both sides; a target without one
    // gets its group from MergeGroup.
    const bool resolve = resolveFontSize && source->font && target->font &&
                         !(target->shared && target->font == target->shared->font);
    EKLength size;
    // The size is worked out before the merge, which could replace the target's relative size with
    // the ancestor's, and is written back afterwards. The font group stays the same object in
    // between, because the target already owns one.
    if (resolve) {
        size = target->font->size;
        ResolveFontSize(size, source->font->size);
    }
    MergeGroup(target, &EKStyleRecord::font, source, mode);
    if (resolve)
        target->font->size = size;
    MergeGroup(target, &EKStyleRecord::text, source, mode);
    MergeGroup(target, &EKStyleRecord::list, source, mode);
    MergeGroup(target, &EKStyleRecord::table, source, mode);
    return true;
}

bool MergeStyle(EKStyleRecord* target, const EKStyleRecord* source, EKMergeMode mode)
{
    if (!source || !target)
        return false;
    // A relative font size stays relative here: the source is merged as another block of the same
    // element, not as an ancestor.
    MergeInheritedGroups(target, source, mode, false);
    MergeGroup(target, &EKStyleRecord::background, source, mode);
    MergeGroup(target, &EKStyleRecord::outline, source, mode);
    MergeGroup(target, &EKStyleRecord::box, source, mode);
    MergeGroup(target, &EKStyleRecord::border, source, mode);
    MergeGroup(target, &EKStyleRecord::reserved, source, mode);
    MergeGroup(target, &EKStyleRecord::padding, source, mode);
    MergeGroup(target, &EKStyleRecord::margin, source, mode);
    MergeGroup(target, &EKStyleRecord::pageBreak, source, mode);
    MergeGroup(target, &EKStyleRecord::ruby, source, mode);
    return true;
}

// The record itself stays, with its group pointers null and its key empty, so DeleteStyle or a
// second call can follow. shrink_to_fit asks for the key's memory back, which clear alone may
// keep.
void DestroyStyle(EKStyleRecord* record)
{
    if (!record)
        return;
    ReleaseGroup(record, &EKStyleRecord::font);
    ReleaseGroup(record, &EKStyleRecord::text);
    ReleaseGroup(record, &EKStyleRecord::list);
    ReleaseGroup(record, &EKStyleRecord::table);
    ReleaseGroup(record, &EKStyleRecord::reserved);
    ReleaseGroup(record, &EKStyleRecord::box);
    ReleaseGroup(record, &EKStyleRecord::padding);
    ReleaseGroup(record, &EKStyleRecord::margin);
    ReleaseGroup(record, &EKStyleRecord::background);
    ReleaseGroup(record, &EKStyleRecord::border);
    ReleaseGroup(record, &EKStyleRecord::outline);
    ReleaseGroup(record, &EKStyleRecord::pageBreak);
    ReleaseGroup(record, &EKStyleRecord::ruby);
    record->key.clear();
    record->key.shrink_to_fit();
}

void DeleteStyle(EKStyleRecord* record)
{
    DestroyStyle(record);
    delete record;
}

// Each group is attached to the record as soon as it exists, so that when a later allocation
// throws, DeleteStyle in the handler frees what was built so far. Fields not mentioned, such as
// the font families, the font colour and the text alignment, keep their unset value, and a merge
// from this record leaves them alone in the target.
EKStyleRecord* BuildInitialStyle()
{
    auto* record = new (std::nothrow) EKStyleRecord;
    if (!record)
        return nullptr;
    try {
        auto* font = new EKFontGroup;
        record->font = font;
        font->style = 1;
        font->weight = 400;
        font->size = {3, 1.0};
        font->variant = 1;
        font->lineHeight = {1, 0};
        auto* text = new EKTextGroup;
        record->text = text;
        // 16 is the bit for no decoration; unlike 0 it counts as set, so it can override an
        // underline in a merge.
        text->decoration = 16;
        text->transform = 1;
        text->indent = {1, 0};
        text->wordSpacing = {1, 0};
        text->letterSpacing = {1, 0};
        text->whiteSpace = 1;
        text->direction = 1;
        auto* list = new EKListGroup;
        record->list = list;
        list->type = 2;
        list->position = 2;
        auto* table = new EKTableGroup;
        record->table = table;
        table->collapse = 1;
        table->captionSide = 1;
        table->emptyCells = 2;
        table->layout = 1;
        auto* box = new EKBoxGroup;
        record->box = box;
        box->display = 1;
        box->floating = 1;
        for (EKLength* length : {&box->width, &box->minWidth, &box->maxWidth, &box->height, &box->minHeight,
                                 &box->maxHeight})
            *length = {1, 0};
        const EKBoxEdges zero{{4, 0}, {4, 0}, {4, 0}, {4, 0}};
        // Three separate copies, because ReleaseGroup deletes reserved, padding and margin one by
        // one.
        record->reserved = new EKReservedGroup(zero);
        record->padding = new EKBoxEdges(zero);
        record->margin = new EKBoxEdges(zero);
        auto* background = new EKBackgroundGroup;
        record->background = background;
        background->color.kind = 3;
        background->repeat = 1;
        background->attachment = 1;
        background->positionX = {6, 0};
        background->positionY = {6, 0};
        auto* border = new EKBorderGroup;
        record->border = border;
        for (EKBorderSide* side : {&border->left, &border->top, &border->right, &border->bottom})
            side->widthWord = 3;
        auto* outline = new EKOutlineGroup;
        record->outline = outline;
        outline->side.widthWord = 3;
        outline->side.style = 1;
        outline->side.color.kind = 4;
        record->pageBreak = new EKPageBreakGroup{1, 1, 1};
        record->ruby = new EKRubyGroup{1, 1};
    } catch (const std::bad_alloc&) {
        DeleteStyle(record);
        return nullptr;
    }
    return record;
}

EKStyleRecord* EmptyStyle()
{
    return EKModule().emptyStyle;
}

EKStyleRecord* InitialStyle()
{
    return EKModule().initialStyle;
}
