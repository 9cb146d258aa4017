// The desktop program: the main routine run through the Qt backend.

#include <QApplication>

#include "resources/program_resources.hpp"
#include "ui/desktop.hpp"
#include "ui/program.hpp"
#include "ui/qt/main_window.hpp"
#include "ui/qt/qt_backend.hpp"
#include "ui/qt/table_panel.hpp"
#include "toolkit/resources.hpp"
#include "toolkit/temporary_files.hpp"
#include "toolkit/dialogs/dialogs.hpp"

int main(int argc, char** argv) {
    // An interrupted save leaves no temporary file behind.
    wms::InstallSaveSignalHandlers();
    QApplication application(argc, argv);
    // After Qt has taken its own options (-platform ...): the rest are files to open.
    wms::SetCommandArguments(argc, argv);
    wms::InstallResources(&wms::ProgramResources());
    wms::QtBackend backend;
    wms::InstallToolkitBackend(&backend);
    wms::Desktop desktop;
    // The window owns the views of the table it is given.
    backend.onMainWindowOpened = [&desktop](wms::MainWindow& window) { new wms::TablePanel(window, desktop); };
    const int status = wms::RunProgram(desktop);
    wms::InstallToolkitBackend(nullptr);
    return status;
}
