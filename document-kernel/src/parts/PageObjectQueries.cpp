// Page objects looked up by ID, by point and by rectangle, walked in drawing
// order over the page's content.
#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "model/QuirDocModel.h"
#include "parts/Page.h"
#include "parts/PageContent.h"
#include "serializers/TreeEnumerator.h"
#include "zem/ZemResult.h"

namespace {

// One place for the conversion, so that the pointers handed out and the `after` compared in
// HitTestObject are the same base of the object.
IQuirObject* Face(CQuirPageObject* object) { return static_cast<IQuirObject*>(object); }

}  // namespace

// The box test comes first and spares most of the work of the exact one, which is made at the
// centre of the area only: for 10 to 20 across and 30 to 50 down, at (15, 40). An object touching
// just a corner can therefore fail. True implies a Unit, which GetObjectInfoAtPoint relies on.
bool PageObjectMatchesRect(CQuirPageObject& object, const CFloatMatrix& m, const QuirRect& area)
{
    if (!object.Unit || !BoxMeetsRect(GetPageObjectBoundary(object), area))
        return false;
    return HitTestPageObjectWithMatrix(object, (area.left + area.right) / 2.0, (area.top + area.bottom) / 2.0, m);
}

// The first call walks the whole page into m_objectsById and later ones only look up. The index
// holds bare object pointers, so code that removes or replaces page objects has to reset it
// together with m_objectsIndexed.
IQuirObject* CQuirPage::GetObjectByID(int32_t id)
{
    if (id <= 0 || EnsureLoaded(2) != 0 || !m_part || !m_part->Content)
        return nullptr;
    if (!m_objectsIndexed) {
        try {
            CQuirTreeEnumerator walk(&m_part->Content->Layer, 0);
            while (walk.MoveNext())
                if (CQuirPageObject* object = walk.Current())
                    m_objectsById.emplace(object->ID, object);
        } catch (const std::bad_alloc&) {
            // A partial index would make existing objects seem absent; with the flag still unset,
            // the next call builds it afresh.
            m_objectsById.clear();
            return nullptr;
        }
        m_objectsIndexed = true;
    }
    const auto found = m_objectsById.find(id);
    // Objects without a Unit are indexed but reported as not found.
    return found != m_objectsById.end() && found->second->Unit ? Face(found->second) : nullptr;
}

bool CQuirPage::GetObjectInfoAtPoint(const QuirRect* rect, QuirObjectInfo* info)
{
    if (!rect || !info || EnsureLoaded(2) != 0 || !m_part || !m_part->Content)
        return false;
    const QuirRect area = OrderedRect(*rect);
    CQuirPageObject* hit = nullptr;
    CFloatMatrix placement;
    CQuirTreeEnumerator walk(&m_part->Content->Layer, 0);
    while (walk.MoveNext())
        if (CQuirPageObject* object = walk.Current();
            object && PageObjectMatchesRect(*object, walk.CurrentMatrix(), area)) {
            // Later objects are drawn over earlier ones, so the walk goes to its end and the last
            // match is the topmost. Its matrix is saved too, since the walk moves on and
            // ObjectActionAtRect needs it.
            hit = object;
            placement = walk.CurrentMatrix();
        }
    *info = QuirObjectInfo{};
    if (!hit)
        return false;
    const CGeoRect& box = GetPageObjectBoundary(*hit);
    info->graphicKind = hit->Unit->GetResourceType();
    info->objectId = hit->ID;
    info->boundary = QuirRect{box.left, box.top, box.right, box.bottom};
    info->isAnnotation = hit->Unit->Annot != nullptr;
    info->hasAction = ObjectActionAtRect(*hit, placement, area, info->actionKind, info->actionValue);
    return true;
}

// Returns the topmost match drawn before `after`, or on the whole page when that is null or isn't
// met in the walk. With A, B and C drawn in that order and all matching, null gives C, C gives B,
// B gives A, and A gives null.
IQuirObject* CQuirPage::HitTestObject(const QuirRect* rect, IQuirObject* after, bool onlyAnnotations)
{
    if (!rect || EnsureLoaded(2) != 0 || !m_part || !m_part->Content)
        return nullptr;
    const QuirRect area = OrderedRect(*rect);
    CQuirPageObject* hit = nullptr;
    CQuirTreeEnumerator walk(&m_part->Content->Layer, 0);
    while (walk.MoveNext()) {
        CQuirPageObject* object = walk.Current();
        if (!object)
            continue;
        // Tested ahead of the annotation filter, so the walk stops at `after` even when it is no
        // annotation itself.
        if (after && Face(object) == after)
            break;
        if (onlyAnnotations && (!object->Unit || !object->Unit->Annot))
            continue;
        if (PageObjectMatchesRect(*object, walk.CurrentMatrix(), area))
            hit = object;
    }
    return hit ? Face(hit) : nullptr;
}

// Compares boundaries only, without the exact test of PageObjectMatchesRect. For an area 0 to 100
// wide, a box from 50 to 120 is left out in mode 0, which wants it wholly inside, and may be taken
// in mode 1, which wants it to meet the area. Other modes take every object with a Unit.
int32_t CQuirPage::GetObjectsInRect(const QuirRect* rect, int32_t mode, IQuirObject*** objects, int32_t* count)
{
    if (objects)
        *objects = nullptr;
    if (count)
        *count = 0;
    if (!rect || !objects || !count)
        return ZEM_E_INVALID_ARG;
    if (EnsureLoaded(2) != 0 || !m_part || !m_part->Content)
        return ZEM_E_FAIL;
    const QuirRect area = OrderedRect(*rect);
    std::vector<IQuirObject*> found;
    try {
        CQuirTreeEnumerator walk(&m_part->Content->Layer, 0);
        while (walk.MoveNext()) {
            CQuirPageObject* object = walk.Current();
            if (!object || !object->Unit)
                continue;
            const CGeoRect& box = GetPageObjectBoundary(*object);
            const bool inside = box.left >= area.left && box.right <= area.right && box.top >= area.top &&
                                box.bottom <= area.bottom;
            if ((mode == 0 && !inside) || (mode == 1 && !BoxMeetsRect(box, area)))
                continue;
            found.push_back(Face(object));
        }
    } catch (const std::bad_alloc&) {
        return ZEM_E_NO_MEMORY;
    }
    // Nothing found is a success with a null array and a count of 0.
    if (found.empty())
        return ZEM_OK;
    // The caller gets this array and returns it through FreeArray; the objects in it still belong
    // to the page. The nothrow form is needed because the try block has already ended.
    auto* array = new (std::nothrow) IQuirObject*[found.size()];
    if (!array)
        return ZEM_E_NO_MEMORY;
    std::copy(found.begin(), found.end(), array);
    *objects = array;
    *count = static_cast<int32_t>(found.size());
    return ZEM_OK;
}

// Frees the array alone, not the objects it points to; null is allowed.
void CQuirPage::FreeArray(IQuirObject** objects) { delete[] objects; }
