#pragma once
// CQOBPath: the path resource (kind 6), and CQOBAreaPath, the outline of an
// action's active area. Segments are entries of {type, x, y}; a segment
// that needs more than two numbers is followed by continuation entries of
// type 0. The path's swap states are those of the text (TextObject.h).
#include <vector>

#include "base/WideString.h"
#include "objects/GraphicResource.h"
#include "qob/objects/Path.h"

struct PathSegment {
    int32_t type;
    double x;
    double y;
};

// Entry types (the letters of the abbreviated data).
enum PathSegmentType : int32_t {
    kSegContinue = 0,
    kSegStart = 1,    // S
    kSegMove = 2,     // M
    kSegLine = 3,     // L
    kSegQuad = 4,     // Q
    kSegCubic = 5,    // B
    kSegArc = 6,      // A
    kSegClose = 7,    // C
    kSegRect = 8,     // R
    kSegE = 9,        // E
};

class CQOBPath final : public TGraphicResource<IQOBPath>
{
public:
    enum SwapState : int32_t { InMemory = 0, SwappedOut = 1, Reloaded = 2, Failed = 3 };

    CQOBPath() : TGraphicResource(QOB_KIND_PATH) {}

    void SetFill(bool fill) override { m_fill = fill; }
    void SetStroke(bool stroke) override { m_stroke = stroke; }
    void SetRule(int32_t rule) override { m_rule = rule; }
    void AddStart(double x, double y) override;
    void AddClose(bool close) override;
    void AddMove(double x, double y) override;
    void AddLine(double x, double y) override;
    void AddQuadraticBezier(double x1, double y1, double x2, double y2) override;
    void AddCubicBezier(double x1, double y1, double x2, double y2, double x3, double y3) override;
    void AddArc(double width, double height, double rotation, bool largeArc, bool sweep, double endX,
                double endY) override;
    void AddRect(double x, double y, double width, double height) override;
    void AddESegment(double e1, double e2, double e3, double e4, double e5) override;
    void GetElementNames(CWideString& group, CWideString& element) override;

    int32_t WriteElement(IXmlWriter* writer, int32_t subset, int32_t version) override;
    int64_t GetSwappableSize() override;
    bool SwapOut() override;
    bool SwapIn() override;
    bool WritesAlone() override { return m_state != SwappedOut && PartWritesAlone(); }

    bool GetFill() const { return m_fill; }
    bool GetStroke() const { return m_stroke; }
    int32_t GetRule() const { return m_rule; }
    int32_t GetSwapState() const { return m_state; }
    const std::vector<PathSegment>& GetSegments() const { return m_segments; }

    int32_t SwapOutPath();
    int32_t SwapInPath();

private:
    // Appends the entries while the path may change (a reloaded path
    // becomes state 0); nothing while swapped out or failed.
    void Append(std::initializer_list<PathSegment> entries);
    int32_t Fail();

    bool m_stroke = true;
    bool m_fill = false;
    int32_t m_rule = QOB_RULE_DEFAULT;
    std::vector<PathSegment> m_segments;
    int32_t m_state = InMemory;
    int32_t m_swapItem = 0;
};

class CQOBAreaPath final : public IQOBAreaPath
{
public:
    void SetStart(double x, double y) override;
    void AddLine(double x, double y) override;
    void AddQuadraticBezier(double x1, double y1, double x2, double y2) override;
    void AddCubicBezier(double x1, double y1, double x2, double y2, double x3, double y3) override;
    void AddArc(double width, double height, double rotation, bool largeArc, bool sweep, double endX,
                double endY) override;
    int32_t WriteAreaPath(IXmlWriter* writer, int32_t subset) override;

    const std::vector<PathSegment>& GetSegments() const { return m_segments; }

private:
    void Append(std::initializer_list<PathSegment> entries);

    double m_startX = 0.0;
    double m_startY = 0.0;
    std::vector<PathSegment> m_segments;
};

// A new area path for an action; null when memory runs out.
IQOBAreaPath* CreateAreaPath();

// The abbreviated path data: every token followed by one blank. 0, or 1
// unless the path is in memory, 4120 for a segment missing its continuation
// entries, 4123 for a rectangle without positive size, 1 for an unknown
// type, 8 when memory runs out.
int32_t FormatPathData(const CQOBPath& path, CWideString& text);
int32_t WritePathElement(IXmlWriter* writer, CQOBPath* path, int32_t subset, int32_t version);
