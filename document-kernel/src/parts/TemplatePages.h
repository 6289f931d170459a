#pragma once
// Template pages: a template's content part loaded on demand into a page
// object that the template keeps, drawn behind (z-order "Background") or in
// front of the pages that name it.
#include <cstdint>

class CQuirDocument;
class CQuirPage;
class CQuirTemplatePage;

// 0 when loaded (or already); 5 without template or document; 8 on memory;
// else the page's load result.
int32_t LoadTemplatePage(CQuirTemplatePage* templatePage, CQuirDocument* document);
// The loaded page object, null before LoadTemplatePage succeeded.
CQuirPage* GetTemplateContentPage(const CQuirTemplatePage* templatePage);
