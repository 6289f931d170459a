#pragma once
// The XML bodies of DrawParam and ColorSpace resources, written inside the
// start tag the caller opened. Results: 0, 1 for a writer failure or an
// unknown colour space type, 5 for a null writer, 1210 for a GRAY, RGB or
// ARGB colour space whose bits per component are not 1, 8, 24 or 32, and 7
// for a colour space with a palette (its writer is still to come).
#include <cstdint>
#include <string>

struct CQuirColorRef;
class CQuirColorSpace;
class CQuirDrawParam;
class CQuirFileContext;
class IXmlWriter;

int32_t WriteDrawParamElement(IXmlWriter* writer, const CQuirDrawParam& param, const CQuirFileContext* context,
                              int32_t version);
int32_t WriteColorSpaceElement(IXmlWriter* writer, const CQuirColorSpace& space, const CQuirFileContext* context);
// Element `name` with attribute `Value`, the colour as colour text (empty
// without a colour).
int32_t WriteColorValueElement(IXmlWriter* writer, const char16_t* name, const CQuirColorRef* color);
// `value` as "%.3f" appended to `text`.
void AppendFixed(std::u16string& text, double value);
// Dash lengths as "[a b ...]" in "%.3f" form; fewer than two are "[]".
std::u16string DashLengthsText(const double* lengths, int32_t count);
