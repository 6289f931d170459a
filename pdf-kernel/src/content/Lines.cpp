// Line-list nodes.
#include <algorithm>
#include <cstddef>
#include <new>

#include "hul/PdfLines.h"

// A node and its doubles share one block: paths make and free many small
// nodes, and one allocation each halves the allocator's work.
namespace {

// Rounds the node size up to a multiple of alignof(double), so that doubles placed right behind
// the node are aligned: with an alignment of 8, a 20-byte node takes (20 + 7) / 8 * 8 = 24 bytes.
constexpr size_t kLineNodeBytes = (sizeof(__HULLINE) + alignof(double) - 1) / alignof(double) * alignof(double);

}  // namespace

__HULLINE* __HULLINE::CreateHULLine(int32_t kind)
{
    const int32_t count = PointCount(kind);
    void* block = ::operator new(kLineNodeBytes + sizeof(double) * static_cast<size_t>(count), std::nothrow);
    if (block == nullptr)
        return nullptr;
    auto* line = new (block) __HULLINE;
    line->kind = kind;
    if (count > 0) {
        line->points = reinterpret_cast<double*>(static_cast<unsigned char*>(block) + kLineNodeBytes);
        std::fill_n(line->points, count, 0.0);
    }
    return line;
}

// Copies the kind and the points but not the next link; CopyHULLineList joins the copies itself.
__HULLINE* __HULLINE::CreateCopyHULLine(const __HULLINE* line)
{
    if (line == nullptr)
        return nullptr;
    __HULLINE* copy = CreateHULLine(line->kind);
    if (copy != nullptr && line->points != nullptr && copy->points != nullptr)
        std::copy_n(line->points, PointCount(line->kind), copy->points);
    return copy;
}

void __HULLINE::DestroyHULLine(__HULLINE* line)
{
    if (line == nullptr)
        return;
    // The node was built by placement new in a raw block, so its destructor is run by hand before
    // the block is freed. The points lie in that block and go with it; they must not be deleted
    // separately.
    line->~__HULLINE();
    ::operator delete(line);
}

void __HULLINE::DestroyHULLineList(__HULLINE* head)
{
    while (head != nullptr) {
        __HULLINE* next = head->next;
        DestroyHULLine(head);
        head = next;
    }
}

__HULLINE* __HULLINE::CopyHULLineList(const __HULLINE* head, __HULLINE** tail)
{
    __HULLINE* first = nullptr;
    __HULLINE* last = nullptr;
    for (; head != nullptr; head = head->next) {
        __HULLINE* copy = CreateCopyHULLine(head);
        if (copy == nullptr) {
            // A list is copied whole or not at all: when one node fails, the copies made so far
            // are freed, and both the result and the tail become null, just as for an empty list.
            DestroyHULLineList(first);
            first = last = nullptr;
            break;
        }
        (last != nullptr ? last->next : first) = copy;
        last = copy;
    }
    if (tail != nullptr)
        *tail = last;
    return first;
}

__HULGRAINFO* __HULGRAINFO::CreateHULGraInfo(int32_t kind)
{
    if (kind < 0 || kind > HUL_GRAOP_FILL_EVENODD)
        return nullptr;
    auto* info = new (std::nothrow) __HULGRAINFO;
    if (info == nullptr)
        return nullptr;
    info->kind = kind;
    const int32_t count = __HULLINE::PointCount(kind);
    bool ok = true;
    if (count > 0)
        ok = (info->points = new (std::nothrow) double[count]()) != nullptr;
    // The kinds from HUL_GRAOP_STROKE up to HUL_GRAOP_FILL_EVENODD get a style, but only the
    // stroke itself gets the three dash values, zeroed.
    if (ok && kind >= HUL_GRAOP_STROKE)
        ok = (info->style = new (std::nothrow) HULGraStyle()) != nullptr;
    if (ok && kind == HUL_GRAOP_STROKE)
        ok = (info->dash = new (std::nothrow) double[3]()) != nullptr;
    if (!ok) {
        DestroyHULGraInfo(info);
        return nullptr;
    }
    return info;
}

void __HULGRAINFO::DestroyHULGraInfo(__HULGRAINFO* info)
{
    if (info == nullptr)
        return;
    // Unlike a line node's points, these arrays are allocations of their own, so each is freed
    // here before the info.
    delete[] info->points;
    delete info->style;
    delete[] info->dash;
    delete info;
}
