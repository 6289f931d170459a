#pragma once
// CSLPathBuilder: replays the segment items of a CSLPath into a device path,
// mapping every point by a matrix. Made on the stack for one replay; Feed takes
// the items in order.
#include <cstdint>

#include "render/HULRenderDevice.h"

class CSLPathBuilder {
public:
    // flip: the device's y axis runs down, so a rectangle's corner is its top.
    CSLPathBuilder(IHULRenderPath* path, const double matrix[6], bool flip);
    void Feed(int32_t opcode, double value);

private:
    void Point(double x, double y, double* outX, double* outY) const;
    double Length(double x, double y) const;
    void Rectangle(double x, double y, double width, double height);

    IHULRenderPath* m_path;
    double m_matrix[6];
    int32_t m_state = 7;
    int32_t m_count = 0;
    double m_buffer[9] = {};
    bool m_flip;
};
