#pragma once
// Help: the local help pages beside the library (Resource/Help/<topic>.html),
// opened with xdg-open; topic 1 when the topic's page is missing.
#include <string>

namespace dravoui {

// file:// address of the page of the topic under `folder` (the library's).
std::string HelpTopicUrl(const std::string& folder, int topic);
// Starts xdg-open on the topic's page, detached (its process is reaped at
// once; the viewer outlives nothing of ours). False when it cannot start.
bool OpenHelpTopic(int topic);

}  // namespace dravoui
