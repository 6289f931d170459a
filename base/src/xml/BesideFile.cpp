/*
 * Creates the temporary file under a random name next to the target, then renames or removes it.
 * Construction reports failure through Ok(), because m_temp is filled only once the file exists.
 */
#include "BesideFile.h"

#include <platform/CodePage.h>

#include <cstdio>
#include <random>

namespace xmlutf {

BesideFile::BesideFile(const char16_t* target) {
  if (!target || !*target)
    return;
  auto native = platform::Utf16ToUtf8(target, platform::OnInvalid::Fail);
  if (!native)
    return;
  m_target = *native;
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".~%08x", static_cast<unsigned>(random()));
    std::string candidate = m_target + suffix;
    // The x mode makes fopen fail on an existing name, so no other file is overwritten and the
    // next attempt draws a new suffix.
    if (FILE* file = std::fopen(candidate.c_str(), "wbx")) {
      std::fclose(file);
      m_tempNative = candidate;
      m_temp = platform::Utf8ToUtf16(candidate).value_or(std::u16string());
      if (m_temp.empty())
        std::remove(candidate.c_str());
      return;
    }
  }
}

BesideFile::~BesideFile() {
  if (!m_committed && !m_tempNative.empty())
    std::remove(m_tempNative.c_str());
}

bool BesideFile::Commit() {
  if (!Ok() || std::rename(m_tempNative.c_str(), m_target.c_str()) != 0)
    return false;
  m_committed = true;
  return true;
}

}  // namespace xmlutf
