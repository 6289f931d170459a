#pragma once
// Pieces of the book information that CZulDocBuilder::WriteBookInfo writes.
#include <cstdint>
#include <ctime>
#include <string>

#include "qob/QOBDocInfo.h"

struct ZidBookInfo;

// "year-month-day" of the UTC date, in decimal without leading zeros.
std::u16string FormatCreationDate(std::time_t when);
// The product edition's display name for the machine setting's short code
// ("STD", "PRO", "ENT"); the standard edition when the code is missing,
// the code itself when it is unknown.
std::u16string EditionName(const std::string* code);
// Author and title of a ZID book; from version index 1 on also its custom
// information, each only when non-empty.
void ApplyZidBookInfo(IQOBDocInfo* info, const ZidBookInfo& book, int32_t versionIndex);
