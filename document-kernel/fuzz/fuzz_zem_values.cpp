// The value text readers over hostile attribute texts: bracketed lists, dash
// patterns, colours, matrices, points, boxes, time values and escapes.
#include <string>

#include "base/FloatMatrix.h"
#include "base/ValueArray.h"
#include "storage/BracketList.h"
#include "storage/ValueText.h"

// Every reader gets the same text through p, which carries no length, so a zero unit inside the
// input ends it early.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::u16string text;
    // Bytes pair low first: 0x41 0x00 gives u'A'. An odd last byte is dropped.
    for (size_t i = 0; i + 1 < size; i += 2)
        text.push_back(char16_t(data[i] | data[i + 1] << 8));
    const char16_t* p = text.c_str();
    CBracketList list;
    // The bound is inclusive: a list of two is asked for children 0, 1 and 2.
    if (ParseBracketList(list, p))
        for (int32_t i = 0; i <= list.GetCount(); ++i)
            (void)list.GetChild(i).GetKind();
    DashPattern dash;
    ParseDashPattern(dash, p);
    CQuirValueArray colour;
    CQuirValueArray::ParseColor(p, colour);
    CFloatMatrix matrix;
    CFloatMatrix::Parse(p, matrix);
    CGeoPoint point;
    ParsePointW(p, point);
    CGeoRect box;
    ParseBoxW(p, box);
    TimeValue time;
    ParseTimeValue(p, time);
    std::vector<int32_t> ids;
    ParseIntArray(p, ids);
    CWideString escaped(p);
    UnescapeText(escaped);
    return 0;
}
