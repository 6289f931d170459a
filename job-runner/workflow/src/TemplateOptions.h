#pragma once
// The conversion core's option block made from a job source's template
// object: the page, image, font, text-input and structure settings the
// template files carry. Without a template object the block takes the
// template defaults (A4, 150/150/300 dpi images, container version 1, ...).
#include "jobdeck/JobTemplate.h"
#include "quircore/ConvertOptions.h"

namespace workflow {

void FillConvertOptions(const jobdeck::CParaTPLX* tpl, ConvertOptions& options);

}  // namespace workflow
