// The Qt backend of the toolkit operations, run on Qt's offscreen platform
// (QT_QPA_PLATFORM=offscreen): the main window, its menu and toolbar, the event
// loop, the option dialogs with their field rules, the file selector, message
// boxes and the help window.

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <functional>
#include <memory>

#include "core/message_log.hpp"
#include "core/state.hpp"
#include "driver/reset.hpp"
#include "resources/program_resources.hpp"
#include "resources/resource_ids.hpp"
#include "ui/options.hpp"
#include "ui/program.hpp"
#include "ui/qt/file_selector.hpp"
#include "ui/qt/main_window.hpp"
#include "ui/qt/qt_backend.hpp"
#include "ui/qt/resource_dialog.hpp"
#include "toolkit/resources.hpp"

using namespace wms;

namespace {

MainWindowSpec MainWindowOfTheProgram() {
    MainWindowSpec spec;
    spec.style = kStyleSysMenu | kStyleMinButton | kStyleMaxButton | kStyleFixedBorder;
    spec.menuId = ids::kMainMenu;
    spec.title = "POI conversion utility";
    return spec;
}

// Runs action once a modal window for which `found` holds is showing (checked
// every few milliseconds, also inside nested event loops).
void WhenModal(std::function<bool(QWidget*)> found, std::function<void(QWidget*)> action) {
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, found, action] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || !modal->isVisible() || !found(modal)) return;
        timer->stop();
        timer->deleteLater();
        action(modal);
    });
    timer->start(10);
}

template <typename Widget>
void WhenModal(std::function<void(Widget*)> action) {
    WhenModal([](QWidget* w) { return qobject_cast<Widget*>(w) != nullptr; },
              [action](QWidget* w) { action(qobject_cast<Widget*>(w)); });
}

void ClickOk(QWidget* dialog) {
    auto* ok = dialog->findChild<QPushButton*>("control1");
    QVERIFY(ok != nullptr);
    QTest::mouseClick(ok, Qt::LeftButton);
}

}  // namespace

class QtBackendTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QtBackend> backend_;

    QtBackend& backend() { return *backend_; }

    void openMainWindow() {
        backend().StartToolkit();
        backend().OpenMainWindow(MainWindowOfTheProgram());
        backend().SetStatusBarParts({3333, -1});
        backend().LoadToolbar(ids::kMainToolbar);
        QVERIFY(QTest::qWaitForWindowExposed(backend().mainWindow()));
        drainEvents();
    }

    // Takes every queued event; true when (type, commandId) was among them.
    bool queued(int type, int commandId) {
        bool found = false;
        int t = 0, id = 0;
        while (backend().takeQueuedEvent(t, id)) found = found || (t == type && id == commandId);
        return found;
    }

    void drainEvents() {
        QCoreApplication::processEvents();
        int type = 0, id = 0;
        while (backend().takeQueuedEvent(type, id)) {
        }
    }

    // The loaded dialog shown without blocking, active, for typing into.
    ResourceDialog* showDialog(int dialogId) {
        backend().LoadDialog(dialogId);
        ResourceDialog* dialog = backend().dialog();
        dialog->show();
        dialog->activateWindow();
        if (!QTest::qWaitForWindowActive(dialog)) return nullptr;
        return dialog;
    }

    template <typename Widget>
    static Widget* control(QWidget* dialog, int id) {
        return dialog->findChild<Widget*>(QString("control%1").arg(id));
    }

    static void typeInto(QLineEdit* field, const QString& keys) {
        field->setFocus(Qt::TabFocusReason);
        field->selectAll();
        QTest::keyClicks(field, keys);
    }

private slots:
    void init() {
        ResetProgramState();
        InstallResources(&ProgramResources());
        backend_ = std::make_unique<QtBackend>();
        InstallToolkitBackend(backend_.get());
    }

    void cleanup() {
        InstallToolkitBackend(nullptr);
        backend_.reset();
        InstallResources(nullptr);
        ResetProgramState();
    }

    // ------------------------------------------------------------ field rules

    void typingAbcIntoThePrefixShowsAndStoresAbc() {
        WhenModal([](QWidget* w) { return w->objectName() == "dialog102"; },
                  [](QWidget* dialog) {
                      auto* prefix = control<QLineEdit>(dialog, ids::kGarminPrefix);
                      typeInto(prefix, "abc");
                      QCOMPARE(prefix->text(), QString("ABC"));
                      ClickOk(dialog);
                  });
        Options();
        QCOMPARE(QString::fromStdString(GarminOptions.prefix.str()), QString("ABC"));
        QCOMPARE(backend().beepCount(), 0);
    }

    void aFifthPrefixCharacterIsRefusedWithABeep() {
        ResourceDialog* dialog = showDialog(ids::kGarminDialog);
        QVERIFY(dialog != nullptr);
        auto* prefix = control<QLineEdit>(dialog, ids::kGarminPrefix);
        typeInto(prefix, "wxyz1");
        QCOMPARE(prefix->text(), QString("WXYZ"));
        QCOMPARE(backend().beepCount(), 1);
    }

    void numberFieldsRefuseOtherKeysWithABeep() {
        ResourceDialog* dialog = showDialog(ids::kGarminDialog);
        QVERIFY(dialog != nullptr);
        auto* altitude = control<QLineEdit>(dialog, ids::kGarminAltitude);
        typeInto(altitude, "-1x2.3");
        QCOMPARE(altitude->text(), QString("-123"));
        auto* proximity = control<QLineEdit>(dialog, ids::kGarminProximity);
        typeInto(proximity, "1.5e2,");
        QCOMPARE(proximity->text(), QString("1.5E2"));
        QCOMPARE(backend().beepCount(), 3);
        QCOMPARE(backend().GetFieldReal(ids::kGarminProximity), 150.0f);
    }

    void pastedTextIsCleanedLikeTypedText() {
        ResourceDialog* dialog = showDialog(ids::kGarminDialog);
        QVERIFY(dialog != nullptr);
        auto* symbol = control<QLineEdit>(dialog, ids::kGarminSymbol);
        symbol->setFocus();
        symbol->selectAll();
        symbol->insert("1a2");  // what a paste does
        QCOMPARE(symbol->text(), QString("12"));
    }

    void leavingTheSymbolFieldWith20BeepsAndKeepsTheFocusWith19ItMoves() {
        ResourceDialog* dialog = showDialog(ids::kGarminDialog);
        QVERIFY(dialog != nullptr);
        auto* symbol = control<QLineEdit>(dialog, ids::kGarminSymbol);
        auto* proximity = control<QLineEdit>(dialog, ids::kGarminProximity);

        typeInto(symbol, "20");
        QTest::keyClick(symbol, Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(symbol));
        QTest::qWait(50);  // the focus stays given back
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(symbol));
        QCOMPARE(symbol->selectedText(), QString("20"));
        QCOMPARE(backend().beepCount(), 1);

        QTest::keyClicks(symbol, "19");  // replaces the selected text
        QTest::keyClick(symbol, Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(proximity));
        QTest::qWait(50);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(proximity));
        QCOMPARE(backend().beepCount(), 1);
    }

    void twoFieldsOutOfRangeDoNotPassTheFocusBackAndForth() {
        ResourceDialog* dialog = showDialog(ids::kGarminDialog);
        QVERIFY(dialog != nullptr);
        auto* symbol = control<QLineEdit>(dialog, ids::kGarminSymbol);
        auto* proximity = control<QLineEdit>(dialog, ids::kGarminProximity);
        proximity->setText("-5");  // out of range, but not being edited
        typeInto(symbol, "99");
        proximity->setFocus(Qt::MouseFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(symbol));
        QTest::qWait(100);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(symbol));
        QCOMPARE(backend().beepCount(), 1);
    }

    void enterWithAValueOutOfRangeKeepsTheDialogOpen() {
        ResourceDialog* dialog = showDialog(ids::kGarminDialog);
        QVERIFY(dialog != nullptr);
        auto* symbol = control<QLineEdit>(dialog, ids::kGarminSymbol);
        typeInto(symbol, "20");
        QTest::keyClick(symbol, Qt::Key_Return);
        QVERIFY(dialog->isVisible());
        QCOMPARE(backend().beepCount(), 1);
        QCOMPARE(symbol->selectedText(), QString("20"));

        QTest::keyClicks(symbol, "7");
        QTest::keyClick(symbol, Qt::Key_Return);
        QTRY_VERIFY(!dialog->isVisible());
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
    }

    void escapeDoesNotCloseADialogWithoutSystemMenu() {
        ResourceDialog* dialog = showDialog(ids::kMaptechDialog);
        QVERIFY(dialog != nullptr);
        QTest::keyClick(dialog, Qt::Key_Escape);
        QVERIFY(dialog->isVisible());
        dialog->close();
        QVERIFY(dialog->isVisible());
    }

    void clearedAltitudeReadsMinus999() {
        WhenModal([](QWidget* w) { return w->objectName() == "dialog102"; },
                  [](QWidget* dialog) {
                      control<QLineEdit>(dialog, ids::kGarminAltitude)->clear();
                      ClickOk(dialog);
                  });
        Options();
        QCOMPARE(GarminOptions.altitude, -999);
    }

    void maptechListMatchesTypedTextIgnoringCase() {
        struct Case {
            const char* typed;
            int index;
        };
        for (const Case c : {Case{"boat", 6}, Case{"boats", 0}}) {
            WhenModal([](QWidget* w) { return w->objectName() == "dialog103"; },
                      [c](QWidget* dialog) {
                          auto* list = control<QComboBox>(dialog, ids::kMaptechSymbol);
                          QCOMPARE(list->currentText(), QString("Flag"));  // index 8 shown on opening
                          list->lineEdit()->setFocus();
                          list->lineEdit()->selectAll();
                          QTest::keyClicks(list->lineEdit(), c.typed);
                          ClickOk(dialog);
                      });
            MaptechOptions.symbolIndex = 8;
            Maptech_options();
            QCOMPARE(MaptechOptions.symbolIndex, c.index);
        }
    }

    void maptechPrefixOfTwelveCharactersIsStoredAsTen() {
        WhenModal([](QWidget* w) { return w->objectName() == "dialog103"; },
                  [](QWidget* dialog) {
                      auto* prefix = control<QLineEdit>(dialog, ids::kMaptechPrefix);
                      typeInto(prefix, "harbourmarks");
                      QCOMPARE(prefix->text(), QString("HARBOURMARKS"));
                      ClickOk(dialog);
                  });
        Maptech_options();
        QCOMPARE(QString::fromStdString(MaptechOptions.prefix.str()), QString("HARBOURMAR"));
    }

    void dialogControlsLieInsideTheDialogInTabOrder() {
        ResourceDialog* dialog = showDialog(ids::kGarminDialog);
        QVERIFY(dialog != nullptr);
        QCOMPARE(dialog->windowTitle(), QString("Garmin Waypoint Options"));
        for (const ControlDescription& c : dialog->description().controls) {
            QWidget* widget = dialog->control(c.id);
            QVERIFY(widget != nullptr);
            QVERIFY2(dialog->rect().contains(widget->geometry()), qPrintable(QString::number(c.id)));
        }
        // Tab from OK visits the fields in resource order.
        QWidget* focus = dialog->control(ids::kOkButton);
        const int order[] = {1004, 1005, 1010, 1012, 1013, 1014};
        for (const int id : order) {
            focus = focus->nextInFocusChain();
            while (focus->focusPolicy() == Qt::NoFocus) focus = focus->nextInFocusChain();
            QCOMPARE(focus->objectName(), QString("control%1").arg(id));
        }
    }

    // ------------------------------------------------------------ main window

    void mainWindowHasItsTitleClientSizeAndStatusParts() {
        openMainWindow();
        MainWindow* window = backend().mainWindow();
        QCOMPARE(window->windowTitle(), QString("POI conversion utility"));
        QCOMPARE(window->textArea()->size(), QSize(512, 256));
        QCOMPARE(window->textArea()->palette().color(QPalette::Window), QColor(Qt::white));
        backend().SetStatusText(1, " ASC file output coords: OSGB");
        QCOMPARE(window->statusText(1), QString(" ASC file output coords: OSGB"));
        auto* part1 = window->findChild<QWidget*>("statusPart1");
        auto* part2 = window->findChild<QWidget*>("statusPart2");
        QVERIFY(part1 != nullptr && part2 != nullptr);
        QVERIFY(part1->geometry().right() < part2->geometry().left());
        QVERIFY(std::abs(part1->width() * 3 - window->statusBar()->width()) < 30);
    }

    void menuAndToolbarDispatchTheirCommandIds() {
        openMainWindow();
        MainWindow* window = backend().mainWindow();
        const QList<QAction*> menus = window->menuBar()->actions();
        QCOMPARE(menus.size(), 3);
        QCOMPARE(menus[0]->text(), QString("&File"));
        QCOMPARE(menus[1]->text(), QString("O&ptions"));
        QCOMPARE(menus[2]->text(), QString("&Help"));

        for (const int id : {40002, 40016, 40003, 40005, 40020, 40019, 40013, 40014, 40011, 40007}) {
            QAction* action = window->findChild<QAction*>(QString("command%1").arg(id));
            QVERIFY2(action != nullptr, qPrintable(QString::number(id)));
            action->trigger();
            QVERIFY2(queued(kEventCommand, id), qPrintable(QString::number(id)));
        }

        auto* toolbar = window->findChild<QToolBar*>("toolbar30101");
        QVERIFY(toolbar != nullptr);
        QStringList layout;
        for (QAction* action : toolbar->actions()) {
            layout << (action->isSeparator() ? QString("|") : action->objectName().mid(7));
        }
        QCOMPARE(layout.join(' '), QString("40002 40016 40003 | 40020 40019 | 40013 40014 | 40010"));
        for (const int id : {40002, 40016, 40003, 40020, 40019, 40013, 40014, 40010}) {
            auto* button = toolbar->findChild<QToolButton*>(QString("button%1").arg(id));
            QVERIFY(button != nullptr);
            QCOMPARE(button->iconSize(), QSize(16, 16));
            QVERIFY(!button->icon().isNull());
            QTest::mouseClick(button, Qt::LeftButton);
            QVERIFY2(queued(kEventCommand, id), qPrintable(QString::number(id)));
        }
        QCOMPARE(window->commandAction(40019)->toolTip(), QString("Garmin options"));
        QCOMPARE(window->commandAction(40013)->toolTip(), QString("Use Long/Lat coords for ASC output"));
        QVERIFY(window->commandAction(40010)->toolTip().isEmpty());
    }

    void checkMarksPressTheToolbarButtonAndOnlyTheProgramChangesThem() {
        openMainWindow();
        MainWindow* window = backend().mainWindow();
        auto* longLat = window->findChild<QToolButton*>("button40013");
        auto* osgb = window->findChild<QToolButton*>("button40014");
        QVERIFY(window->commandAction(40013)->isChecked());  // as the menu resource says
        backend().SetMenuCheck(40013, false);
        backend().SetMenuCheck(40014, true);
        QVERIFY(!longLat->isChecked());
        QVERIFY(osgb->isChecked());

        // Choosing OSGB again leaves it checked; the command would set it anyway.
        QTest::mouseClick(osgb, Qt::LeftButton);
        QVERIFY(osgb->isChecked());
        QTest::mouseClick(longLat, Qt::LeftButton);
        QVERIFY(!longLat->isChecked());  // until the program sets it
    }

    void nextEventWaitsForTheWindow() {
        openMainWindow();
        QTimer::singleShot(30, [this] { backend().mainWindow()->commandAction(40020)->trigger(); });
        int type = 0, commandId = 0;
        do {
            backend().NextEvent(type, commandId);  // repaints may come first
        } while (type == kEventRepaint || type == kEventResize);
        QCOMPARE(type, int(kEventCommand));
        QCOMPARE(commandId, 40020);
    }

    void closeButtonBecomesEvent9AndTheWindowStays() {
        openMainWindow();
        MainWindow* window = backend().mainWindow();
        QVERIFY(!window->close());
        QVERIFY(window->isVisible());
        QVERIFY(queued(kEventCloseRequest, 0));

        backend().CloseMainWindow();
        int type = 0, commandId = 0;
        QVERIFY(backend().mainWindow() == nullptr);
        backend().NextEvent(type, commandId);  // no window: a close request, at once
        QCOMPARE(type, int(kEventCloseRequest));
    }

    void repaintAndResizeRedrawTheLog() {
        openMainWindow();
        TextArea* area = backend().mainWindow()->textArea();
        AppendToMessageLog("Reading from ... /maps/pubs.asc");
        AppendToMessageLog("Output to ... /maps/pubs.ov2");
        QCOMPARE(area->items().size(), std::size_t(2));

        // Qt painting the area unasked (the window was uncovered) is a repaint
        // event; the loop then redraws the log from MessageLog.
        drainEvents();
        area->clear();  // as if the window had lost its drawing
        drainEvents();
        area->update();
        QTimer::singleShot(200, [this] { backend().mainWindow()->close(); });
        RunEventLoop();
        QCOMPARE(area->items().size(), std::size_t(2));
        QCOMPARE(area->items()[1].text, QString("Output to ... /maps/pubs.ov2"));
        QCOMPARE(area->items()[1].y, 2000);

        // A resize queues event 8 and the redraw scales the lines to the new size.
        QuitRequested = false;
        drainEvents();
        area->clear();
        backend().mainWindow()->showMaximized();
        QTimer::singleShot(200, [this] { backend().mainWindow()->close(); });
        RunEventLoop();
        QCOMPARE(area->items().size(), std::size_t(2));
        QCOMPARE(area->toPixels(100, 2000).y(), area->height() / 5);

        // The drawn lines are on the screen: dark pixels on line 1's baseline row band.
        const QImage image = area->grab().toImage();
        const int baseline = area->toPixels(100, 1000).y();
        int dark = 0;
        for (int y = std::max(0, baseline - 8); y < baseline; ++y) {
            for (int x = 0; x < image.width() / 2; ++x) dark += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
        }
        QVERIFY(dark > 20);
    }

    // ------------------------------------------------------------ boxes, help, files

    void messageBoxShowsIconTitleAndLines() {
        QString title, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        WhenModal<QMessageBox>([&](QMessageBox* box) {
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            QCOMPARE(box->textFormat(), Qt::PlainText);
            box->button(QMessageBox::Ok)->click();
        });
        backend().ShowMessageBox(kButtonsOk, kIconExclamation, 1, "Line one <b>\rLine two", "Data error");
        QCOMPARE(title, QString("Data error"));
        QCOMPARE(text, QString("Line one <b>\nLine two"));
        QCOMPARE(icon, QMessageBox::Warning);
    }

    void helpWindowOpensAndABlankNameClosesIt() {
        const std::string folder = QCoreApplication::applicationDirPath().toStdString() + "/";
        backend().ShowHelp(folder + "Waymarkshift.hlp");
        QTextBrowser* help = backend().helpWindow();
        QVERIFY(help != nullptr);
        QVERIFY(help->isVisible());
        QVERIFY(help->toPlainText().contains("Grid references"));
        backend().ShowHelp("");
        QVERIFY(backend().helpWindow() == nullptr);

        QString text;
        WhenModal<QMessageBox>([&](QMessageBox* box) {
            text = box->text();
            box->button(QMessageBox::Ok)->click();
        });
        backend().ShowHelp(folder + "no-such-help.hlp");
        QVERIFY(text.contains("no-such-help.hlp"));
    }

    void nameFiltersAndTheirSuffixes() {
        const QStringList filters = QtNameFilters("TomTom Overlay (*.ov2)|*.ov2|Anything|*.a;*.b|");
        QCOMPARE(filters, QStringList({"TomTom Overlay (*.ov2)", "Anything (*.a *.b)"}));
        QCOMPARE(DefaultSuffixOf(filters[0]), QString("ov2"));
    }

    void saveAddsTheSelectedTypesExtensionToABareName() {
        const QString folder = QDir::temp().filePath("wms-qt-test-save");
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        WhenModal<QFileDialog>([](QFileDialog* dialog) {
            auto* types = dialog->findChild<QComboBox*>("fileTypeCombo");
            QVERIFY(types != nullptr);
            types->setFocus();
            QTest::keyClick(types, Qt::Key_Down);  // the second type, as a user picks it
            auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
            name->setText("out");
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        });
        std::string path = folder.toStdString() + "/";
        backend().SelectFile("TomTom Overlay (*.ov2)|*.ov2|Maptech Marks (*.mxf)|*.mxf|", FileDialogMode::Save, path,
                             "Save File");
        QCOMPARE(backend().LastDialogResult(), 1);
        QCOMPARE(QString::fromStdString(path), folder + "/out.mxf");
        QDir(folder).removeRecursively();
    }

    void openOffersToCreateAMissingFile() {
        const QString folder = QDir::temp().filePath("wms-qt-test-open");
        QDir().mkpath(folder);
        for (const bool agree : {false, true}) {
            WhenModal<QFileDialog>([](QFileDialog* dialog) {
                dialog->findChild<QLineEdit*>("fileNameEdit")->setText("missing.asc");
                QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
            });
            WhenModal<QMessageBox>([agree](QMessageBox* box) {
                QVERIFY(box->text().contains("does not exist"));
                if (agree) {
                    box->button(QMessageBox::Yes)->click();
                    return;
                }
                box->button(QMessageBox::No)->click();
                // Back in the file dialog: the user gives up.
                WhenModal<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
            });
            std::string path = folder.toStdString() + "/";
            backend().SelectFile("TomTom Text (*.asc)|*.asc|", FileDialogMode::Open, path, "Open File");
            QCOMPARE(backend().LastDialogResult(), agree ? 1 : 0);
            if (agree) QCOMPARE(QString::fromStdString(path), folder + "/missing.asc");
        }
        QDir(folder).removeRecursively();
    }
};

QTEST_MAIN(QtBackendTest)
#include "test_qt_backend.moc"
