#pragma once
// CPdfContentResourceRef: the page graphic list of the graphic and data
// runs. It keeps the __HULGRAINFO records of the graphic run in order, and
// the painted paths of the data run, each with a copy of its line list, its
// fill and stroke attributes and an attached object (the clip path, not
// owned). It owns its nodes, the line copies and the records.
#include <cstdint>

#include "hul/PdfLines.h"

// One fill (role 3) or stroke (role 2) description of a painting operator.
struct PathPaintRecord {
    double width = 0;
    int32_t rule = 1;  // 1 nonzero, 0 even-odd
    uint32_t fillColor = 0;
    uint32_t strokeColor = 0;
    double fillAlpha = 1.0;
    double strokeAlpha = 1.0;
    int32_t join = 0;
    int32_t cap = 0;
    int32_t role = 0;
    double dash[3] = {-1, -1, -1};
};

struct PdfPaintedPath {
    double lineWidth = 0;
    int32_t fillRule = 1;
    uint32_t fillColor = 0;
    uint32_t strokeColor = 0;
    double fillAlpha = 0;
    double strokeAlpha = 0;
    int32_t join = 0;
    int32_t cap = 0;
    int32_t paintKind = 0;  // 0 not painted, 2 stroked, 3 filled, 4 both
    double dash[3] = {-1, -1, -1};
    __HULLINE* lines = nullptr;
    __HULLINE* clip = nullptr;  // owned copy of the clip path in force
    const void* attached = nullptr;
    PdfPaintedPath* next = nullptr;
};

struct PdfGraInfoNode {
    __HULGRAINFO* info = nullptr;
    PdfGraInfoNode* next = nullptr;
};

class CPdfContentResourceRef {
public:
    CPdfContentResourceRef() = default;
    virtual ~CPdfContentResourceRef() { Clear(); }
    CPdfContentResourceRef(const CPdfContentResourceRef&) = delete;
    CPdfContentResourceRef& operator=(const CPdfContentResourceRef&) = delete;

    // A new painted path with a copy of the lines (null: nothing).
    void AddPath(const __HULLINE* lines);
    // Copies the fill or stroke attributes into the last painted path; a
    // second fill or stroke of one path is ignored.
    void ApplyPaint(const PathPaintRecord* record);
    void AttachObject(const void* object);
    // Gives the last painted path a copy of the clip path: the state's own
    // list changes with every restore.
    void AttachClip(const __HULLINE* clip);
    // Takes the record.
    void AddGraphicInfo(__HULGRAINFO* info);
    void Clear();

    const PdfGraInfoNode* FirstInfo() const { return m_infoHead; }
    const PdfPaintedPath* FirstPath() const { return m_pathHead; }
    PdfPaintedPath* LastPath() const { return m_pathTail; }

private:
    PdfPaintedPath* NewNode();

    PdfGraInfoNode* m_infoHead = nullptr;
    PdfGraInfoNode* m_infoTail = nullptr;
    PdfPaintedPath* m_pathHead = nullptr;
    PdfPaintedPath* m_pathTail = nullptr;
    PdfPaintedPath* m_pathBeforeTail = nullptr;
};
