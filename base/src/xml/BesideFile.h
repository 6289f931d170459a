#pragma once
// A new file written beside its target and renamed over it on Commit, so a
// failure never leaves a half-written target. The file is created with a
// unique name (exclusive creation); it is removed unless committed.
#include <string>

namespace xmlutf {

class BesideFile {
public:
  explicit BesideFile(const char16_t* target);
  ~BesideFile();
  BesideFile(const BesideFile&) = delete;
  BesideFile& operator=(const BesideFile&) = delete;

  bool Ok() const { return !m_temp.empty(); }
  const char16_t* TempPath() const { return m_temp.c_str(); }
  bool Commit();

private:
  std::string m_target;
  std::u16string m_temp;
  std::string m_tempNative;
  bool m_committed = false;
};

}  // namespace xmlutf
