#pragma once
// hul_pdf annots: a page's annotations listed as JSON, and edited by a script
// through the public annotation interfaces, then saved.
#include <string>
#include <vector>

int HulAnnots(const std::vector<std::string>& args);
