/*
 * Copies a colour out of a reference: its inline value if there is one, otherwise the palette
 * entry its index names, which ResolveColorValue fetches through GetPaletteColor.
 */
#include "serializers/ColorResolution.h"

#include "base/ValueArray.h"
#include "model/QuirGraphics.h"

int32_t GetPaletteColor(const CQuirColorSpace* space, int32_t index, CQuirValueArray& out)
{
    // The index must lie below both Count and the size of CV, and its slot must be filled.
    if (!space || index < 0 || index >= space->Palette.Count ||
        static_cast<size_t>(index) >= space->Palette.CV.size() || !space->Palette.CV[static_cast<size_t>(index)])
        return 1;
    out = *space->Palette.CV[static_cast<size_t>(index)];
    return 0;
}

bool ResolveColorValue(const CQuirColorSpace* space, CQuirValueArray& out, const CQuirColorRef* reference)
{
    if (!reference)
        return false;
    if (reference->Value) {
        out = *reference->Value;
        // Only the copy is repacked; the reference stays unchanged.
        if (space && space->BitsPerComponent != 8)
            CQuirValueArray::UpdatePacked(out, space->BitsPerComponent);
        return true;
    }
    return space && GetPaletteColor(space, reference->Index, out) == 0;
}
