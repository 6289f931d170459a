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
inline constexpr int32_t kTables = 6;
inline constexpr int32_t kShapes = 62;
inline constexpr int32_t kLast = 4;
inline constexpr int32_t kFormat = 1102;
inline constexpr int32_t kAlignment = 101;
inline constexpr int32_t kFirstLineIndent = 108;
inline constexpr int32_t kSpaceBefore = 111;
inline constexpr int32_t kCharacterUnitFirstLineIndent = 128;
inline constexpr int32_t kOMaths = 346;
inline constexpr int32_t kOMathCount = 103;
inline constexpr int32_t kOMathType = 105;
inline constexpr int32_t kCountNumberedItems = 187;
inline constexpr int32_t kPageSetup = 1101;
inline constexpr int32_t kTopMargin = 100;
inline constexpr int32_t kBottomMargin = 101;
inline constexpr int32_t kLeftMargin = 102;
inline constexpr int32_t kRightMargin = 103;
inline constexpr int32_t kPageWidth = 105;
inline constexpr int32_t kPageHeight = 106;
inline constexpr int32_t kTextColumns = 119;
inline constexpr int32_t kColumnWidth = 100;
inline constexpr int32_t kColumnSpaceAfter = 101;
inline constexpr int32_t kCells = 57;
inline constexpr int32_t kTopPadding = 113;
inline constexpr int32_t kBottomPadding = 114;
inline constexpr int32_t kLeftPadding = 115;
inline constexpr int32_t kRightPadding = 116;
inline constexpr int32_t kShapeDelete = 11;
inline constexpr int32_t kShapeSelect = 21;
inline constexpr int32_t kSelectionRange = 400;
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

// Application.Version as a number: "11.0" is 11.
int32_t WordVersion(const DispatchDriver& application);

// Window.GetPoint of an object: its rectangle on the screen in pixels.
struct ScreenRect {
    int32_t left = 0, top = 0, width = 0, height = 0;
};
ScreenRect GetScreenRect(const DispatchDriver& window, const DispatchDriver& object);
// The screen position of the top-left corner of the page that holds the
// selection: a marker shape is added, measured and deleted. The marker is
// deleted also when measuring it fails (the user's document keeps no
// marker shape), and the failure is passed on.
struct ScreenPoint {
    int32_t x = 0, y = 0;
};
ScreenPoint PageCorner(const DispatchDriver& window, const DispatchDriver& shapes);

// Points per screen pixel: 72 / the screen resolution (the registry
// stand-in's DWORD ScreenDpi of HKLM\SOFTWARE\Korrind\Vemra Dravo\5.0\DocInfoProbe,
// 24 to 1200, else 96).
struct ScreenScale {
    double x, y;
};
ScreenScale CurrentScreenScale();

}  // namespace docinfo
