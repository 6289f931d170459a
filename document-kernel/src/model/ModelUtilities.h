#pragma once
// Small operations the model classes share: tolerant comparisons, clamps,
// the list edits of the write interfaces with their result codes (0 done,
// 1 missing list, 5 bad index, 8 out of memory) and the object-ID index.
// The registry of part names is the serializers' (PartNaming.h); the
// comparisons the builder kernel already has (IsIdentityMatrix,
// PointsDiffer, IsTimeZero) are in shared/XmlHelpers.h.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "base/FloatMatrix.h"
#include "base/GeoRect.h"
#include "base/GeoVector.h"

// Touching rectangles intersect.
bool RectsIntersect(const CGeoRect& a, const CGeoRect& b);
bool PointInRect(const CGeoPoint& point, const CGeoRect& rect);
// Each of the six differences within 0.0001 (single precision).
bool MatricesEqual(const CFloatMatrix& m1, const CFloatMatrix& m2);
uint8_t ClampByte(int32_t value);
uint8_t ClampFloatToByte(float value);

// Moves the entry at `from` so that it ends at `to`: 1 for a null list, 5
// when an index is not below the count or both are equal, else 0.
template <typename T>
int32_t MoveListItem(std::vector<T>* list, size_t from, size_t to)
{
    if (!list)
        return 1;
    if (from >= list->size() || to >= list->size() || from == to)
        return 5;
    T item = std::move((*list)[from]);
    list->erase(list->begin() + static_cast<std::ptrdiff_t>(from));
    list->insert(list->begin() + static_cast<std::ptrdiff_t>(to), std::move(item));
    return 0;
}

// Inserts before `position` (a position beyond the count appends): 0, or 8
// without memory (the list unchanged).
template <typename T>
int32_t InsertListItem(std::vector<T>& list, size_t position, T item)
{
    try {
        if (position > list.size())
            position = list.size();
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(position), std::move(item));
    } catch (const std::bad_alloc&) {
        return 8;
    }
    return 0;
}

// Replaces the entry at `index`: 5 when it is not below the count.
template <typename T>
int32_t SetListItem(std::vector<T>& list, size_t index, T item)
{
    if (index >= list.size())
        return 5;
    list[index] = std::move(item);
    return 0;
}

// Destroys the entry at `index`: 5 when it is not below the count.
template <typename T>
int32_t RemoveListItem(std::vector<T>& list, size_t index)
{
    if (index >= list.size())
        return 5;
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
    return 0;
}

// The entries of `list` sorted by ascending ID (`IdOf(entry)`), for lookups.
template <typename T, typename IdOf>
std::vector<T*> SortByObjectID(const std::vector<std::unique_ptr<T>>& list, IdOf idOf)
{
    std::vector<T*> index;
    index.reserve(list.size());
    for (const auto& entry : list)
        index.push_back(entry.get());
    std::stable_sort(index.begin(), index.end(), [&](T* a, T* b) {
        if (!a || !b)
            return false;
        return idOf(*a) < idOf(*b);
    });
    return index;
}

// The entry with the ID in an index made by SortByObjectID, or null.
template <typename T, typename IdOf>
T* FindByObjectID(const std::vector<T*>& index, int32_t id, IdOf idOf)
{
    auto it = std::lower_bound(index.begin(), index.end(), id,
                               [&](T* entry, int32_t key) { return entry && idOf(*entry) < key; });
    return it != index.end() && *it && idOf(**it) == id ? *it : nullptr;
}
