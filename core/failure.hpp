#pragma once
// The kinds of failure and the one error path (core/reporter.hpp).
#include "core/reporter.hpp"
