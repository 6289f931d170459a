#pragma once
// The document's outline root and structure root, defined by their families.
#include "objects/OutlineObjects.h"
#include "objects/StructureObjects.h"
