#pragma once
// What the installed-font source read from fontconfig and the font files,
// kept in the user's cache folder so that the next process can answer without
// loading fontconfig's configuration. A snapshot is used only while every
// file and folder it was made from is as it was (kind, size, time, inode) and
// the environment that steers fontconfig is the same.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/FontNameTable.h"

namespace fontsnapshot {

// One face of the listing, in fontconfig's order.
struct Face {
    std::vector<std::string> families;  // every family name, UTF-8, the first the primary one
    std::string style;                  // UTF-8
    EnumeratedFont font;                // what the source hands out
};

// A file or folder the listing depends on, as it stood.
struct Dependency {
    std::string path;
    bool exists = false;
    bool folder = false;
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;
    std::uint64_t inode = 0;

    bool operator==(const Dependency&) const = default;
};

struct Snapshot {
    std::string key;
    std::vector<Dependency> dependencies;
    std::vector<Face> faces;
};

// The state of a path now (a missing one is a state too).
Dependency Observe(const std::string& path);
// The environment and library version a listing depends on.
std::string CurrentKey();
// True when the key matches and no dependency has changed.
bool IsCurrent(const Snapshot& snapshot, const std::string& key);

std::string Serialize(const Snapshot& snapshot);
// nullopt for anything that is not a whole snapshot of this version.
std::optional<Snapshot> Parse(std::string_view bytes);

// <cache folder>/InstalledFonts.cache, or empty without a home folder.
std::string SnapshotPath();

}  // namespace fontsnapshot
