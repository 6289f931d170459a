/*
 * Collects nodes and roots in memory and turns them into a complete schema file on request. Nodes
 * are added first, and the index returned is then used to link them with Attr, Child and Root.
 * Links are not validated, which lets tests produce files that a reader has to refuse.
 */
#pragma once
// Test helper: writes binary schema files byte by byte from a node list, with
// an identifier derived from the content (so distinct schemas never share a
// cache entry). Independent of the library's reader.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

class BsgBuilder {
public:
  // These values are written as the kind byte of a node and must match what the reader expects.
  enum { kAttribute = 1, kElement = 2, kSequence = 3, kChoice = 4, kAll = 5 };
  enum { kBool = 0, kInt = 1, kReal = 2, kText = 4, kNone = 255 };

  int Attribute(const std::string& name, int type, bool required) {
    return Add({kAttribute, name, type, required, 0, 0, false, {}, {}});
  }
  int Element(const std::string& name, int type, int min = 1, int max = 1, bool text = false) {
    return Add({kElement, name, type, false, min, max, text, {}, {}});
  }
  int Group(int kind, int min = 1, int max = 1) { return Add({kind, "", 0, false, min, max, false, {}, {}}); }
  // The element must already exist, as it indexes m_nodes unchecked; the attribute is just a
  // number to write and may be out of range.
  BsgBuilder& Attr(int element, int attribute) {
    m_nodes[size_t(element)].attributes.push_back(attribute);
    return *this;
  }
  BsgBuilder& Child(int parent, int child) {
    m_nodes[size_t(parent)].children.push_back(child);
    return *this;
  }
  BsgBuilder& Root(int node) {
    m_roots.push_back(node);
    return *this;
  }

  // Builds the body first, because the identifier that precedes it in the file is hashed from it.
  // The output is 22 header bytes, 16 identifier bytes, then the node count, the nodes and the
  // root list.
  std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> body;
    PutInt(body, int32_t(m_nodes.size()));
    for (const auto& n : m_nodes) {
      body.push_back(uint8_t(n.kind));
      if (n.kind == kAttribute || n.kind == kElement) {
        PutInt(body, int32_t(n.name.size()));
        // One byte becomes one little-endian UTF-16 unit, so names can hold U+0000 to U+00FF. The
        // length written before counts units, not bytes.
        for (char c : n.name) {
          body.push_back(uint8_t(c));
          body.push_back(0);
        }
        body.push_back(uint8_t(n.type));
      }
      if (n.kind == kAttribute) {
        body.push_back(n.required ? 1 : 0);
        // An attribute record ends here; limits and lists follow only for elements and groups.
        continue;
      }
      PutInt(body, n.min);
      PutInt(body, n.max);
      if (n.kind == kElement) {
        body.push_back(n.text ? 1 : 0);
        PutList(body, n.attributes);
      }
      PutList(body, n.children);
    }
    PutList(body, m_roots);
    // Identifier: two FNV-1a 64-bit hashes of the content.
    uint64_t h1 = 1469598103934665603ull, h2 = 1099511628211ull * 7;
    for (uint8_t b : body) {
      h1 = (h1 ^ b) * 1099511628211ull;
      // The added constant and the other start value keep the second half from repeating the
      // first, since the multiplier is the same.
      h2 = (h2 ^ b) * 0x100000001b3ull + 0x9e37;
    }
    std::vector<uint8_t> file(22, 'H');
    for (int i = 0; i < 8; ++i)
      file.push_back(uint8_t(h1 >> (8 * i)));
    for (int i = 0; i < 8; ++i)
      file.push_back(uint8_t(h2 >> (8 * i)));
    file.insert(file.end(), body.begin(), body.end());
    return file;
  }

  std::filesystem::path Write(const std::filesystem::path& path) const {
    auto bytes = Bytes();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
  }

  static void PutInt(std::vector<uint8_t>& out, int32_t v) {
    // Lowest byte first. Going through uint32_t makes the shift well defined for negatives, so -1
    // is written as FF FF FF FF.
    for (int i = 0; i < 4; ++i)
      out.push_back(uint8_t(uint32_t(v) >> (8 * i)));
  }

private:
  // Filled by position in the brace lists above, so reordering members such as min and max would
  // compile and silently swap values.
  struct Node {
    int kind;
    std::string name;
    int type;
    bool required;
    int min, max;
    bool text;
    std::vector<int> attributes, children;
  };
  int Add(Node n) {
    m_nodes.push_back(std::move(n));
    return int(m_nodes.size()) - 1;
  }
  // A list is its count followed by the indexes, in the order they were added.
  static void PutList(std::vector<uint8_t>& out, const std::vector<int>& list) {
    PutInt(out, int32_t(list.size()));
    for (int v : list)
      PutInt(out, v);
  }
  std::vector<Node> m_nodes;
  std::vector<int> m_roots;
};
