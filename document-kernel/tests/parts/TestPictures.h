#pragma once
// Small pictures that the drawing tests place on their pages.
#include <cstdint>
#include <string>

// A 2 x 1 BMP of 24 bits: a blue pixel, then a green one.
inline std::string TwoPixelBmp()
{
    const uint8_t bytes[] = {'B', 'M', 62, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,  // file header
                             40, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 8, 0, 0, 0,
                             0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // info header
                             255, 0, 0, 0, 255, 0, 0, 0};                      // B G R, B G R, padding
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}
