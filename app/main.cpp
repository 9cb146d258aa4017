// The desktop program: the main routine run through the Qt backend.

#include <QApplication>

#include "driver/reset.hpp"
#include "resources/program_resources.hpp"
#include "ui/program.hpp"
#include "ui/qt/qt_backend.hpp"
#include "toolkit/resources.hpp"
#include "toolkit/toolkit.hpp"

int main(int argc, char** argv) {
    wms::SetCommandArguments(argc, argv);
    QApplication application(argc, argv);
    wms::InstallResources(&wms::ProgramResources());
    wms::QtBackend backend;
    wms::InstallToolkitBackend(&backend);
    wms::ResetProgramState();
    const int status = wms::RunProgram();
    wms::InstallToolkitBackend(nullptr);
    return status;
}
