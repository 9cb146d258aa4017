#pragma once
// The icons and buttons a message carries. The engine names them when it reports
// a failure; the desktop shows them, the command line leaves them out.

namespace wms {

// Message box icons.
enum MessageIcon : int { kIconStop = 1, kIconQuestion = 2, kIconExclamation = 3, kIconInformation = 4 };
// Message box buttons.
enum MessageButtons : int { kButtonsOk = 0 };

}  // namespace wms
