#pragma once
// The engine selection of one conversion: the engine for the source's
// extension converts into the builder, then the book information is written.
#include <cstdint>

class CGLAEstimateEngine;
class CZulDocBuilder;
struct ConvertContext;
struct ConvertOptions;

// 0 or the code of the first failure: 16386 without context or source, for
// an unknown extension, an engine not built, or a source path that does not
// fit the options' copy (260 units); the engine's own codes.
int32_t SelectAndRunEngine(ConvertContext* context, CZulDocBuilder* builder, CGLAEstimateEngine* estimator,
                           ConvertOptions* options);
