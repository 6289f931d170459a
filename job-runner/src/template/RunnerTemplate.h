#pragma once
// jobrunner::CParaTPLX: the parameter template of a job source that the
// command line describes. It is the job-script library's template object
// (the job record hands that type to the workflow layer, which reads its
// fields) and keeps, besides, the application folder and file it was read for.
//
// The loading functions work on any template object, also on those the
// job-script library made for a job script. A template that cannot be found
// or used leaves the reason in the object's Problem (and its file in
// FilePath); the workflow layer refuses such a source. Objects are freed
// through the virtual destructor.
#include <string>
#include <utility>
#include <vector>

#include "jobdeck/JobTemplate.h"

namespace jobrunner {

class CParaTPLX : public jobdeck::CParaTPLX
{
public:
    // The defaults: A4, images 150/150/300 dpi, container version 1, ...
    explicit CParaTPLX(const std::u16string& appFolder);
    // `text` names a template file when such a file exists, else a template.
    CParaTPLX(const std::u16string& text, const std::u16string& appFolder);
    ~CParaTPLX() override;

    std::u16string AppFolder;
};

using FontPairs = std::vector<std::pair<std::u16string, std::u16string>>;

// A ".tpdx" text is a built-in template file, a ".tplx" text a user template
// file, any other text a template name (FindTemplateFile).
void LoadTemplateByName(jobdeck::CParaTPLX& tpl, const std::u16string& text, const std::u16string& appFolder);
// Reads the keys a conversion needs from the template file at path.
void LoadTemplateFile(jobdeck::CParaTPLX& tpl, const std::u16string& path, const std::u16string& appFolder);
// Font name -> substitute (spaces removed) for each pair with both names.
void SetTemplateFontMap(jobdeck::CParaTPLX& tpl, const FontPairs& pairs);

// The font-size table index of FONTSIZE: the FONTLAYER-th equal entry (within
// 0.0001) from index 0 (Chinese interface) or 16 (English) up to 36; the last
// match when there are fewer; 11 when none matches.
int FontSizeIndexFor(float size, int layer, bool english);

}  // namespace jobrunner
