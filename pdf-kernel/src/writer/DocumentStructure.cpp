// Page tree, catalog, merged name trees and form fields of a written file.
#include "writer/DocumentStructure.h"

#include <algorithm>
#include <cstring>

#include "hul/Document.h"

namespace {

// The keys of the Names dictionary that are carried over, in this order.
const char* const kNameTreeKeys[] = {"Dests", "Pages", "Templates", "URLS", "IDS", "JavaScript", "AP"};

// Name trees nest at most this deep.
constexpr int32_t kMaxMergedNameDepth = 64;

// Writes the document-level objects as PDF text through one object writer, after gathering names
// and form fields from the source documents. CollectDocumentNames copies the named values and
// fills sorted buckets; CollectFields keeps the fields already written under the same number map.
// WriteNamesDictionary and WriteAcroForm turn these into objects and store their numbers.
// WriteCatalog reads those numbers, so it has to run after both. Each object's offset is recorded
// just before its text is put out.
std::string RefText(int32_t number)
{
    return PdfNumberText(number) + " 0 R";
}

}  // namespace

// Parentheses and backslashes are escaped so that the string ends at the closing parenthesis added
// here. A carriage return needs its escape too, since a PDF reader takes a raw one inside a
// literal string as a line feed.
std::string PdfStringText(const std::string& bytes)
{
    std::string text = "(";
    for (unsigned char c : bytes) {
        switch (c) {
        case '\b': text += "\\b"; break;
        case '\t': text += "\\t"; break;
        case '\n': text += "\\n"; break;
        case '\f': text += "\\f"; break;
        case '\r': text += "\\r"; break;
        case '(': text += "\\("; break;
        case ')': text += "\\)"; break;
        case '\\': text += "\\\\"; break;
        default:
            if (c < 0x20 || c > 0x7E) {
                // Octal codes are written with all three digits, so a digit that follows in the
                // text is not read as part of the code. Byte 0xE9 gives 3, 5 and 1, thus \351.
                text += '\\';
                text += static_cast<char>('0' + (c >> 6));
                text += static_cast<char>('0' + ((c >> 3) & 7));
                text += static_cast<char>('0' + (c & 7));
            } else {
                text += static_cast<char>(c);
            }
        }
    }
    return text + ")";
}

bool CPdfDocumentStructure::WritePageTree()
{
    m_writer->RecordOffset(kPageTreeNumber, 0);
    std::string text = PdfNumberText(kPageTreeNumber) + " 0 obj\r<<\r/Type /Pages\r/Kids [";
    for (size_t i = 0; i < m_pages.size(); ++i) {
        if (i)
            text += ' ';
        text += RefText(m_pages[i]);
    }
    // The tree is flat, so the number of kids is also the page count.
    text += "]\r/Count " + PdfNumberText(static_cast<int64_t>(m_pages.size())) + "\r>>\rendobj\r";
    return m_writer->Put(text);
}

bool CPdfDocumentStructure::WriteCatalog()
{
    m_writer->RecordOffset(kCatalogNumber, 0);
    std::string text = PdfNumberText(kCatalogNumber) + " 0 obj\r<<\r/Type /Catalog\r/Pages " +
                       RefText(kPageTreeNumber) + "\r";
    // Zero means that no such object was written, and the catalog then leaves the entry out.
    if (m_acroFormNumber != 0)
        text += "/AcroForm " + RefText(m_acroFormNumber) + "\r";
    if (m_namesNumber != 0)
        text += "/Names " + RefText(m_namesNumber) + "\r";
    text += ">>\rendobj\r";
    return m_writer->Put(text);
}

// Buckets keep the order of their first use, which is also their order in the Names dictionary.
// Each is allocated on its own, so a returned pointer stays good while the vector grows, until
// WriteNamesDictionary clears it.
PdfNameBucket* CPdfDocumentStructure::FindOrCreateBucket(const std::string& key)
{
    for (auto& bucket : m_buckets)
        if (bucket->key == key)
            return bucket.get();
    m_buckets.push_back(std::make_unique<PdfNameBucket>());
    m_buckets.back()->key = key;
    return m_buckets.back().get();
}

bool CPdfDocumentStructure::InsertNameEntry(PdfNameBucket* bucket, PdfNameEntry entry)
{
    auto& entries = bucket->entries;
    // Names compare as unsigned bytes, whole (a prefix first).
    auto less = [](const PdfNameEntry& a, const std::string& b) {
        return std::lexicographical_compare(a.name.begin(), a.name.end(), b.begin(), b.end(),
                                            [](char x, char y) { return static_cast<uint8_t>(x) < static_cast<uint8_t>(y); });
    };
    // Names that arrive in order are appended without a search. With "a" and "c" present, "d" goes
    // straight to the end, "b" is searched and lands before "c", and a second "c" finds its equal
    // and is refused.
    auto it = entries.empty() || less(entries.back(), entry.name)
                  ? entries.end()
                  : std::lower_bound(entries.begin(), entries.end(), entry.name, less);
    if (it != entries.end() && it->name == entry.name)
        return false;
    entries.insert(it, std::move(entry));
    return true;
}

bool CPdfDocumentStructure::CollectDocumentNames(CDLDoc* document, CPdfNumberMap* map)
{
    if (!document || !map || !document->GetXRef())
        return false;
    CHULObjectHandle catalog = document->GetCatalog();
    if (catalog.GetType() != PDFOBJ_DICTIONARY)
        return false;
    // The catalog's own Dests is read before the Names dictionary and shares a bucket with the
    // Dests tree there, so on equal names the catalog's entry stays.
    CHULObjectHandle dests = catalog.DictGetResolvedByName("Dests");
    if (dests.GetType() == PDFOBJ_DICTIONARY)
        CollectNameTree(document, dests, FindOrCreateBucket("Dests"), map, 0);
    CHULObjectHandle names = catalog.DictGetResolvedByName("Names");
    if (names.GetType() != PDFOBJ_DICTIONARY)
        return true;
    for (const char* key : kNameTreeKeys) {
        CHULObjectHandle tree = names.DictGetResolvedByName(key);
        if (tree.GetType() == PDFOBJ_DICTIONARY)
            CollectNameTree(document, tree, FindOrCreateBucket(key), map, 0);
    }
    return true;
}

void CPdfDocumentStructure::CollectNameTree(CDLDoc* document, const CHULObjectHandle& node, PdfNameBucket* bucket,
                                            CPdfNumberMap* map, int32_t depth)
{
    if (depth > kMaxMergedNameDepth || m_writer->Failed())
        return;
    // A node met before (kids shared or looping) is read once.
    if (depth == 0)
        m_namesVisited.clear();
    // The set is emptied at the root of each tree, so a node reached again under another key is
    // still read for that bucket.
    if (node.GetBody() && !m_namesVisited.insert(node.GetBody()).second)
        return;
    CHULObjectHandle names = node.DictGetResolvedByName("Names");
    // A node with a Names array counts as a leaf, and its Kids are not looked at.
    if (names.GetType() == PDFOBJ_ARRAY) {
        CollectNamePairs(document, names, bucket, map);
        return;
    }
    CHULObjectHandle kids = node.DictGetResolvedByName("Kids");
    if (kids.GetType() == PDFOBJ_ARRAY) {
        for (int32_t i = 0; i < kids.ArrayGetCount(); ++i) {
            CHULObjectHandle kid = kids.ArrayGetAt(i);
            if (kid.GetType() == PDFOBJ_DICTIONARY)
                CollectNameTree(document, kid, bucket, map, depth + 1);
        }
        return;
    }
    // A node with neither array adds nothing, except at the root of the Dests bucket, where it is
    // taken as a plain dictionary.
    if (depth != 0 || bucket->key != "Dests")
        return;
    // The catalog's own Dests dictionary: each key names a destination.
    CHULObjectHandle pairs;
    // The dictionary is recast as a flat key and value array so that CollectNamePairs can handle
    // both forms. Values go in raw, so that a reference stays a reference and its object number
    // can be mapped.
    pairs.InitArray(nullptr, false, 0, 0);
    for (int32_t i = 0; i < node.DictGetCount(); ++i) {
        const char* key = node.DictGetKeyAt(i);
        CHULObjectHandle name;
        name.InitString(nullptr, false, 0, 0, key, static_cast<int32_t>(std::strlen(key)));
        pairs.ArrayAdd(name);
        pairs.ArrayAdd(node.DictGetRawValueAt(i));
    }
    CollectNamePairs(document, pairs, bucket, map);
}

void CPdfDocumentStructure::CollectNamePairs(CDLDoc* document, const CHULObjectHandle& names, PdfNameBucket* bucket,
                                             CPdfNumberMap* map)
{
    CILXRefTable* table = document->GetXRef();
    // Keys and values alternate; a lone last element is dropped, so 5 elements give 2 pairs.
    const int32_t count = names.ArrayGetCount() / 2;
    for (int32_t i = 0; i < count && !m_writer->Failed(); ++i) {
        CHULObjectHandle key = names.ArrayGetRawAt(2 * i).Resolved(table);
        CHULObjectHandle value = names.ArrayGetRawAt(2 * i + 1);
        if (key.GetType() != PDFOBJ_STRING || value.IsNone() || value.IsNull())
            continue;
        PdfNameEntry entry;
        entry.name = key.GetStringBytes();
        if (value.GetType() == PDFOBJ_REFERENCE) {
            int32_t number = 0;
            // The map ties old object numbers to new ones. The new number is entered before the
            // object is written, so later pairs that refer to the same object reuse it.
            if (!map->Find(value.GetRefObjNum(), &number)) {
                number = m_writer->Allocate();
                map->Add(value.GetRefObjNum(), value.GetRefGenNum(), number, 0);
            }
            entry.number = number;
            // A mapped number may already have its object in the file, for instance from an
            // earlier name; writing it again would give two objects one number.
            if (!m_writer->IsWritten(number)) {
                CHULObjectHandle object;
                value.FetchFromXRef(&object, table);
                if (!object.IsNone())
                    PdfWriteObject(m_writer, number, object, map);
            }
        } else {
            // A value stored in the tree itself becomes an object of its own.
            entry.number = m_writer->Allocate();
            PdfWriteObject(m_writer, entry.number, value, map);
        }
        // The result is ignored: for a name already in the bucket the earlier entry stands.
        InsertNameEntry(bucket, std::move(entry));
    }
}

// Both low and high are inclusive. The entries are sorted, so these two hold the least and
// greatest names of the leaf, which is what Limits has to state.
bool CPdfDocumentStructure::WriteNameLeaf(const PdfNameBucket& bucket, size_t low, size_t high, int32_t number)
{
    m_writer->RecordOffset(number, 0);
    std::string text = PdfNumberText(number) + " 0 obj\r<<\r/Limits [" + PdfStringText(bucket.entries[low].name) +
                       PdfStringText(bucket.entries[high].name) + "]\r/Names [";
    for (size_t i = low; i <= high; ++i)
        text += PdfStringText(bucket.entries[i].name) + " " + RefText(bucket.entries[i].number) + " ";
    text += "]\r>>\rendobj\r";
    return m_writer->Put(text);
}

bool CPdfDocumentStructure::WriteNameNode(const Node& node)
{
    m_writer->RecordOffset(node.number, 0);
    std::string text = PdfNumberText(node.number) + " 0 obj\r<<\r/Kids [";
    for (int32_t kid : node.kids)
        text += RefText(kid) + " ";
    text += "]\r/Limits [" + PdfStringText(node.first) + PdfStringText(node.last) + "]\r>>\rendobj\r";
    return m_writer->Put(text);
}

// Builds the tree from the leaves up. With 300 names, 19 leaves are written, the last holding 12
// names; they go under two nodes of 16 and 3 kids, and one parent above these becomes the root.
// Even 5 names give a node above their single leaf. On a failed write root is left unset.
bool CPdfDocumentStructure::WriteNameTree(const PdfNameBucket& bucket, int32_t* root)
{
    const size_t n = bucket.entries.size();
    if (n == 0)
        return false;
    std::vector<Node> level;
    Node current;
    current.first = bucket.entries[0].name;
    current.number = m_writer->Allocate();
    for (size_t low = 0; low < n; low += kFanOut) {
        const size_t high = std::min(low + kFanOut - 1, n - 1);
        const int32_t leaf = m_writer->Allocate();
        if (!WriteNameLeaf(bucket, low, high, leaf))
            return false;
        // A full node is set aside only once a further leaf has come, so exactly 16 leaves end in
        // one node and no empty one is left over.
        if (current.kids.size() == kFanOut) {
            level.push_back(std::move(current));
            current = Node();
            current.first = bucket.entries[low].name;
            current.number = m_writer->Allocate();
        }
        current.kids.push_back(leaf);
        current.last = bucket.entries[high].name;
    }
    level.push_back(std::move(current));
    // Each round makes the parents of the current level, then writes the level. A level of one
    // node gets no parents, which marks it as the root and ends the loop.
    while (true) {
        std::vector<Node> parents;
        if (level.size() > 1) {
            for (size_t i = 0; i < level.size(); i += kFanOut) {
                const size_t end = std::min(i + kFanOut, level.size());
                Node parent;
                parent.first = level[i].first;
                parent.last = level[end - 1].last;
                parent.number = m_writer->Allocate();
                for (size_t k = i; k < end; ++k)
                    parent.kids.push_back(level[k].number);
                parents.push_back(std::move(parent));
            }
        }
        for (const Node& node : level)
            if (!WriteNameNode(node))
                return false;
        if (parents.empty()) {
            *root = level.front().number;
            return true;
        }
        level = std::move(parents);
    }
}

bool CPdfDocumentStructure::WriteNamesDictionary()
{
    std::string lines;
    for (const auto& bucket : m_buckets) {
        int32_t root = 0;
        if (WriteNameTree(*bucket, &root))
            lines += "/" + bucket->key + " " + RefText(root) + "\r";
    }
    // Cleared whatever the outcome, so the next call starts without names.
    m_buckets.clear();
    if (lines.empty())
        return !m_writer->Failed();
    m_namesNumber = m_writer->Allocate();
    m_writer->RecordOffset(m_namesNumber, 0);
    return m_writer->Put(PdfNumberText(m_namesNumber) + " 0 obj\r<<\r" + lines + ">>\rendobj\r");
}

bool CPdfDocumentStructure::CollectFields(CDLDoc* document, CPdfNumberMap* map)
{
    if (!document || !map)
        return false;
    CHULObjectHandle catalog = document->GetCatalog();
    if (catalog.GetType() != PDFOBJ_DICTIONARY)
        return false;
    CHULObjectHandle form = catalog.DictGetResolvedByName("AcroForm");
    if (form.GetType() != PDFOBJ_DICTIONARY)
        return false;
    CHULObjectHandle fields = form.DictGetResolvedByName("Fields");
    if (fields.GetType() != PDFOBJ_ARRAY)
        return false;
    for (int32_t i = 0; i < fields.ArrayGetCount(); ++i) {
        // Taken raw, because the old object number is needed here, not the field's content.
        CHULObjectHandle field = fields.ArrayGetRawAt(i);
        int32_t number = 0;
        // A direct field has no number of its own; it gets 0 and is passed over below.
        const int32_t old = field.GetType() == PDFOBJ_REFERENCE ? field.GetRefObjNum()
                            : field.IsIndirect()                ? field.GetObjNum()
                                                                : 0;
        // Only fields whose objects came along with a page.
        if (old != 0 && map->Find(old, &number) && m_writer->IsWritten(number) &&
            std::find(m_fields.begin(), m_fields.end(), number) == m_fields.end())
            m_fields.push_back(number);
    }
    return true;
}

bool CPdfDocumentStructure::WriteAcroForm()
{
    // Without fields the stored number stays 0 and no form object is made.
    if (m_fields.empty())
        return !m_writer->Failed();
    m_acroFormNumber = m_writer->Allocate();
    m_writer->RecordOffset(m_acroFormNumber, 0);
    std::string text = PdfNumberText(m_acroFormNumber) + " 0 obj\r<<\r/Fields [";
    for (int32_t number : m_fields)
        text += RefText(number) + " ";
    return m_writer->Put(text + "]\r>>\rendobj\r");
}
