// The page graphic list.
#include "writer/ContentResourceRef.h"

#include <algorithm>

// Builds and frees two singly linked lists, painted paths and graphic records, both appended at
// the tail so that they keep arrival order. A new path becomes the tail, and the paint, object and
// clip calls that follow act on that tail, so AddPath has to come before the attributes meant for
// its path. Clear gives up the nodes together with the line copies and records they hold.
PdfPaintedPath* CPdfContentResourceRef::NewNode()
{
    auto* node = new PdfPaintedPath;
    if (m_pathTail == nullptr) {
        m_pathHead = m_pathTail = node;
    } else {
        m_pathTail->next = node;
        m_pathBeforeTail = m_pathTail;
        m_pathTail = node;
    }
    return node;
}

void CPdfContentResourceRef::AddPath(const __HULLINE* lines)
{
    if (lines == nullptr)
        return;
    PdfPaintedPath* node = NewNode();
    __HULLINE* tail = nullptr;
    for (; lines != nullptr; lines = lines->next) {
        // Lines are copied one at a time and linked here, so the source list stays untouched. If a
        // copy fails, the node keeps the lines copied so far.
        __HULLINE* copy = __HULLINE::CreateCopyHULLine(lines);
        if (copy == nullptr)
            break;
        (tail != nullptr ? tail->next : node->lines) = copy;
        tail = copy;
    }
}

void CPdfContentResourceRef::ApplyPaint(const PathPaintRecord* record)
{
    PdfPaintedPath* node = m_pathTail;
    if (node == nullptr || record == nullptr)
        return;
    // Fill and stroke may come in either order and meet in kind 4: a fill turns 0 into 3, and a
    // later stroke turns 3 into 4.
    if (record->role == 3 && node->paintKind != 3 && node->paintKind != 4) {
        node->fillRule = record->rule;
        node->fillColor = record->fillColor;
        node->fillAlpha = record->fillAlpha;
        node->paintKind = node->paintKind == 2 ? 4 : 3;
    } else if (record->role == 2 && node->paintKind != 2 && node->paintKind != 4) {
        node->lineWidth = record->width;
        node->strokeColor = record->strokeColor;
        node->strokeAlpha = record->strokeAlpha;
        node->join = record->join;
        node->cap = record->cap;
        std::copy_n(record->dash, 3, node->dash);
        node->paintKind = node->paintKind == 3 ? 4 : 2;
    }
}

void CPdfContentResourceRef::AttachObject(const void* object)
{
    if (object == nullptr)
        return;
    // Without a path yet, an empty node is made to carry the object; AttachClip does nothing in
    // that case.
    PdfPaintedPath* node = m_pathTail != nullptr ? m_pathTail : NewNode();
    node->attached = object;
}

void CPdfContentResourceRef::AttachClip(const __HULLINE* clip)
{
    if (clip == nullptr || m_pathTail == nullptr)
        return;
    __HULLINE::DestroyHULLineList(m_pathTail->clip);
    m_pathTail->clip = __HULLINE::CopyHULLineList(clip, nullptr);
}

void CPdfContentResourceRef::AddGraphicInfo(__HULGRAINFO* info)
{
    if (info == nullptr)
        return;
    auto* node = new PdfGraInfoNode{info, nullptr};
    (m_infoTail != nullptr ? m_infoTail->next : m_infoHead) = node;
    m_infoTail = node;
}

void CPdfContentResourceRef::Clear()
{
    while (m_pathHead != nullptr) {
        PdfPaintedPath* next = m_pathHead->next;
        __HULLINE::DestroyHULLineList(m_pathHead->lines);
        __HULLINE::DestroyHULLineList(m_pathHead->clip);
        delete m_pathHead;
        m_pathHead = next;
    }
    // The tails must go with the nodes, or the next NewNode would link to freed memory.
    m_pathTail = m_pathBeforeTail = nullptr;
    while (m_infoHead != nullptr) {
        PdfGraInfoNode* next = m_infoHead->next;
        __HULGRAINFO::DestroyHULGraInfo(m_infoHead->info);
        delete m_infoHead;
        m_infoHead = next;
    }
    m_infoTail = nullptr;
}
