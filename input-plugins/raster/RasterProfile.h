#pragma once
// The conversion method in the host's profile file: key "JPGSELECTMETHOD"
// with "TRUE" (streamed) or "FALSE" (buffered).

namespace ipn {

void SaveMethodToProfile(int method, const char* profilePath, const char* section);
// The method read back; any other text than TRUE or FALSE (in any case)
// keeps `current`.
int RestoreMethodFromProfile(int current, const char* profilePath, const char* section);

}  // namespace ipn
