#pragma once
// Marks the C entry points a shared library exports; everything else stays hidden.
#define DRAVO_EXPORT extern "C" __attribute__((visibility("default")))
#define DRAVO_EXPORT_CLASS __attribute__((visibility("default")))
