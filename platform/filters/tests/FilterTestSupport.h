#pragma once
// Running a decoder of the filter layer over bytes in memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "filters/FilterLibrary.h"

struct FilterSource {
    std::string data;
    size_t at = 0;
};

inline int FilterSourceRead(void* context, uint8_t* buffer, int32_t size, int32_t* count)
{
    auto* source = static_cast<FilterSource*>(context);
    const size_t n = std::min<size_t>(size, source->data.size() - source->at);
    std::copy_n(source->data.data() + source->at, n, buffer);
    source->at += n;
    *count = static_cast<int32_t>(n);
    return source->at < source->data.size() ? 1 : 0;
}

// The decoded bytes of data through decoder kind, asked for in pieces of
// piece bytes; *status gets the last decode call's answer.
inline std::string RunDecoder(int32_t kind, const std::string& data, const void* params = nullptr,
                              int32_t piece = 4096, int* status = nullptr)
{
    FilterSource source{data};
    IFilterCodec* codec = CreateDecoder(kind);
    EXPECT_NE(codec, nullptr) << kind;
    if (!codec)
        return {};
    EXPECT_NE(codec->InitDecoder(&source, FilterSourceRead), 0);
    std::string out;
    int rc = codec->Decode_Header(params);
    if (rc != -1) {
        for (;;) {
            std::string buffer(piece, '\0');
            int32_t length = piece;
            rc = codec->Decode(reinterpret_cast<uint8_t*>(buffer.data()), &length);
            out.append(buffer.data(), length);
            if (rc <= 0)
                break;
        }
    }
    if (status)
        *status = rc;
    DestroyDecoder(&codec);
    return out;
}
