#pragma once
// Long reads and saves of the desktop program, off the interface thread.
//
// A command on a file larger than a few megabytes runs on a worker thread while
// a small window-blocking dialog shows its progress and offers Cancel; the
// window goes on drawing itself. What the command reports is held by the
// reporter and shown once the worker is done, on the interface thread.

#include <cstdint>
#include <functional>

#include "driver/session.hpp"

class QWidget;

namespace wms {

class DesktopReporter;

// Files (or saves of about this many bytes) below it are read or written on the
// interface thread: they take too little time for a progress bar.
inline constexpr std::uint64_t kLongWorkBytes = 4u << 20;

// Runs work (a command on the session `reporter` reports for): inline when
// bytes is below kLongWorkBytes, otherwise on a worker thread behind the
// progress dialog (a bar of bytes done for a read, a busy bar for a save).
// Cancel asks the reporter to cancel; the dialog stays until the work has ended.
Outcome RunLongWork(QWidget* parent, DesktopReporter& reporter, const std::function<Outcome()>& work,
                    std::uint64_t bytes, bool saving);

}  // namespace wms
