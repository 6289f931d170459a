#pragma once
// The calls of an XML writer as bytes (the beside writer's blocks, the call
// spill's file): a tag, then values as their bytes and texts as a length,
// their units and a terminating zero; every entry starts at an even offset,
// so wide text lies where char16_t may.
#include <base/GeoRect.h>
#include <base/XmlWriter.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace xmlutf {

enum Call : uint8_t {
  kStartElement,
  kEndElement,
  kBeginAttribute,
  kEndAttribute,
  kColorARGB,
  kColorRGB,
  kColorPacked,
  kRect,
  kMatrix,
  kPoint,
  kLong,
  kDouble,
  kInt,
  kBool,
  kText,
  kNullText,
  kAnsiText,
  kNullAnsiText,
};

struct Block {
  std::unique_ptr<char[]> bytes;
  size_t size = 0;
  size_t capacity = 0;
};

// Appends one call to a block: a tag, then values as their bytes and texts
// as a length, their units and a terminating zero.
class CallWriter {
public:
  explicit CallWriter(Block& block) : m_block(block) {}
  template <typename... T>
  void Values(Call call, const T&... values) {
    constexpr size_t size = Even(sizeof(uint16_t) + (sizeof(T) + ... + 0));
    char* out = Room(size);
    Put(out, static_cast<uint16_t>(call));
    (Put(out, values), ...);
  }
  // Values of even sizes may go ahead of the text (its units stay at an even offset).
  template <typename... T>
  void Wide(Call call, const char16_t* text, size_t length, const T&... ahead) {
    static_assert(((sizeof(T) % 2 == 0) && ...));
    char* out = Room(sizeof(uint16_t) + (sizeof(T) + ... + 0) + sizeof(uint32_t) + (length + 1) * sizeof(char16_t));
    Put(out, static_cast<uint16_t>(call));
    (Put(out, ahead), ...);
    Put(out, static_cast<uint32_t>(length));
    std::memcpy(out, text, length * sizeof(char16_t));
    std::memset(out + length * sizeof(char16_t), 0, sizeof(char16_t));
  }
  void Narrow(Call call, const char* text, size_t length) {
    char* out = Room(Even(sizeof(uint16_t) + sizeof(uint32_t) + length + 1));
    Put(out, static_cast<uint16_t>(call));
    Put(out, static_cast<uint32_t>(length));
    std::memcpy(out, text, length);
    out[length] = 0;
  }

  static constexpr size_t Even(size_t size) { return (size + 1) & ~size_t(1); }

private:
  template <typename T>
  static void Put(char*& out, const T& value) {
    std::memcpy(out, &value, sizeof value);
    out += sizeof value;
  }
  // `size` bytes at the block's end (grown for a large call); the room is
  // rounded up to an even size.
  char* Room(size_t size) {
    size = Even(size);
    if (m_block.size + size > m_block.capacity) {
      const size_t capacity = std::max(m_block.capacity * 2, m_block.size + size);
      auto grown = std::make_unique_for_overwrite<char[]>(capacity);
      if (m_block.size)
        std::memcpy(grown.get(), m_block.bytes.get(), m_block.size);
      m_block.bytes = std::move(grown);
      m_block.capacity = capacity;
    }
    char* out = m_block.bytes.get() + m_block.size;
    m_block.size += size;
    return out;
  }

  Block& m_block;
};

class CallReader {
public:
  explicit CallReader(const Block& block) : m_at(block.bytes.get()), m_end(block.bytes.get() + block.size) {}
  CallReader(const char* begin, const char* end) : m_at(begin), m_end(end) {}
  const char* Position() const { return m_at; }
  bool More() const { return m_at < m_end; }
  // The next call; its values follow in the order they were put.
  Call Tag() {
    m_entry = m_at;
    return static_cast<Call>(Value<uint16_t>());
  }
  template <typename T>
  T Value() {
    T value;
    std::memcpy(&value, m_at, sizeof value);
    m_at += sizeof value;
    return value;
  }
  const char16_t* Wide(int32_t& length) {
    length = static_cast<int32_t>(Value<uint32_t>());
    auto* text = reinterpret_cast<const char16_t*>(m_at);
    m_at += (static_cast<size_t>(length) + 1) * sizeof(char16_t);
    return text;
  }
  const char* Narrow(int32_t& length) {
    length = static_cast<int32_t>(Value<uint32_t>());
    const char* text = m_at;
    m_at += static_cast<size_t>(length) + 1;
    return text;
  }
  // Past the even padding of the call just read.
  void EndCall() { m_at = m_entry + CallWriter::Even(static_cast<size_t>(m_at - m_entry)); }

private:
  const char* m_at;
  const char* m_end;
  const char* m_entry = nullptr;
};

// Plays the call whose tag was just read into `to`; its code.
int32_t PlayCall(IXmlWriter& to, CallReader& in, Call call);

}  // namespace xmlutf
