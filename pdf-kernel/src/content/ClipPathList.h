#pragma once
// CSLClipPathList: the clip path shared by a graphics state and its saved
// copies. It holds copies of every clipping line list set since it was made,
// each ending with its fill-rule marker; Save remembers the tail and Restore
// frees what was appended after it. Counted: the last Release deletes it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "hul/PdfLines.h"

class CSLGraphicObject;

class CSLClipPathList {
public:
    CSLClipPathList() = default;
    ~CSLClipPathList();
    CSLClipPathList(const CSLClipPathList&) = delete;
    CSLClipPathList& operator=(const CSLClipPathList&) = delete;

    int32_t AddRef() { return ++m_refCount; }
    int32_t Release();
    // Appends a copy of every node of the list.
    void Append(const __HULLINE* lines);
    void Save();
    // Drops what was appended since the matching Save; nothing without one.
    void Restore();
    // Keeps the object (a reference taken) with the list until it is destroyed.
    void KeepObject(CSLGraphicObject* object);

    __HULLINE* Head() const { return m_head; }
    __HULLINE* Tail() const { return m_tail; }
    size_t SavedLevels() const { return m_savedTails.size(); }

private:
    std::vector<CSLGraphicObject*> m_objects;
    std::vector<__HULLINE*> m_savedTails;
    __HULLINE* m_tail = nullptr;
    int32_t m_refCount = 0;
    __HULLINE* m_head = nullptr;
};
