#pragma once
// Form controls drawn on a page: each kind's frame, caption, marks and the
// text of the form data value bound to it, laid out by a simple block
// processor through the document's font engine (text fields also down the
// field or from right to left).
#include <cstdint>

class CFloatMatrix;
class CWideString;
class CQuirControl;
class CQuirTextField;
class IZemRenderDevice;

// Nothing for a hidden control or without a device.
void DrawControl(CQuirControl& control, IZemRenderDevice* device, const CFloatMatrix& matrix);
// The height the bound value of a text field needs within `limit` (0 or less:
// unbounded): 0; 1 without Binding or when the layout fails; the lookup's
// code when the value is not found; 8 without a processor.
int32_t MeasureFieldText(CQuirTextField& field, double limit, double* height);
// The bound value of a control: the current form data, else the default
// data; 1 without forms, Binding or value.
int32_t LookUpBoundValue(const CQuirControl& control, CWideString& value);
