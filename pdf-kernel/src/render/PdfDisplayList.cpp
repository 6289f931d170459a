/*
 * Holds a page's graphic entries in groups, with a reference on each object, and derives from them
 * a flat list for drawing, an image walk and hit tests. The groups are filled first; Flatten then
 * picks entries and expands forms and sub-groups in place. The flat list takes no references, so
 * the groups must stay filled while it is used. Image collecting and hit testing read the groups
 * directly and need no Flatten. The image walk keeps its position in the list and its groups, so a
 * list carries one walk at a time.
 */
#include "PdfDisplayList.h"

#include <algorithm>
#include <cmath>

namespace {

// Forms nest at most this deep in every walk (a form that holds itself stops there).
constexpr int32_t kMaxFormDepth = 64;

// Maps all four corners and takes their bounds, since a rotation changes which corner is the
// smallest. With m {0, 1, -1, 0, 0, 0} the box {0, 0, 2, 1} becomes {-1, 0, 0, 2}.
void MapBox(const double m[6], const double in[4], double out[4])
{
    double xs[4] = {in[0], in[2], in[2], in[0]}, ys[4] = {in[1], in[1], in[3], in[3]};
    for (int i = 0; i < 4; ++i) {
        double x = m[0] * xs[i] + m[2] * ys[i] + m[4];
        double y = m[1] * xs[i] + m[3] * ys[i] + m[5];
        if (i == 0) {
            out[0] = out[2] = x;
            out[1] = out[3] = y;
        }
        out[0] = std::min(out[0], x), out[2] = std::max(out[2], x);
        out[1] = std::min(out[1], y), out[3] = std::max(out[3], y);
    }
}

// Holds one side of the list's lock for a scope.
template <void (CPdfSemRWLock::*Take)(), void (CPdfSemRWLock::*Give)()>
class LockSide {
public:
    explicit LockSide(CPdfSemRWLock& lock) : lock_(lock) { (lock_.*Take)(); }
    ~LockSide() { (lock_.*Give)(); }
    LockSide(const LockSide&) = delete;
    LockSide& operator=(const LockSide&) = delete;

private:
    CPdfSemRWLock& lock_;
};
using ReadGuard = LockSide<&CPdfSemRWLock::ReadLock, &CPdfSemRWLock::ReadUnlock>;
using WriteGuard = LockSide<&CPdfSemRWLock::WriteLock, &CPdfSemRWLock::WriteUnlock>;

// Returns a copy, so the walks over it do not depend on the group staying unchanged; a null group
// gives an empty one.
std::vector<PdfGroupEntry> GroupEntries(const CPdfObjectGroup* group)
{
    std::vector<PdfGroupEntry> out;
    for (int32_t i = 0; group && i < group->GetCount(); ++i)
        out.push_back(group->GetAt(i));
    return out;
}

// The entries a form entry expands to: its group, else its content for the entry's state.
std::vector<PdfGroupEntry> FormContent(const PdfGroupEntry& e)
{
    std::vector<PdfGroupEntry> out;
    if (CPdfObjectGroup* group = e.object->GetGroup())
        out = GroupEntries(group);
    else if (const std::vector<PdfGroupEntry>* entries = e.object->GetContentEntries(e.state))
        out = *entries;
    return out;
}

// The state is required because FillImageRecord reads its matrix and rectangle unchecked.
bool IsImageEntry(const PdfGroupEntry& e)
{
    return e.object && e.state && e.object->GetKind() == PDF_GRAPHIC_IMAGE;
}

// The count runs on through nested forms and doubles as the record index, so images come out in
// drawing order. The records need room for the full count, which a first pass with null records
// gives.
void CollectFrom(const std::vector<PdfGroupEntry>& entries, PdfImageRecord* records, int32_t* count,
                 int32_t depth)
{
    if (depth > kMaxFormDepth)
        return;
    for (const PdfGroupEntry& e : entries) {
        if (!e.object || !e.state)
            continue;
        int32_t kind = e.object->GetKind();
        if (kind == PDF_GRAPHIC_IMAGE) {
            ++*count;
            if (records)
                FillImageRecord(e, records[*count - 1]);
        } else if (kind == PDF_GRAPHIC_FORM) {
            CollectFrom(FormContent(e), records, count, depth + 1);
        }
    }
}

// Returns the first match in entry order. A form's content is searched before the form itself, so
// asking for forms yields the innermost one hit.
CPdfGraphicObject* HitIn(const std::vector<PdfGroupEntry>& entries, int32_t kind, const double point[2],
                         int32_t depth)
{
    if (depth > kMaxFormDepth)
        return nullptr;
    for (const PdfGroupEntry& e : entries) {
        if (!e.object)
            continue;
        int32_t objectKind = e.object->GetKind();
        if (objectKind == PDF_GRAPHIC_FORM)
            if (CPdfGraphicObject* hit = HitIn(FormContent(e), kind, point, depth + 1))
                return hit;
        if (objectKind != kind || !e.state || !e.object->HitTest(point, e.state->ctm))
            continue;
        // Ends the search of this entry list only; an enclosing list or the next group still goes
        // on.
        if (objectKind == PDF_GRAPHIC_IMAGE && !e.object->IsSelectable())
            return nullptr;
        return e.object;
    }
    return nullptr;
}

}  // namespace

CPdfObjectGroup::~CPdfObjectGroup()
{
    Clear();
}

void CPdfObjectGroup::SetName(const char* name)
{
    if (name && *name)
        name_ = name;
}

PdfGroupEntry CPdfObjectGroup::GetAt(int32_t index) const
{
    if (index < 0 || index >= GetCount())
        return PdfGroupEntry{};
    return entries_[size_t(index)];
}

bool CPdfObjectGroup::AddObject(const PdfGroupEntry* entry)
{
    if (!entry || !entry->object)
        return false;
    entry->object->AddRef();
    entries_.push_back(PdfGroupEntry{entry->object, entry->state, 2});
    return true;
}

// A null object is accepted and keeps its place in the order; Clear and the walks skip it. The
// state is stored without taking ownership.
void CPdfObjectGroup::AddObjectWithState(CPdfGraphicObject* object, CSLState* state)
{
    if (object)
        object->AddRef();
    entries_.push_back(PdfGroupEntry{object, state, 1});
}

void CPdfObjectGroup::AddObjects(const std::vector<std::pair<CPdfGraphicObject*, CSLState*>>& objects)
{
    for (const auto& [object, state] : objects)
        AddObjectWithState(object, state);
}

void CPdfObjectGroup::Clear()
{
    std::vector<PdfGroupEntry> entries;
    // Emptied before the releases, so a Release that leads back to this group finds no entries and
    // nothing is released twice.
    entries.swap(entries_);
    for (PdfGroupEntry& e : entries)
        if (e.object)
            e.object->Release();
    cursor = 0;
}

// The new group belongs to whoever owns the vector; for a display list, ClearAll deletes it.
CPdfObjectGroup* CPdfObjectGroup::AddNamedGroup(std::vector<CPdfObjectGroup*>& groups, int32_t kind,
                                                const char* name, void* ownerTag)
{
    auto* group = new CPdfObjectGroup;
    group->kind = kind;
    group->ownerTag = ownerTag;
    group->SetName(name);
    groups.push_back(group);
    return group;
}

CPdfObjectGroup* CPdfDisplayList::FindGroup(int32_t kind, void* ownerTag) const
{
    for (CPdfObjectGroup* g : groups_)
        if (g->kind == kind && g->ownerTag == ownerTag)
            return g;
    return nullptr;
}

CPdfObjectGroup* CPdfDisplayList::FindGroupByName(int32_t kind, const char* name) const
{
    if (!name)
        return nullptr;
    // An unnamed group answers null, which must not reach string_view.
    for (CPdfObjectGroup* g : groups_)
        if (g->kind == kind && g->GetName() && std::string_view(g->GetName()) == name)
            return g;
    return nullptr;
}

void CPdfDisplayList::SetVisibleArea(const double rect[4], const double matrix[6])
{
    std::copy(rect, rect + 4, view_);
    std::copy(matrix, matrix + 6, viewMatrix_);
}

// Decides whether Flatten keeps an entry when it does not take all. Only images and forms that are
// not exempt are tested against the view; other entries stay.
bool CPdfDisplayList::KeepsEntry(const PdfGroupEntry& e)
{
    if (!e.object)
        return true;
    int32_t kind = e.object->GetKind();
    if (kind != PDF_GRAPHIC_IMAGE && (kind != PDF_GRAPHIC_FORM || e.object->IsExempt()))
        return true;
    double box[4] = {0, 0, 0, 0}, placed[4], onView[4];
    CSLState identity;
    e.object->GetBox(e.state, box);
    e.object->TransformBox(box, (e.state ? e.state : &identity)->ctm, placed);
    // A box with next to no extent says nothing about the place, so the entry is kept: width
    // 0.0004 plus height 0.0005 is under 0.001.
    if ((placed[2] - placed[0]) + (placed[3] - placed[1]) < 0.001)
        return true;
    MapBox(viewMatrix_, placed, onView);
    // The view rectangle may have its corners in either order. Boxes that merely touch its edge
    // count as visible.
    double left = std::min(view_[0], view_[2]), right = std::max(view_[0], view_[2]);
    double top = std::min(view_[1], view_[3]), bottom = std::max(view_[1], view_[3]);
    return onView[0] <= right && onView[2] >= left && onView[1] <= bottom && onView[3] >= top;
}

// Locks for one entry at a time, so image loading and form content run outside the lock; a reader
// during Flatten can see a partly filled list.
void CPdfDisplayList::AppendEntry(const PdfGroupEntry& entry)
{
    WriteGuard guard(lock_);
    objects_.push_back(entry);
}

// Appends an entry and what it expands to. A form F holding one image A gives F, A, F, three
// entries; a sub-group is enclosed by its object in the same way.
void CPdfDisplayList::AppendExpanded(const PdfGroupEntry& entry, int32_t depth)
{
    CPdfGraphicObject* object = entry.object;
    int32_t kind = object ? object->GetKind() : PDF_GRAPHIC_OTHER;
    if (kind == PDF_GRAPHIC_IMAGE) {
        bool loaded = object->Load(2);
        // A failed load leaves an entry without an object, so the positions of the others do not
        // shift.
        AppendEntry(PdfGroupEntry{loaded ? object : nullptr, entry.state, 2});
        return;
    }
    if (kind == PDF_GRAPHIC_FORM) {
        // A form's content sits between two entries of the form (its two draws).
        object->PrepareContent();
        PdfGroupEntry used{object, entry.state, 2};
        AppendEntry(used);
        // At the depth limit the form still gets both its entries, just without content between
        // them.
        if (depth < kMaxFormDepth)
            for (const PdfGroupEntry& inner : FormContent(entry))
                AppendExpanded(inner, depth + 1);
        AppendEntry(used);
        return;
    }
    CPdfObjectGroup* inner = object && depth < kMaxFormDepth ? object->GetGroup() : nullptr;
    AppendEntry(entry);
    if (!inner)
        return;
    for (int32_t i = 0; i < inner->GetCount(); ++i)
        AppendExpanded(inner->GetAt(i), depth + 1);
    AppendEntry(entry);
}

// Chooses the entries first, then rebuilds the list from them. Hidden groups are left out even
// with all set, and the view test covers the groups' own entries, not the content inside a kept
// form.
void CPdfDisplayList::Flatten(bool all)
{
    std::vector<PdfGroupEntry> kept;
    for (CPdfObjectGroup* g : groups_) {
        if (!g->visible)
            continue;
        for (int32_t i = 0; i < g->GetCount(); ++i) {
            PdfGroupEntry e = g->GetAt(i);
            if (all || KeepsEntry(e))
                kept.push_back(e);
        }
    }
    ClearObjects();
    for (const PdfGroupEntry& e : kept)
        AppendExpanded(e, 0);
}

int32_t CPdfDisplayList::GetObjectCount()
{
    ReadGuard guard(lock_);
    if (pending && !built)
        return 0;
    return static_cast<int32_t>(objects_.size());
}

PdfGroupEntry CPdfDisplayList::GetObjectAt(int32_t index)
{
    ReadGuard guard(lock_);
    if (index < 0 || size_t(index) >= objects_.size())
        return PdfGroupEntry{};
    return objects_[size_t(index)];
}

void CPdfDisplayList::ClearObjects()
{
    WriteGuard guard(lock_);
    objects_.clear();
    // While pending is set, the count reads 0 from here until built is set again.
    built = false;
}

// Deleting the groups releases their objects; the states are not deleted and stay with their
// owner.
void CPdfDisplayList::ClearAll()
{
    for (CPdfObjectGroup* g : groups_)
        delete g;
    groups_.clear();
    ClearObjects();
    groupCursor_ = 0;
}

// Finds the next image entry at or after the given place; from applies to the first group only.
// With groups [other, image] and [image], the walk stops at entry 1, then starts at 2, runs off
// the end and stops at entry 0 of the second group. Images inside forms are not visited, unlike in
// CollectImages.
bool CPdfDisplayList::SeekImage(size_t group, int32_t from)
{
    for (groupCursor_ = group; groupCursor_ < groups_.size(); ++groupCursor_, from = 0) {
        CPdfObjectGroup* g = groups_[groupCursor_];
        for (int32_t i = from; i < g->GetCount(); ++i)
            if (IsImageEntry(g->GetAt(i))) {
                g->cursor = i;
                return true;
            }
    }
    // The group cursor now equals the group count, which makes NextImage and GetImage answer false
    // until FirstImage runs.
    return false;
}

bool CPdfDisplayList::FirstImage()
{
    return SeekImage(0, 0);
}

// Continues after the current entry, so FirstImage has to come first; otherwise entry 0 of the
// first group is passed over.
bool CPdfDisplayList::NextImage()
{
    if (groupCursor_ >= groups_.size())
        return false;
    return SeekImage(groupCursor_, groups_[groupCursor_]->cursor + 1);
}

bool CPdfDisplayList::GetImage(PdfImageRecord* record)
{
    if (!record || groupCursor_ >= groups_.size())
        return false;
    PdfGroupEntry e = groups_[groupCursor_]->GetAt(groups_[groupCursor_]->cursor);
    // Before any FirstImage the cursor rests on entry 0, which need not be an image.
    if (!IsImageEntry(e))
        return false;
    FillImageRecord(e, *record);
    return true;
}

void CPdfDisplayList::CollectImages(PdfImageRecord* records, int32_t* count)
{
    if (!count)
        return;
    *count = 0;
    for (CPdfObjectGroup* g : groups_)
        CollectFrom(GroupEntries(g), records, count, 0);
}

CPdfGraphicObject* CPdfDisplayList::HitTest(int32_t kind, const double point[2])
{
    if (!point)
        return nullptr;
    for (CPdfObjectGroup* g : groups_)
        if (CPdfGraphicObject* hit = HitIn(GroupEntries(g), kind, point, 0))
            return hit;
    return nullptr;
}

// The entry needs both object and state, which the callers check. Data and names are stored as
// plain pointers with no reference taken here.
void FillImageRecord(const PdfGroupEntry& entry, PdfImageRecord& record)
{
    // Resets a reused record, so the mask fields stay null for an image without a mask.
    record = PdfImageRecord{};
    CPdfGraphicObject* image = entry.object;
    image->ApplySourceSize();
    record.hasMask = image->HasMask() ? 1 : 0;
    double box[4] = {0, 0, 0, 0};
    image->GetBox(entry.state, box);
    image->TransformBox(box, entry.state->ctm, record.box);
    record.data = image->DataObject();
    record.name = image->Name();
    std::copy(entry.state->ctm, entry.state->ctm + 6, record.transform);
    std::copy(entry.state->rect, entry.state->rect + 4, record.stateRect);
    if (record.hasMask) {
        record.maskData = image->MaskData();
        record.maskName = image->MaskName();
    }
}
