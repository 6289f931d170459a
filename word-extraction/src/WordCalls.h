#pragma once
// The Word automation calls of the passes: a Word object is a DispatchLite
// of the automation layer (its failures are AutomationError exceptions),
// with the small wrappers the passes share and the screen scale of the
// page measurement.
#include <cstdint>

#include "base/WideString.h"
#include "platform/automation/Dispatch.h"

namespace docinfo {

using DispatchDriver = platform::automation::DispatchLite;
using platform::automation::AutoArg;
using platform::automation::AutoVariant;

// Dispatch ids of the Word members the passes use.
namespace word {
inline constexpr int32_t kSelection = 5;
inline constexpr int32_t kParagraphs = 16;
inline constexpr int32_t kActiveWindow = 42;
inline constexpr int32_t kCount = 2;
inline constexpr int32_t kItem = 0;
inline constexpr int32_t kNext = 324;
inline constexpr int32_t kOutlineLevel = 202;
inline constexpr int32_t kRange = 0;
inline constexpr int32_t kView = 14;
inline constexpr int32_t kZoom = 10;
inline constexpr int32_t kPercentage = 0;
inline constexpr int32_t kDocumentMap = 25;
inline constexpr int32_t kWindowState = 11;
inline constexpr int32_t kListFormat = 68;
inline constexpr int32_t kListString = 75;
inline constexpr int32_t kRangeInformation = 313;
inline constexpr int32_t kSelectionInformation = 401;
inline constexpr int32_t kText = 0;
inline constexpr int32_t kSelect = 65535;
inline constexpr int32_t kCharacters = 53;
inline constexpr int32_t kCellWidth = 6;
inline constexpr int32_t kAddShape = 17;
inline constexpr int32_t kVersion = 24;
inline constexpr int32_t kHyperlinks = 61;
inline constexpr int32_t kBookmarks = 4;
inline constexpr int32_t kShowHidden = 4;
inline constexpr int32_t kFields = 20;
inline constexpr int32_t kLinkCount = 1;
inline constexpr int32_t kAddress = 1004;
inline constexpr int32_t kSubAddress = 1003;
inline constexpr int32_t kHyperlinkRange = 1006;
inline constexpr int32_t kFieldCode = 0;
inline constexpr int32_t kFieldType = 1;
inline constexpr int32_t kFieldResult = 4;
inline constexpr int32_t kFieldNext = 6;
inline constexpr int32_t kGetPoint = 112;
inline constexpr int32_t kStart = 3;
inline constexpr int32_t kEnd = 4;
inline constexpr int32_t kFont = 5;
inline constexpr int32_t kSelectionParagraphs = 59;
inline constexpr int32_t kBorders = 1100;
inline constexpr int32_t kFontSize = 141;
inline constexpr int32_t kFirst = 3;
inline constexpr int32_t kDistanceFromTop = 4;
inline constexpr int32_t kDistanceFromLeft = 20;
inline constexpr int32_t kDistanceFromBottom = 21;
inline constexpr int32_t kDistanceFromRight = 22;
// Information arguments.
inline constexpr int32_t kInfoPage = 3;
inline constexpr int32_t kInfoX = 5;
inline constexpr int32_t kInfoY = 6;
inline constexpr int32_t kInfoInTable = 12;
}  // namespace word

// A string property (Version 24, Path 3, the default member 0, ListString
// 75, SubAddress 1003, Address 1004) as a wide string.
CWideString StringProperty(const DispatchDriver& object, int32_t dispId, const char* member);
// Cell.Width as a float.
float CellWidth(const DispatchDriver& cell);
// Select (65535) without arguments.
void SelectItem(const DispatchDriver& object);
// Shapes.AddShape(1, 0, 0, 0, 0, anchor left out): the zero-sized marker shape.
DispatchDriver AddMarkerShape(const DispatchDriver& shapes);
// Information(n) of a range (313) or of the selection (401).
AutoVariant Information(const DispatchDriver& object, int32_t dispId, int32_t what);

// Points per screen pixel: 72 / the screen resolution (the registry
// stand-in's DWORD ScreenDpi of HKLM\SOFTWARE\Korrind\Vemra Dravo\5.0\DocInfoProbe,
// 24 to 1200, else 96).
struct ScreenScale {
    double x, y;
};
ScreenScale CurrentScreenScale();

}  // namespace docinfo
