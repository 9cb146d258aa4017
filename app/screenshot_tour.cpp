// Runs the desktop program and drives it through its own windows the way a
// user would: opens an input file, saves it, and opens the Garmin and Maptech
// option dialogs, saving a picture of the main window and of each dialog.
//
//   waymarkshift-screenshots OUTPUT_FOLDER INPUT_FILE SAVE_AS
//
// scripts/screenshots.sh runs it under Xvfb to make the pictures in docs/.

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <iostream>
#include <vector>

#include "resources/program_resources.hpp"
#include "toolkit/dialogs/dialogs.hpp"
#include "resources/resource_ids.hpp"
#include "ui/desktop.hpp"
#include "ui/program.hpp"
#include "ui/qt/main_window.hpp"
#include "ui/qt/qt_backend.hpp"
#include "ui/qt/resource_dialog.hpp"
#include "ui/qt/table_panel.hpp"
#include "toolkit/resources.hpp"

namespace {

struct Step {
    const char* name;
    std::function<bool()> ready;  // the state the step waits for
    std::function<void()> act;
    std::function<void()> retry = nullptr;  // done again while the step keeps waiting
};

// The window as the screen shows it, with the frame a window manager drew
// around it; the window's own drawing where the screen cannot be read.
QPixmap Picture(QWidget& window) {
    const QRect frame = window.frameGeometry();
    if (QScreen* screen = window.screen()) {
        const QPixmap shot = screen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
        if (!shot.isNull()) return shot;
    }
    return window.grab();
}

class Tour {
public:
    Tour(wms::QtBackend& backend, QString folder, QString input, QString saveAs)
        : backend_(backend), folder_(std::move(folder)), input_(std::move(input)), saveAs_(std::move(saveAs)) {
        steps_ = {
            {"main window shown", [this] { return windowShown(); }, [this] { command(wms::ids::kCommandOpen); }},
            {"Open dialog", [this] { return fileDialog("openFileDialog"); }, [this] { answerFileDialog(input_); }},
            // Save is enabled once the table holds the entries read.
            {"file read", [this] { return idle() && commandEnabled(wms::ids::kCommandSave); },
             [this] { command(wms::ids::kCommandSave); },
             [this] { answerFileDialog(input_); }},
            {"Save dialog", [this] { return fileDialog("saveFileDialog"); }, [this] { answerFileDialog(saveAs_); }},
            {"file saved", [this] { return idle(); }, [this] { pauseThen(); }, [this] { answerFileDialog(saveAs_); }},
            {"log drawn", [this] { return paused(); },
             [this] {
                 save(backend_.mainWindow(), "main-window.png");
                 command(wms::ids::kCommandGarmin);
             }},
        };
        // Each option dialog: wait for it, let it draw, save its picture, close it
        // with OK, then run the next command.
        const auto dialogSteps = [this](const char* shown, const char* drawn, const char* closed, int dialogId,
                                        const char* picture, int nextCommand) {
            steps_.push_back({shown, [this, dialogId] { return dialogShown(dialogId); }, [this] { pauseThen(); }});
            steps_.push_back({drawn, [this] { return paused(); }, [this, picture] {
                                  save(backend_.dialog(), picture);
                                  backend_.dialog()->accept();
                              }});
            steps_.push_back({closed, [this] { return idle(); }, [this, nextCommand] { command(nextCommand); }});
        };
        dialogSteps("Garmin dialog", "Garmin dialog drawn", "Garmin dialog closed", wms::ids::kGarminDialog,
                    "garmin-options.png", wms::ids::kCommandMaptech);
        dialogSteps("Maptech dialog", "Maptech dialog drawn", "Maptech dialog closed", wms::ids::kMaptechDialog,
                    "maptech-options.png", wms::ids::kCommandExit);
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start(50);
        stepClock_.start();
    }

    bool failed() const { return failed_; }

private:
    void poll() {
        if (step_ >= steps_.size()) {
            timer_.stop();
            return;
        }
        if (steps_[step_].ready()) {
            const std::size_t current = step_++;
            stepClock_.restart();
            retries_ = 0;
            steps_[current].act();  // may open a modal dialog; polling goes on inside it
            return;
        }
        if (stepClock_.elapsed() > 15000) {
            fail();
        } else if (steps_[step_].retry && stepClock_.elapsed() > retries_ * 1500 + 1500) {
            // A file dialog can miss an answer given while it was still filling its list.
            ++retries_;
            steps_[step_].retry();
        }
    }

    void fail() {
        std::cerr << "screenshot tour: gave up waiting for: " << steps_[step_].name << '\n';
        if (QWidget* modal = QApplication::activeModalWidget()) {
            std::cerr << "screenshot tour: a window is in the way: " << modal->windowTitle().toStdString() << '\n';
        }
        failed_ = true;
        step_ = steps_.size();
        timer_.stop();
        if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
        if (backend_.mainWindow() != nullptr) command(wms::ids::kCommandExit);
    }

    bool windowShown() const { return backend_.mainWindow() != nullptr && backend_.mainWindow()->isVisible(); }
    static bool idle() { return QApplication::activeModalWidget() == nullptr; }

    static bool fileDialog(const char* name) {
        QWidget* modal = QApplication::activeModalWidget();
        return modal != nullptr && modal->objectName() == name && modal->isVisible();
    }

    bool dialogShown(int id) const {
        const wms::ResourceDialog* dialog = backend_.dialog();
        return dialog != nullptr && dialog->description().id == id && dialog->isVisible();
    }

    bool commandEnabled(int id) const {
        const QAction* action = backend_.mainWindow()->commandAction(id);
        return action != nullptr && action->isEnabled();
    }

    void command(int id) {
        if (QAction* action = backend_.mainWindow()->commandAction(id)) action->trigger();
    }

    static void answerFileDialog(const QString& path) {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) return;
        // Typed into the name box, as a user would.
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        if (name == nullptr) return;
        name->setText(path);
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);  // as the OK button does
    }

    // Gives Qt time to paint before a picture is taken.
    void pauseThen() { pauseClock_.start(); }
    bool paused() const { return pauseClock_.isValid() && pauseClock_.elapsed() > 400; }

    void save(QWidget* widget, const char* name) {
        const QString path = folder_ + "/" + name;
        if (widget == nullptr || !Picture(*widget).save(path, "PNG")) {
            std::cerr << "screenshot tour: could not save " << path.toStdString() << '\n';
            failed_ = true;
            return;
        }
        std::cout << "saved " << path.toStdString() << '\n';
    }

    wms::QtBackend& backend_;
    QString folder_, input_, saveAs_;
    std::vector<Step> steps_;
    std::size_t step_ = 0;
    int retries_ = 0;
    QTimer timer_;
    QElapsedTimer stepClock_;
    QElapsedTimer pauseClock_;
    bool failed_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: waymarkshift-screenshots OUTPUT_FOLDER INPUT_FILE SAVE_AS\n";
        return 2;
    }
    // The program itself is started without files: the tour opens them.
    wms::SetCommandArguments(1, argv);
    QApplication application(argc, argv);
    // The pictures show a first start: no stored size, folder or recent files
    // of whoever runs the tour, and nothing stored for them afterwards.
    QTemporaryDir settingsFolder;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsFolder.path());
    wms::InstallResources(&wms::ProgramResources());
    wms::QtBackend backend;
    wms::InstallToolkitBackend(&backend);
    Tour tour(backend, QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    wms::Desktop desktop;
    backend.onMainWindowOpened = [&desktop](wms::MainWindow& window) { new wms::TablePanel(window, desktop); };
    wms::RunProgram(desktop);
    wms::InstallToolkitBackend(nullptr);
    return tour.failed() ? 1 : 0;
}
