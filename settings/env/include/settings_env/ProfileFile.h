#pragma once
// Section/key access to small INI files in the manner of the system profile
// functions: the file text (ANSI code page) is edited in place, keeping its
// other lines, comments and order. Names compare without case (ASCII letters);
// values lose surrounding blanks and one pair of enclosing quotes on reading.
// Every change rewrites the whole file beside it and renames it over the old.
#include <span>
#include <string>
#include <string_view>

#include "settings_env/FileIO.h"

class CProfileText;

enum ProfileResult : int
{
    kProfileOk = 0,
    kProfileBadArgument = -1,  // empty path or section, or a path too long
    kProfileIoError = -2,      // the file could not be read or replaced
    kProfileTooLarge = -3,     // the file exceeds the size the reader accepts
};

// The value of [section] key, at most maxUnits - 1 UTF-16 units (cut at a
// character boundary), or `defaultValue` (cut the same way) when missing.
std::u16string GetProfileText(std::u16string_view path, std::u16string_view section,
                              std::u16string_view key, std::u16string_view defaultValue,
                              std::size_t maxUnits);
// The same of a file loaded once, for several keys read together.
std::u16string GetProfileText(const CProfileText& file, std::u16string_view section,
                              std::u16string_view key, std::u16string_view defaultValue,
                              std::size_t maxUnits);

// Sets [section] key = value, creating the file, section or key. A null key
// removes the whole section; a null value removes the key. A Transient write
// skips the flush to the disk (see ReplaceFileAtomically).
int WriteProfileText(std::u16string_view path, std::u16string_view section,
                     const char16_t* key, const char16_t* value,
                     FileDurability durability = FileDurability::Durable);

// One key of a WriteProfileTexts call: a null value removes the key.
struct ProfileEntry
{
    const char16_t* key;
    const char16_t* value;
};

// Sets (or removes) the keys of [section] in order, as WriteProfileText would
// one by one, with one rewrite of the file for all of them; nothing is written
// when one is refused. A null key is a bad argument.
int WriteProfileTexts(std::u16string_view path, std::u16string_view section,
                      std::span<const ProfileEntry> entries,
                      FileDurability durability = FileDurability::Durable);
