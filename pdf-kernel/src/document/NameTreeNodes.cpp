/*
 * Finds the value stored under a key in a PDF name tree, going depth first from the root. At each
 * node Search scans the Names pairs, then goes through the kids in order and descends into those
 * whose limits admit the key. KidAt resolves a kid the first time a search reaches it and stores
 * the result in m_nodes, which later lookups share. The set of visited nodes, by contrast, belongs
 * to a single lookup.
 */
#include "document/NameTreeNodes.h"

#include <algorithm>

#include "hul/PdfAction.h"
#include "hul/PdfNames.h"

namespace {

std::string_view StringBytesOf(const CHULObjectHandle& value)
{
    int32_t length = 0;
    const uint8_t* bytes = value.GetString(&length);
    return bytes != nullptr ? std::string_view(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length))
                            : std::string_view();
}

}  // namespace

CHULObjectHandle CPdfNameTreeNodes::Lookup(const CHULObjectHandle& root, std::string_view key)
{
    std::set<int32_t> seen;
    return Search(root, key, 0, &seen);
}

// Limits are stored as offsets into node.text, because appending later kids' limits can move the
// string's buffer and would leave views into it dangling.
const CPdfNameTreeNodes::Kid& CPdfNameTreeNodes::KidAt(Node& node, const CHULObjectHandle& kids, size_t index)
{
    Kid& kid = node.kids[index];
    if (kid.read)
        return kid;
    // Set before the type check, so a kid that is no dictionary is not resolved again. Its node
    // stays empty and Search skips it.
    kid.read = true;
    CHULObjectHandle value = kids.ArrayGetAt(static_cast<int32_t>(index));
    if (value.GetType() != PDFOBJ_DICTIONARY)
        return kid;
    const CHULObjectHandle limits = value.DictGet(PdfNames::Limits);
    if (limits.GetType() == PDFOBJ_ARRAY && limits.ArrayGetCount() >= 2) {
        const CHULObjectHandle low = limits.ArrayGetAt(0), high = limits.ArrayGetAt(1);
        // Both limits must be strings. Otherwise the kid counts as unlimited and is searched for
        // every key that reaches it.
        if (low.GetType() == PDFOBJ_STRING && high.GetType() == PDFOBJ_STRING) {
            kid.limited = true;
            auto keep = [&node](std::string_view bytes, Span* span) {
                span->at = node.text.size();
                span->length = bytes.size();
                node.text.append(bytes);
            };
            keep(StringBytesOf(low), &kid.low);
            keep(StringBytesOf(high), &kid.high);
        }
    }
    kid.node = std::move(value);
    return kid;
}

CHULObjectHandle CPdfNameTreeNodes::Search(const CHULObjectHandle& dict, std::string_view key, int32_t depth,
                                           std::set<int32_t>* seen)
{
    if (dict.GetType() != PDFOBJ_DICTIONARY || depth > kMaxNameTreeDepth)
        return CHULObjectHandle::Null();
    if (dict.IsIndirect() && !seen->insert(dict.GetObjNum()).second)
        return CHULObjectHandle::Null();  // a node met before: a loop
    const CHULObjectHandle names = dict.DictGet(PdfNames::Names);
    if (names.GetType() == PDFOBJ_ARRAY) {
        const int32_t count = names.ArrayGetCount();
        // Scans name and value pairs linearly, so unsorted names are still found. A last name
        // without a value is ignored.
        for (int32_t i = 0; i + 1 < count; i += 2) {
            const CHULObjectHandle name = names.ArrayGetAt(i);
            if (name.GetType() == PDFOBJ_STRING && StringBytesOf(name) == key)
                return names.ArrayGetAt(i + 1);
        }
    }
    const CHULObjectHandle kids = dict.DictGet(PdfNames::Kids);
    if (kids.GetType() != PDFOBJ_ARRAY)
        return CHULObjectHandle::Null();
    // Used for direct nodes, which have no number to be kept under, and for new nodes once the map
    // is full. It lasts for this call only.
    Node local;
    Node* node = &local;
    const auto found = dict.IsIndirect() ? m_nodes.find(dict.GetObjNum()) : m_nodes.end();
    if (found != m_nodes.end())
        node = &found->second;
    else if (dict.IsIndirect() && m_nodes.size() < kMaxNodes)
        node = &m_nodes[dict.GetObjNum()];
    if (node->kids.empty())
        node->kids.resize(static_cast<size_t>(std::max(0, kids.ArrayGetCount())));
    for (size_t i = 0; i < node->kids.size(); ++i) {
        const Kid& kid = KidAt(*node, kids, i);
        if (kid.node.GetType() != PDFOBJ_DICTIONARY)
            continue;
        // Kids whose Limits leave the key out are passed over.
        if (kid.limited && (key < std::string_view(node->text).substr(kid.low.at, kid.low.length) ||
                            key > std::string_view(node->text).substr(kid.high.at, kid.high.length)))
            continue;
        CHULObjectHandle value = Search(kid.node, key, depth + 1, seen);
        // An empty result does not end the search, since the limits of a later kid may admit the
        // key too.
        if (!value.IsNull() && !value.IsNone())
            return value;
    }
    return CHULObjectHandle::Null();
}
