#pragma once
// EKPageDocument: the parsed form of one spine item. The page parser fills it;
// the package layer needs only its anchors (id -> piece index) and title.
#include "base/WideString.h"

#include <cstdint>
#include <map>
#include <string>

struct EKPageDocument {
    virtual ~EKPageDocument() = default;
    std::map<std::u16string, int32_t> anchors;
    CWideString title;
};
