#pragma once
// A file written beside its target under a temporary name from mkstemp and
// renamed over the target by Commit. Until then the target is untouched; a
// writer destroyed without Commit removes its temporary file.

#include <cstddef>
#include <cstdio>
#include <string>

namespace velmont {

class CReplacingFile {
public:
  CReplacingFile() = default;
  CReplacingFile(const CReplacingFile&) = delete;
  CReplacingFile& operator=(const CReplacingFile&) = delete;
  ~CReplacingFile();

  // False when no temporary file can be made beside target (UTF-8 path).
  bool Open(const char* target);
  bool Write(const void* data, size_t size);
  // Flushes, closes and renames into place; false on any failure.
  bool Commit();

private:
  void Discard();

  std::string m_target;
  std::string m_temporary;
  FILE* m_file = nullptr;
};

}  // namespace velmont
