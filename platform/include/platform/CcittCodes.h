#pragma once
// The run-length codes of CCITT Group 3 and 4 fax coding (white and black
// terminating and make-up codes, the shared extended make-up codes) and the
// two-dimensional mode codes, as bit strings: the one table of the fax
// decoder and the fax encoder.
#include <cstdint>

struct CcittCode {
    const char* bits;
    int32_t value;  // run length, or the mode of a mode code
};

// Modes of the two-dimensional codes.
enum CcittMode : int32_t {
    CCITT_PASS = 100,
    CCITT_HORIZONTAL = 101,
    CCITT_V0 = 110,  // vertical modes: CCITT_V0 + offset (-3 .. 3)
};

// Each colour: 64 terminating codes (runs 0-63), 27 make-up codes (64-1728)
// and the 13 extended make-up codes (1792-2560), in order of run length.
inline constexpr int32_t kCcittRunCodeCount = 104;
extern const CcittCode kCcittWhiteCodes[kCcittRunCodeCount];
extern const int32_t kCcittWhiteCount;
extern const CcittCode kCcittBlackCodes[kCcittRunCodeCount];
extern const int32_t kCcittBlackCount;
extern const CcittCode kCcittModeCodes[];
extern const int32_t kCcittModeCount;
