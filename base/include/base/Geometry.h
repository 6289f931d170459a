#pragma once
// The whole 2-D geometry library.
#include "base/GeoIntMatrix.h"
#include "base/GeoMatrix.h"
#include "base/GeoRect.h"
#include "base/GeoVector.h"
