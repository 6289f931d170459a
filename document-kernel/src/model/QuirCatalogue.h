#pragma once
// The catalogue of model classes: per class its node kind, resource type and
// the interface identifiers its CastTo answers. The node classes implement
// these numbers; tests hold each class to its row.
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

struct QuirClassEntry {
    std::string_view name;          // the class name after its C / CQuir prefix
    int32_t kind;                   // GetKind
    int32_t resourceType;           // 0 for no resource
    std::vector<int32_t> ownView;   // view identifiers the class itself introduces
    std::vector<int32_t> ownWrite;  // write and auxiliary identifiers
    std::vector<int32_t> inherited; // identifiers answered through base classes
    bool partAdapter;               // its writer adapter is a part adapter
    bool viewLeftToDerived;         // its own view identifier is answered by derived classes
};

const std::vector<QuirClassEntry>& QuirCatalogue();
// The entry of a class by name; null for an unknown name.
const QuirClassEntry* FindQuirClass(std::string_view name);
// The identifiers an instance of the class answers (0 included); empty for
// classes that derived classes stand in for.
std::vector<int32_t> QuirAnsweredIds(const QuirClassEntry& entry);
