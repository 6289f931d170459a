// The Word automation calls of the passes.
#include "WordCalls.h"

#include "platform/Registry.h"

namespace docinfo {

CWideString StringProperty(const DispatchDriver& object, int32_t dispId, const char* member)
{
    return CWideString(object.Get(dispId, member).AsString(member).c_str());
}

float CellWidth(const DispatchDriver& cell)
{
    return float(cell.Get(word::kCellWidth, "Width").AsDouble("Width"));
}

void SelectItem(const DispatchDriver& object)
{
    object.Call(word::kSelect, "Select");
}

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

ScreenScale CurrentScreenScale()
{
    const std::string key = std::string(platform::kRegistryProductKey) + "\\DocInfoProbe";
    const std::optional<uint32_t> value = platform::RegistryReadDword(key, "ScreenDpi");
    const double dpi = value && *value >= 24 && *value <= 1200 ? double(*value) : 96.0;
    return ScreenScale{72.0 / dpi, 72.0 / dpi};
}

}  // namespace docinfo
