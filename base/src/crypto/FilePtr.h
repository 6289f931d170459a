/*
 * Closes a C stream when its owning pointer goes away; a null pointer, as from a failed fopen, is
 * not passed to fclose.
 */
#pragma once

#include <cstdio>
#include <memory>

namespace velmont {

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

}  // namespace velmont
