#pragma once
// CXmlCallSpill: the calls made on an XML writer, kept in an unnamed file
// (gone with the spill, whatever becomes of the process) and played back in
// the order recorded into another writer, so a long part can be written as
// it grows and coded at the end without its text or its objects in memory.
// The calls are kept as the beside writer copies them (values as values, so
// the writer played into formats them as if it had been called itself) in
// blocks of about 16 KB; playing reads one block at a time. One thread at a
// time.
#include <base/XmlWriter.h>

#include <cstdint>
#include <memory>
#include <string>

class CXmlCallSpill {
public:
  CXmlCallSpill();
  ~CXmlCallSpill();
  CXmlCallSpill(const CXmlCallSpill&) = delete;
  CXmlCallSpill& operator=(const CXmlCallSpill&) = delete;

  // Makes the file in `folder` (a UTF-8 path); false when it cannot be made
  // there or the spill is open already.
  bool Open(const std::string& folder);
  bool IsOpen() const;
  // The writer whose calls are recorded (null while closed). It needs no
  // StartDocument; WriteStream and WriteRaw are not taken (code 1). A call
  // answers 8 without memory and 1 once writing the file failed.
  IXmlWriter* Recorder();
  // The bytes of calls recorded so far: the calls between two marks are
  // played by Play(first mark, difference).
  int64_t Mark() const;
  // Plays the `length` bytes of calls from mark `start` into `writer`: 0,
  // the first code a call answered, or 1 when the file cannot be read or the
  // span does not lie on whole calls. Spans played in the order recorded
  // read each block once.
  int32_t Play(IXmlWriter& writer, int64_t start, int64_t length);

private:
  struct State;
  std::unique_ptr<State> m_state;
};
