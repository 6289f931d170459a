#pragma once
// Inline SVG of a page: one drawing (EKSvgContext) per svg element, with its
// position, size, viewBox, shapes (EKPathShape, as the host receives them)
// and images; the readers of polyline points and of path data.
#include "jov/IJOVPage.h"
#include "package/PageDocument.h"

#include <array>
#include <memory>
#include <optional>
#include <vector>

struct EKSvgViewBox {
    double left = 0, top = 0, right = 0, bottom = 0;
    int32_t alignX = 0, alignY = 0;  // 0 none, 1 Min, 2 Mid, 3 Max
    int32_t slice = 0;               // 1 slice, 0 meet
};

struct EKSvgImage {
    CWideString path;
    ManifestItem* item = nullptr;
    int32_t imageId = 0;
    EKLength width, height;
};

struct EKSvgContext : EKPiecePayload {
    EKSvgContext() = default;
    ~EKSvgContext() override;
    EKSvgContext(const EKSvgContext&) = delete;
    EKSvgContext& operator=(const EKSvgContext&) = delete;

    double x = 0, y = 0;
    EKLength width, height;
    std::unique_ptr<EKSvgViewBox> viewBox;
    std::unique_ptr<std::array<double, 4>> backgroundBox;  // left, top, right, bottom
    std::vector<EKPathShape*> shapes;  // owned, each with its new[] points
    std::vector<std::unique_ptr<EKSvgImage>> images;
};

// An EKPathShape owning a new[] copy of `points`, with the defaults of a drawn
// shape (black fill, no stroke); null when a point is not finite.
EKPathShape* MakeSvgShape(const std::vector<EKPathPoint>& points);
void DeleteSvgShape(EKPathShape* shape);

// Pairs of a polyline's or polygon's points value.
std::vector<std::array<double, 2>> ReadSvgPoints(const char16_t* value);
// The points of path data (arcs are skipped).
std::vector<EKPathPoint> ReadSvgPathData(const char16_t* value);
// The points of shape `tag` from its attributes (code of the SVG-shape word
// list -> value); nothing when the shape lacks what it needs.
std::optional<std::vector<EKPathPoint>> SvgShapePoints(int32_t tag, const char16_t* const values[18]);
// A decimal number as the C library reads it, without locale; out-of-range
// numbers are infinite, text without a number 0.
double ReadSvgNumber(const char16_t* text);
