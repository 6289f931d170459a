// The Word automation calls of the passes.
#include "WordCalls.h"

#include "platform/Registry.h"

namespace docinfo {

CWideString StringProperty(const DispatchDriver& object, int32_t dispId, const char* member)
{
    return CWideString(object.Get(dispId, member).AsString(member).c_str());
}

// The width is in points, so callers add it without the screen scale.
float CellWidth(const DispatchDriver& cell)
{
    return float(cell.Get(word::kCellWidth, "Width").AsDouble("Width"));
}

void SelectItem(const DispatchDriver& object)
{
    object.Call(word::kSelect, "Select");
}

// Without an anchor Word places the shape by the current selection, so callers must select on the
// wanted page first.
DispatchDriver AddMarkerShape(const DispatchDriver& shapes)
{
    std::vector<AutoArg> args = {{int32_t(1), false}, {0.0f, false}, {0.0f, false}, {0.0f, false}, {0.0f, false},
                                 {AutoVariant::MissingArgument(), true}};
    return shapes.Wrap(shapes.Call(word::kAddShape, "AddShape", args), "AddShape");
}

AutoVariant Information(const DispatchDriver& object, int32_t dispId, int32_t what)
{
    return object.Get(dispId, "Information", {{what, false}});
}

// Reads the leading digits only: "16.0" gives 16, and a text that does not start with a digit
// gives 0. The limit is tested before each step, so the number stays at 999999 or below and cannot
// overflow.
int32_t WordVersion(const DispatchDriver& application)
{
    const CWideString version = StringProperty(application, word::kVersion, "Version");
    int32_t number = 0;
    for (int32_t k = 0; k < version.GetLength() && version.GetAt(k) >= u'0' && version.GetAt(k) <= u'9' && number < 100000;
         ++k)
        number = number * 10 + (version.GetAt(k) - u'0');
    return number;
}

// Word writes the four numbers into the arguments passed by reference, in the order left, top,
// width, height; the object goes in by value.
ScreenRect GetScreenRect(const DispatchDriver& window, const DispatchDriver& object)
{
    std::vector<AutoArg> rect = {{int32_t(0), true}, {int32_t(0), true}, {int32_t(0), true}, {int32_t(0), true},
                                 {AutoVariant(object.Handle()), false}};
    window.Call(word::kGetPoint, "GetPoint", rect);
    return ScreenRect{rect[0].value.AsInt32("GetPoint"), rect[1].value.AsInt32("GetPoint"),
                      rect[2].value.AsInt32("GetPoint"), rect[3].value.AsInt32("GetPoint")};
}

ScreenPoint PageCorner(const DispatchDriver& window, const DispatchDriver& shapes)
{
    const DispatchDriver marker = AddMarkerShape(shapes);
    ScreenRect rect;
    try {
        rect = GetScreenRect(window, marker);
    } catch (...) {
        // A failing delete is swallowed here so that the measuring error is the one passed on.
        try {
            marker.Call(word::kShapeDelete, "Delete");
        } catch (const platform::automation::AutomationError&) {
        }
        throw;
    }
    // On the normal path a failing delete does reach the caller.
    marker.Call(word::kShapeDelete, "Delete");
    return ScreenPoint{rect.left, rect.top};
}

ScreenScale CurrentScreenScale()
{
    const std::string key = std::string(platform::kRegistryProductKey) + "\\DocInfoProbe";
    const std::optional<uint32_t> value = platform::RegistryReadDword(key, "ScreenDpi");
    // A missing value or one outside 24 to 1200 counts as 96, which also rules out a division by
    // zero. 96 gives 0.75 points per pixel, 144 gives 0.5.
    const double dpi = value && *value >= 24 && *value <= 1200 ? double(*value) : 96.0;
    return ScreenScale{72.0 / dpi, 72.0 / dpi};
}

}  // namespace docinfo
