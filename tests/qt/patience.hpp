#pragma once

namespace wms::test {

// How long a check that waits for the window (QTRY_*) may wait, in
// milliseconds. Under the sanitizers on a busy machine the event loop needs
// seconds for what takes milliseconds in an ordinary build; a passing check
// returns as soon as it holds, so only a failure waits this long.
inline constexpr int kPatience = 60000;

}  // namespace wms::test
