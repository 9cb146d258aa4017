#pragma once
// The progress log a session keeps (MessageLogType, core/reporter.hpp).
#include "core/reporter.hpp"
