#pragma once
// A page action whose region holds every kind of area segment, the values a
// copy twice as large writes for it, and the hit test of a page's action
// regions.
#include <cstdint>

#include "model/QuirActions.h"
#include "model/QuirDocModel.h"
#include "parts/Page.h"
#include "zem/QuirDocument.h"
#include "zem/QuirPage.h"

// Over about 5..35 x 20..35 of the source page: a line, a quadratic and a
// cubic Bezier, then an arc back to the start.
inline constexpr char kRegionActions[] =
    R"(<Actions><Action Event="LMD"><Region><Area Start="10 20"><Line>30 20</Line>)"
    R"(<QuadraticBezier Point1="35 25" Point2="30 30"/><CubicBezier Point2="20 35" Point3="10 30"/>)"
    R"(<Arc EndPoint="10 20" EllipseSize="[5 5]" RotationAngle="0" LargeArc="false" SweepDirection="true"/>)"
    R"(</Area></Region><URI URI="https://example.org/"/></Action></Actions>)";

struct RegionValue {
    const char* xpath;
    const char* value;
};

// Every point and the arc's size of kRegionActions written twice as large.
inline constexpr RegionValue kDoubledRegion[] = {
    {"string(//Region/Area/@Start)", "20.000 40.000"},
    {"string(//Region/Area/Line)", "60.000 40.000"},
    {"concat(//QuadraticBezier/@Point1, \",\", //QuadraticBezier/@Point2)", "70.000 50.000,60.000 60.000"},
    {"concat(//CubicBezier/@Point2, \",\", //CubicBezier/@Point3)", "40.000 70.000,20.000 60.000"},
    {"concat(//Arc/@EndPoint, \",\", //Arc/@EllipseSize)", "20.000 40.000,[10 10]"},
};

// Whether a region of the actions of page `number` holds the point (false
// for a page without actions).
inline bool PageRegionHolds(IQuirDocument* document, int32_t number, double x, double y)
{
    IQuirPage* page = document ? document->GetPage(number) : nullptr;
    if (!page)
        return false;
    auto* own = static_cast<CQuirPage*>(static_cast<IQuirPage*>(page->CastTo(52)));
    CQuirPagePart* part = own && own->EnsureLoaded(2) == 0 ? own->GetPart() : nullptr;
    const bool holds = part && part->Actions && !part->Actions->Action.empty() &&
                       part->Actions->HitTestRegions(CGeoPoint(x, y));
    document->ReleasePageObject(page);
    return holds;
}
