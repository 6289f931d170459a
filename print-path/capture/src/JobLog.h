#pragma once
// The job log of print capture is the shared job log writer.
#include "joblog/JobLog.h"
