// Replay of path segments into device paths.
#include "content/PathBuilder.h"

#include <cmath>

namespace {
// Feed handles the codes 0 to 6, so 7 is free to mean that the next item starts a segment. The
// header starts m_state with the same literal 7, so the two must change together.
constexpr int32_t kIdle = 7;
}

CSLPathBuilder::CSLPathBuilder(IHULRenderPath* path, const double matrix[6], bool flip) : m_path(path), m_flip(flip)
{
    for (int i = 0; i < 6; ++i)
        m_matrix[i] = matrix[i];
}

// Matrix entries 4 and 5 are the translation. With {2, 0, 0, 3, 10, 20} the point (1, 1) lands at
// (12, 23).
void CSLPathBuilder::Point(double x, double y, double* outX, double* outY) const
{
    *outX = m_matrix[0] * x + m_matrix[2] * y + m_matrix[4];
    *outY = m_matrix[1] * x + m_matrix[3] * y + m_matrix[5];
}

// Maps a vector, not a point, so the translation plays no part and the result carries no sign.
double CSLPathBuilder::Length(double x, double y) const
{
    return std::hypot(m_matrix[0] * x + m_matrix[2] * y, m_matrix[1] * x + m_matrix[3] * y);
}

// An axis-parallel rectangle becomes a device rectangle from its corner and
// lengths; a turned or sheared one keeps its shape as a closed figure of its
// four mapped corners.
void CSLPathBuilder::Rectangle(double x, double y, double width, double height)
{
    double px, py;
    Point(x, y, &px, &py);
    // The test is exact. A quarter turn also takes this branch, because its entries 1 and 2 are
    // not zero.
    if (m_matrix[1] != 0 || m_matrix[2] != 0) {
        const double corners[3][2] = {{x + width, y}, {x + width, y + height}, {x, y + height}};
        m_path->StartFigure();
        m_path->MoveTo(px, py);
        for (const auto& corner : corners) {
            double cx, cy;
            Point(corner[0], corner[1], &cx, &cy);
            m_path->LineTo(cx, cy);
        }
        m_path->CloseFigure();
        m_buffer[0] = px;
        m_buffer[1] = py;
        return;
    }
    const double w = Length(width, 0);
    double h = Length(0, height);
    // Length gave h without a sign, so the flip is applied here. With py 100 and h 30, py becomes
    // 70 and the rectangle handed on spans 70 to 100.
    if (m_flip) {
        h = -h;
        py += h;
    }
    m_path->AddRectangle(px, py, w, std::fabs(h));
    m_buffer[0] = px;
    m_buffer[1] = py + h;
}

// A segment arrives as one item whose opcode counts, then items whose value counts; the other half
// of each item is ignored. A line is thus three calls: the opcode, x and y.
void CSLPathBuilder::Feed(int32_t opcode, double value)
{
    if (m_state == kIdle) {
        m_state = opcode;
        m_count = 0;
        // A close has no operands, so the builder must be idle again at once or the next opcode
        // would be taken for a value.
        if (opcode == 6) {
            m_path->CloseFigure();
            m_state = kIdle;
        }
        return;
    }
    if (m_state < 0 || m_state > 5)
        return;  // an unknown opcode: the rest is ignored
    ++m_count;
    double px = 0, py = 0;
    const bool even = m_count % 2 == 0;
    // Slot 8 holds x and later the width until its partner arrives; slots 2 and 3 keep the corner
    // meanwhile.
    if (m_state == 5) {
        if (m_count == 1 || m_count == 3) {
            m_buffer[8] = value;
            return;
        }
        if (m_count == 2) {
            m_buffer[2] = m_buffer[8];
            m_buffer[3] = value;
            return;
        }
        Rectangle(m_buffer[2], m_buffer[3], m_buffer[8], value);
        m_state = kIdle;
        m_count = 0;
        return;
    }
    if (!even) {
        m_buffer[8] = value;
        return;
    }
    Point(m_buffer[8], value, &px, &py);
    bool done = false;
    switch (m_state) {
    case 0:
        m_path->StartFigure();
        m_path->MoveTo(px, py);
        m_buffer[0] = px;
        m_buffer[1] = py;
        m_state = kIdle;
        m_count = 0;
        return;
    case 1:
        m_path->LineTo(px, py);
        done = true;
        break;
    case 2:
        if (m_count < 6) {
            m_buffer[m_count] = px;  // counts 2 and 4: controls 1 and 2 at [2],[3] and [4],[5]
            m_buffer[m_count + 1] = py;
        } else {
            m_path->CubicTo(m_buffer[2], m_buffer[3], m_buffer[4], m_buffer[5], px, py);
            done = true;
        }
        break;
    case 3:
        // This curve gives no first control point: the current point in slots 0 and 1 stands in
        // for it.
        if (m_count == 2) {
            m_buffer[4] = px;
            m_buffer[5] = py;
        } else {
            m_path->CubicTo(m_buffer[0], m_buffer[1], m_buffer[4], m_buffer[5], px, py);
            done = true;
        }
        break;
    case 4:
        // Here the end point also serves as the second control point.
        if (m_count == 2) {
            m_buffer[2] = px;
            m_buffer[3] = py;
        } else {
            m_path->CubicTo(m_buffer[2], m_buffer[3], px, py, px, py);
            done = true;
        }
        break;
    default:
        break;
    }
    // The end point becomes the current point that a later opcode 3 starts from.
    if (done) {
        m_state = kIdle;
        m_count = 0;
        m_buffer[0] = px;
        m_buffer[1] = py;
    }
}
