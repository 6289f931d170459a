#pragma once
#include <cstdint>

namespace pixelcodec {

struct FaxCodeText {
    const char* bits;
    int32_t run;
};

// 64 terminating codes, 27 make-up codes (64-1728), 13 extended make-up codes (1792-2560).
inline constexpr int kFaxCodeCount = 104;
extern const FaxCodeText kFaxWhiteCodeText[kFaxCodeCount];
extern const FaxCodeText kFaxBlackCodeText[kFaxCodeCount];

}  // namespace pixelcodec
