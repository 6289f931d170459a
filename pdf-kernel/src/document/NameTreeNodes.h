#pragma once
// CPdfNameTreeNodes: the kids of a document's name tree nodes as lookups
// read them, kept per indirect node from the first read on: each kid, once a
// walk has reached it, with its Limits. A lookup answers as PdfLookupNameTree
// does (same walk order, Names before Kids, Limits, loop and depth rules)
// without resolving the kids and limits of the nodes it passes again. Nodes
// past kMaxNodes are read as PdfLookupNameTree reads them. The tree is taken
// to stay as read; not locked.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "hul/PdfValue.h"

class CPdfNameTreeNodes {
public:
    static constexpr size_t kMaxNodes = 16384;

    CHULObjectHandle Lookup(const CHULObjectHandle& root, std::string_view key);

private:
    struct Span {
        size_t at = 0;
        size_t length = 0;
    };
    struct Kid {
        bool read = false;
        bool limited = false;  // string Limits: keys outside them pass the kid by
        Span low, high;
        CHULObjectHandle node;  // resolved; none when no dictionary
    };
    struct Node {
        std::vector<Kid> kids;
        std::string text;  // the bytes of the limits
    };

    // Kid index of the node's Kids array, read on first use.
    static const Kid& KidAt(Node& node, const CHULObjectHandle& kids, size_t index);
    CHULObjectHandle Search(const CHULObjectHandle& dict, std::string_view key, int32_t depth,
                            std::set<int32_t>* seen);

    std::unordered_map<int32_t, Node> m_nodes;
};
