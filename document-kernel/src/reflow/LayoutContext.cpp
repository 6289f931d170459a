/*
 * Keeps one process-wide default text style, rewritten and copied under a mutex as each layout
 * context is made, and converts points and document units to device dots with a context's
 * resolution and zoom.
 */
#include "reflow/LayoutContext.h"

#include <mutex>

#include "fonts/FontCache.h"
#include "parts/FileContext.h"
#include "reflow/FlowLayout.h"

namespace {

std::mutex g_defaultStyleGuard;

QuirReflowTextStyle& DefaultStyleRecord()
{
    static QuirReflowTextStyle style;
    return style;
}

}  // namespace

QuirReflowTextStyle DefaultReflowTextStyle()
{
    std::lock_guard<std::mutex> guard(g_defaultStyleGuard);
    return DefaultStyleRecord();
}

CQuirLayoutContext::CQuirLayoutContext(CQuirFileContext* context) : FileContext(context)
{
    std::lock_guard<std::mutex> guard(g_defaultStyleGuard);
    QuirReflowTextStyle& style = DefaultStyleRecord();
    style.fontId = 0;
    style.size = 10.0;
    const char16_t* face = DefaultFaceForCharset(134);
    style.faceName = CWideString(face ? face : u"");
    CurrentStyle = style;
}

double PointsToDevice(const CQuirLayoutContext* context, double points)
{
    if (!context)
        return 0.0;
    // 36 points at 96 dots per inch and zoom 2 give 0.5 * 96 * 2 = 96.
    return points / 72.0 * context->Resolution * context->Zoom;
}

double UnitsToDevice(const CQuirLayoutContext* context, double units)
{
    if (!context)
        return 0.0;
    const double millimetres = context->FileContext ? context->FileContext->GetDefaultUnit() : 0.1;
    // 254 units of 0.1 mm make one inch, so 96 dots at 96 per inch and zoom 1.
    return units * millimetres / 25.4 * context->Resolution * context->Zoom;
}
