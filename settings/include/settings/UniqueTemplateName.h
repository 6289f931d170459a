#pragma once
// The name proposed for a new template that starts from an existing one: the
// existing name without a trailing "(<digits>)", shortened so that "(1)" still
// fits 32 weighted characters, followed by the lowest free "(n)", n from 1.
// Shared by the template manager (both kinds) and the older template dialog;
// the caller scans its template folder once per proposal and hands in the
// test (or the names) it made from that scan.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// `taken` answers whether a candidate is taken. It is asked for "(1)", "(2)",
// ... until it answers false (at most up to the largest int).
std::u16string MakeUniqueTemplateName(std::u16string_view name,
                                      const std::function<bool(std::u16string_view)>& taken);
// The same against a list of display names, compared without regard to case.
std::u16string MakeUniqueTemplateName(std::u16string_view name, const std::vector<std::u16string>& names);

// The base of a proposal: the name without a trailing "(<ASCII digits>)" (only
// the last '(' counts; a name ending in ')' without any '(' keeps its text),
// shortened at its end when base + "(1)" would exceed 32 weighted characters.
std::u16string UniqueTemplateNameBase(std::u16string_view name);
