// The colour accessors of colour references and DrawParam resources.
#include "model/QuirGraphics.h"
#include "model/QuirRecords.h"

// Unpacks packed 32-bit colours into four separate channels and hands out the dash pattern of a
// DrawParam. A reference without a value reads as 0xFF000000, so it comes out as 255, 0, 0, 0:
// opaque black.
void CQuirColorRef::GetARGB(int32_t& alpha, int32_t& red, int32_t& green, int32_t& blue) const
{
    const uint32_t packed = Value ? Value->GetPacked() : 0xFF000000u;
    alpha = int32_t(packed >> 24);
    red = int32_t((packed >> 16) & 0xFF);
    green = int32_t((packed >> 8) & 0xFF);
    blue = int32_t(packed & 0xFF);
}

void CQuirDrawParam::GetFillColor(int32_t& alpha, int32_t& red, int32_t& green, int32_t& blue) const
{
    CQuirColorRef none;
    (FillColor ? *FillColor : none).GetARGB(alpha, red, green, blue);
}

void CQuirDrawParam::GetStrokeColor(int32_t& alpha, int32_t& red, int32_t& green, int32_t& blue) const
{
    CQuirColorRef none;
    (StrokeColor ? *StrokeColor : none).GetARGB(alpha, red, green, blue);
}

void CQuirDrawParam::GetDash(double& offset, const double*& pattern, int32_t& count) const
{
    offset = Dash.phase;
    // The pattern stays owned by the DrawParam. The count follows the pointer, so a missing array
    // reports 0 lengths even if the stored count is positive.
    pattern = Dash.count > 0 ? Dash.lengths.get() : nullptr;
    count = pattern ? Dash.count : 0;
}
