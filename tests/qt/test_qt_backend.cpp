// The Qt backend of the toolkit operations, run on Qt's offscreen platform
// (QT_QPA_PLATFORM=offscreen): the main window, its menu and toolbar, the event
// loop, the option dialogs with their field rules, the file selector, message
// boxes and the help window.

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QKeySequence>
#include <QLineEdit>
#include <QListView>
#include <QMenuBar>
#include <QMessageBox>
#include <QClipboard>
#include <QMimeData>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QUrl>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <functional>
#include <memory>
#include <vector>

#include "core/message_log.hpp"
#include "toolkit/dialogs/dialogs.hpp"
#include "tests/test_support.hpp"
#include "core/state.hpp"
#include "formats/format_table.hpp"
#include "resources/program_resources.hpp"
#include "resources/resource_ids.hpp"
#include "ui/commands.hpp"
#include "ui/desktop.hpp"
#include "ui/options.hpp"
#include "ui/program.hpp"
#include "ui/qt/file_selector.hpp"
#include "ui/qt/main_window.hpp"
#include "ui/qt/qt_backend.hpp"
#include "ui/qt/resource_dialog.hpp"
#include "toolkit/resources.hpp"
#include "toolkit/toolkit.hpp"

#include "patience.hpp"

using namespace wms;

namespace {

MainWindowSpec MainWindowOfTheProgram() {
    MainWindowSpec spec;
    spec.style = kStyleSysMenu | kStyleMinButton | kStyleMaxButton;
    spec.menuId = ids::kMainMenu;
    spec.title = "POI conversion utility";
    return spec;
}

// How long a test waits for a dialog it expects. Every dialog here shows within
// a fraction of a second; a missing one fails the test after this, not at the
// test runner's time-out.
constexpr int kModalTimeoutMs = 5000;

struct ModalExpectation {
    QString what;
    QTimer* timer = nullptr;
    bool met = false;
};

std::vector<std::shared_ptr<ModalExpectation>>& ModalExpectations() {
    static std::vector<std::shared_ptr<ModalExpectation>> expectations;
    return expectations;
}

// Ends every modal window that is showing, innermost first, so that the calls
// waiting on them return.
void EndModalWindows() {
    for (int i = 0; i < 8; ++i) {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr) return;
        if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            dialog->done(QDialog::Rejected);
        } else {
            modal->close();
        }
    }
}

// Runs action once a modal window for which `found` holds is showing (checked
// every few milliseconds, also inside nested event loops). When none has shown
// within timeoutMs, the expectation stays unmet and every modal window is
// ended, so that the call waiting on a dialog returns; TakeUnmetModals then
// names it and the test fails.
void WhenModal(QString what, std::function<bool(QWidget*)> found, std::function<void(QWidget*)> action,
               int timeoutMs = kModalTimeoutMs) {
    auto expectation = std::make_shared<ModalExpectation>();
    expectation->what = std::move(what);
    expectation->timer = new QTimer(qApp);
    ModalExpectations().push_back(expectation);
    QElapsedTimer waited;
    waited.start();
    QObject::connect(expectation->timer, &QTimer::timeout, expectation->timer,
                     [expectation, found, action, waited, timeoutMs] {
                         QWidget* modal = QApplication::activeModalWidget();
                         if (modal != nullptr && modal->isVisible() && found(modal)) {
                             expectation->timer->stop();
                             expectation->met = true;
                             action(modal);
                         } else if (waited.elapsed() > timeoutMs) {
                             expectation->timer->stop();
                             EndModalWindows();
                         }
                     });
    expectation->timer->start(10);
}

template <typename Widget>
void WhenModal(std::function<void(Widget*)> action, int timeoutMs = kModalTimeoutMs) {
    WhenModal(Widget::staticMetaObject.className(), [](QWidget* w) { return qobject_cast<Widget*>(w) != nullptr; },
              [action](QWidget* w) { action(qobject_cast<Widget*>(w)); }, timeoutMs);
}

// Runs action on the dialog of a resource id once it is showing.
void WhenDialog(int dialogId, std::function<void(QWidget*)> action) {
    const QString name = QString("dialog%1").arg(dialogId);
    WhenModal(name, [name](QWidget* w) { return w->objectName() == name; }, std::move(action));
}

// Names the expected modal windows that never showed, and forgets every
// expectation (stopping those still waiting).
QStringList TakeUnmetModals() {
    QStringList unmet;
    for (const auto& expectation : ModalExpectations()) {
        if (!expectation->met) unmet << expectation->what;
        expectation->timer->stop();
        expectation->timer->deleteLater();
    }
    ModalExpectations().clear();
    return unmet;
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

    // Where the log view shows its first line, in the log's pixels.
    static QRect firstLineRect(TextArea* area) {
        const QRect cursor = area->cursorRect(QTextCursor(area->document()));
        return cursor.translated(area->viewport()->pos());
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

    // Opens a dialog with open, types keys into a field of it and clicks OK;
    // returns what the field showed once the keys were typed.
    static QString shownAfterTyping(int dialogId, const std::function<void()>& open, int field, const QString& keys) {
        auto shown = std::make_shared<QString>();  // the action may outlive this call if the dialog never shows
        WhenDialog(dialogId, [shown, field, keys](QWidget* dialog) {
            auto* edit = control<QLineEdit>(dialog, field);
            typeInto(edit, keys);
            *shown = edit->text();
            ClickOk(dialog);
        });
        open();
        return *shown;
    }

    // True when the focus reaches field (within the usual five seconds) and is
    // still there settleMs later: nothing gives it back or passes it on.
    static bool focusSettlesOn(QWidget* field, int settleMs) {
        if (!QTest::qWaitFor([field] { return QApplication::focusWidget() == field; })) return false;
        QTest::qWait(settleMs);
        return QApplication::focusWidget() == field;
    }

    static void typeInto(QLineEdit* field, const QString& keys) {
        field->setFocus(Qt::TabFocusReason);
        field->selectAll();
        QTest::keyClicks(field, keys);
    }

    // The stored settings of these tests live in a folder of their own, never
    // in the user's: the window's size, the last folder, the recent files.
    QTemporaryDir settingsFolder_;

    static QString writeAsc(const QString& folder, const QString& name, const QStringList& names) {
        QFile file(folder + "/" + name);
        if (!file.open(QIODevice::WriteOnly)) return {};
        for (const QString& entry : names) file.write(("-0.1, 51.5, \"" + entry + "\"\r\n").toUtf8());
        return file.fileName();
    }

    // Drops files on the main window as a file manager would, Shift held or not.
    void dropOnTheWindow(const QStringList& paths, bool shift) {
        MainWindow* window = backend().mainWindow();
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
        data.setUrls(urls);
        const QPointF at(window->width() / 2, window->height() / 2);
        const Qt::KeyboardModifiers keys = shift ? Qt::ShiftModifier : Qt::NoModifier;
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, keys);
        QApplication::sendEvent(window, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, keys);
        QApplication::sendEvent(window, &drop);
        QVERIFY(drop.isAccepted());
    }

    // Runs the program's event loop until the window has had time to take what
    // is queued, then closes the window, discarding entries not saved.
    void runEventLoopBriefly() {
        QTimer::singleShot(150, [this] {
            WhenModal<QMessageBox>([](QMessageBox* box) { box->button(QMessageBox::Discard)->click(); }, 1000);
            backend().mainWindow()->close();
        });
        test::CurrentDesktop().QuitRequested = false;
        RunEventLoop(test::CurrentDesktop());
        TakeUnmetModals();  // the question comes only when something was not saved
    }

private slots:
    void initTestCase() {
        QVERIFY(settingsFolder_.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsFolder_.path());
    }

    void init() {
        test::StartFreshRun();
        InstallResources(&ProgramResources());
        backend_ = std::make_unique<QtBackend>();
        InstallToolkitBackend(backend_.get());
    }

    void cleanup() {
        const QStringList unmet = TakeUnmetModals();
        InstallToolkitBackend(nullptr);
        backend_.reset();
        InstallResources(nullptr);
        test::StartFreshRun();
        QVERIFY2(unmet.isEmpty(), qPrintable("expected window never showed: " + unmet.join(", ")));
    }

    // ------------------------------------------------------------ field rules

    void typingAbcIntoThePrefixShowsAndStoresAbc() {
        QCOMPARE(shownAfterTyping(ids::kGarminDialog, [] { Options(GarminOptions()); }, ids::kGarminPrefix, "abc"), QString("ABC"));
        QCOMPARE(QString::fromStdString(GarminOptions().prefix.str()), QString("ABC"));
        QCOMPARE(backend().beepCount(), 0);
    }

    // Keys a Garmin field's rule refuses are left out, each with a beep.
    void refusedKeysBeepAndAreLeftOut_data() {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("beeps");
        QTest::newRow("a fifth prefix character") << int(ids::kGarminPrefix) << "wxyz1" << "WXYZ" << 1;
        QTest::newRow("altitude: a letter and a point") << int(ids::kGarminAltitude) << "-1x2.3" << "-123" << 2;
        QTest::newRow("proximity: a comma; e becomes E") << int(ids::kGarminProximity) << "1.5e2," << "1.5E2" << 1;
    }

    void refusedKeysBeepAndAreLeftOut() {
        QFETCH(int, field);
        QFETCH(QString, keys);
        QFETCH(QString, shown);
        QFETCH(int, beeps);
        ResourceDialog* dialog = showDialog(ids::kGarminDialog);
        QVERIFY(dialog != nullptr);
        auto* edit = control<QLineEdit>(dialog, field);
        typeInto(edit, keys);
        QCOMPARE(edit->text(), shown);
        QCOMPARE(backend().beepCount(), beeps);
        if (field == ids::kGarminProximity) {  // what is left reads as its number
            QCOMPARE(backend().GetFieldReal(ids::kGarminProximity), 150.0f);
        }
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
        QVERIFY(focusSettlesOn(symbol, 50));  // the focus stays given back
        QCOMPARE(symbol->selectedText(), QString("20"));
        QCOMPARE(backend().beepCount(), 1);

        QTest::keyClicks(symbol, "19");  // replaces the selected text
        QTest::keyClick(symbol, Qt::Key_Backtab);  // back up to the field above
        QVERIFY(focusSettlesOn(proximity, 50));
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
        QVERIFY(focusSettlesOn(symbol, 100));
        QCOMPARE(backend().beepCount(), 1);
    }

    // Enter (OK) with a field outside its range names the field and its range in
    // a box, keeps the dialog open and gives the field back its text selected.
    void enterWithAValueOutOfRangeSaysWhichFieldAndKeepsTheDialogOpen() {
        ResourceDialog* dialog = showDialog(ids::kGarminDialog);
        QVERIFY(dialog != nullptr);
        auto* symbol = control<QLineEdit>(dialog, ids::kGarminSymbol);
        typeInto(symbol, "20");
        auto said = std::make_shared<QString>();
        WhenModal<QMessageBox>([said](QMessageBox* box) {
            *said = box->windowTitle() + ": " + box->text();
            box->accept();
        });
        QTest::keyClick(symbol, Qt::Key_Return);
        QCOMPARE(*said, QString("Garmin Waypoint Options: Symbol must be a whole number from 0 to 19."));
        QVERIFY(dialog->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(dialog->focusWidget(), static_cast<QWidget*>(symbol), test::kPatience);
        QCOMPARE(symbol->selectedText(), QString("20"));

        QTest::keyClicks(symbol, "7");
        QTest::keyClick(symbol, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->isVisible(), test::kPatience);
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
    }

    // Cancel, Escape and the close button end the option dialogs keeping the
    // values they opened with, even with a field out of range.
    void cancelEscapeAndTheCloseButtonKeepTheEarlierValues_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Cancel") << "Cancel";
        QTest::newRow("Escape") << "Escape";
        QTest::newRow("close button") << "close";
    }

    void cancelEscapeAndTheCloseButtonKeepTheEarlierValues() {
        QFETCH(QString, how);
        auto end = [how](QWidget* dialog) {
            if (how == "Cancel") {
                auto* cancel = dialog->findChild<QPushButton*>(QString("control%1").arg(ids::kCancelButton));
                QVERIFY(cancel != nullptr);
                QCOMPARE(cancel->text(), QString("Cancel"));
                QTest::mouseClick(cancel, Qt::LeftButton);
            } else if (how == "Escape") {
                // The field the dialog keeps its focus in: on a busy machine the
                // dialog's window may not be active yet, so that no widget of the
                // program has the keyboard focus.
                QWidget* field = dialog->focusWidget();
                QTest::keyClick(field != nullptr ? field : dialog, Qt::Key_Escape);
            } else {
                dialog->close();
            }
        };
        WhenDialog(ids::kGarminDialog, [end](QWidget* dialog) {
            typeInto(control<QLineEdit>(dialog, ids::kGarminPrefix), "zz");
            typeInto(control<QLineEdit>(dialog, ids::kGarminSymbol), "25");
            end(dialog);
        });
        GarminOptions().prefix = "AB";
        GarminOptions().symbol = 7;
        Options(GarminOptions());
        QCOMPARE(QString::fromStdString(GarminOptions().prefix.str()), QString("AB"));
        QCOMPARE(GarminOptions().symbol, 7);

        WhenDialog(ids::kMaptechDialog, [end](QWidget* dialog) {
            typeInto(control<QLineEdit>(dialog, ids::kMaptechPrefix), "new");
            end(dialog);
        });
        Maptech_options(MaptechOptions());
        QCOMPARE(QString::fromStdString(MaptechOptions().prefix.str()), QString("WPT"));
    }

    void clearedAltitudeReadsMinus999() {
        WhenDialog(ids::kGarminDialog, [](QWidget* dialog) {
            control<QLineEdit>(dialog, ids::kGarminAltitude)->clear();
            ClickOk(dialog);
        });
        Options(GarminOptions());
        QCOMPARE(GarminOptions().altitude, -999);
    }

    void maptechListMatchesTypedTextIgnoringCase() {
        struct Case {
            const char* typed;
            int index;
        };
        for (const Case c : {Case{"boat", 6}, Case{"boats", 0}}) {
            WhenDialog(ids::kMaptechDialog, [c](QWidget* dialog) {
                auto* list = control<QComboBox>(dialog, ids::kMaptechSymbol);
                QCOMPARE(list->currentText(), QString("Flag"));  // index 8 shown on opening
                list->lineEdit()->setFocus();
                list->lineEdit()->selectAll();
                QTest::keyClicks(list->lineEdit(), c.typed);
                ClickOk(dialog);
            });
            MaptechOptions().symbolIndex = 8;
            Maptech_options(MaptechOptions());
            QCOMPARE(MaptechOptions().symbolIndex, c.index);
        }
    }

    void maptechPrefixOfTwelveCharactersIsStoredAsTen() {
        QCOMPARE(shownAfterTyping(ids::kMaptechDialog, [] { Maptech_options(MaptechOptions()); }, ids::kMaptechPrefix, "harbourmarks"),
                 QString("HARBOURMARKS"));
        QCOMPARE(QString::fromStdString(MaptechOptions().prefix.str()), QString("HARBOURMAR"));
    }

    void dialogControlsLieInsideTheDialogInTabOrder() {
        ResourceDialog* dialog = showDialog(ids::kGarminDialog);
        QVERIFY(dialog != nullptr);
        QCOMPARE(dialog->windowTitle(), QString("Garmin Waypoint Options"));
        for (const ControlDescription& c : dialog->description().controls) {
            QWidget* widget = dialog->control(c.id);
            QVERIFY(widget != nullptr);
            QVERIFY2(dialog->rect().contains(widget->geometry()), qPrintable(QString::number(c.id)));
            // A screen reader names every field by its label's words.
            if (TakesFocus(c.kind) && c.kind != ControlKind::OkButton && c.kind != ControlKind::CancelButton) {
                QVERIFY2(!widget->accessibleName().isEmpty(), qPrintable(QString::number(c.id)));
            }
        }
        // Tab visits the fields as they stand on the screen, top to bottom, then OK and Cancel.
        QWidget* focus = dialog->control(ids::kGarminPrefix);
        const int order[] = {1012, 1013, 1014, 1005, 1004, 1, 2, 1010};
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
        // The log takes a text box's colours from the theme (white in the default one).
        QCOMPARE(window->textArea()->palette().color(window->textArea()->backgroundRole()),
                 QApplication::palette().color(QPalette::Base));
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

    void shortcutsShowInTheMenuAndRunTheirCommands() {
        openMainWindow();
        MainWindow* window = backend().mainWindow();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        struct Case {
            int id;
            QKeyCombination keys;
            const char* shown;
        };
        const Case cases[] = {
            {40002, Qt::CTRL | Qt::Key_O, "Ctrl+O"},          {40016, Qt::CTRL | Qt::SHIFT | Qt::Key_O, "Ctrl+Shift+O"},
            {40003, Qt::CTRL | Qt::Key_S, "Ctrl+S"},          {40005, Qt::CTRL | Qt::Key_Q, "Ctrl+Q"},
            {40011, QKeyCombination(Qt::Key_F1), "F1"},
        };
        for (const Case& c : cases) {
            QAction* action = window->commandAction(c.id);
            // The menu shows the key beside the item; the item's text stays as it was.
            QCOMPARE(action->shortcut().toString(QKeySequence::PortableText), QString(c.shown));
            QVERIFY(!action->text().contains(c.shown));
            drainEvents();
            QTest::keySequence(window, QKeySequence(c.keys));
            QVERIFY2(queued(kEventCommand, c.id), c.shown);
        }
        QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
        QVERIFY(!queued(kEventCommand, 40016));
        QVERIFY(window->commandAction(40010)->shortcut().isEmpty());  // the toolbar's own exit button
    }

    void cancelledOpenKeepsTheTableAndTheWindowsLines() {
        openMainWindow();
        RunTable().setPoiCount(2);
        AppendToMessageLog("Reading from ... /maps/pubs.asc");
        WhenModal<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
        DispatchCommand(test::CurrentDesktop(), ids::kCommandOpen);
        QCOMPARE(PoiCount(), 2);
        QCOMPARE(MessageLog().count, 1);
        const auto& lines = backend().mainWindow()->textArea()->items();
        QCOMPARE(lines.size(), std::size_t(1));
        QCOMPARE(lines[0].text, QString("Reading from ... /maps/pubs.asc"));
    }

    void appendOfAFileNoReaderTakesShowsTheUnsupportedTypeBox() {
        const QString folder = QDir::temp().filePath("wms-qt-test-doc");
        QDir().mkpath(folder);
        QFile doc(folder + "/x.doc");
        QVERIFY(doc.open(QIODevice::WriteOnly));
        doc.close();
        openMainWindow();
        RunTable().setPoiCount(1);
        QString title, text;
        WhenModal<QFileDialog>([](QFileDialog* dialog) {
            dialog->findChild<QLineEdit*>("fileNameEdit")->setText("x.doc");
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        });
        WhenModal<QMessageBox>([&](QMessageBox* box) {
            title = box->windowTitle();
            text = box->text();
            box->button(QMessageBox::Ok)->click();
        });
        SetInputFileName((folder + "/").toStdString());
        DispatchCommand(test::CurrentDesktop(), ids::kCommandAppend);
        QDir(folder).removeRecursively();
        QCOMPARE(title, QString("Unsupported file type"));
        QVERIFY2(text.contains("No file type has the extension \"doc\".\nChoose one of: asc, ov2"), qPrintable(text));
        QCOMPARE(PoiCount(), 1);
        QVERIFY(backend().mainWindow()->textArea()->items().empty());  // no "Reading from" line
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
        // event; the loop then redraws the log from MessageLog().
        drainEvents();
        area->clear();  // as if the window had lost its drawing
        drainEvents();
        area->viewport()->update();  // the view, where the lines are shown
        QTimer::singleShot(200, [this] { backend().mainWindow()->close(); });
        RunEventLoop(test::CurrentDesktop());
        QCOMPARE(area->items().size(), std::size_t(2));
        QCOMPARE(area->items()[1].text, QString("Output to ... /maps/pubs.ov2"));
        QCOMPARE(area->items()[1].y, 2000);

        // A resize queues event 8 and the redraw scales the lines to the new size.
        test::CurrentDesktop().QuitRequested = false;
        drainEvents();
        area->clear();
        backend().mainWindow()->showMaximized();
        QTimer::singleShot(200, [this] { backend().mainWindow()->close(); });
        RunEventLoop(test::CurrentDesktop());
        QCOMPARE(area->items().size(), std::size_t(2));
        QCOMPARE(area->toPixels(100, 2000).y(), area->height() / 5);

        // The lines are on the screen: dark pixels in the band of the view's line 1.
        const QImage image = area->grab().toImage();
        const QRect line1 = firstLineRect(area);
        int dark = 0;
        for (int y = std::max(0, line1.top()); y <= line1.bottom(); ++y) {
            for (int x = 0; x < image.width() / 2; ++x) dark += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
        }
        QVERIFY(dark > 20);
    }

    // In a dark theme the log is light text on a dark ground; its lines can be copied.
    void theLogFollowsADarkPaletteAndItsLinesCanBeCopied() {
        const QPalette light = QApplication::palette();
        QPalette dark = light;
        dark.setColor(QPalette::Base, QColor(30, 30, 30));
        dark.setColor(QPalette::Text, QColor(230, 230, 230));
        QApplication::setPalette(dark);
        openMainWindow();
        TextArea* area = backend().mainWindow()->textArea();
        AppendToMessageLog("Reading from ... /maps/pubs.asc");
        AppendToMessageLog("2 POI entries read");
        const QImage image = area->grab().toImage();
        QApplication::setPalette(light);
        QCOMPARE(image.pixelColor(image.width() - 2, image.height() - 2), QColor(30, 30, 30));
        int lightPixels = 0;
        const QRect line1 = firstLineRect(area);
        for (int y = std::max(0, line1.top()); y <= line1.bottom(); ++y) {
            for (int x = 0; x < image.width() / 2; ++x) lightPixels += qGray(image.pixel(x, y)) > 128 ? 1 : 0;
        }
        QVERIFY(lightPixels > 20);

        area->setFocus();
        QTest::keyClick(area, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("Reading from ... /maps/pubs.asc\n2 POI entries read"));
        QCOMPARE(area->accessibleDescription(), QGuiApplication::clipboard()->text());  // what a screen reader reads
        QVERIFY(area->findChild<QAction*>("copyLog") != nullptr);
    }

    // The log's text is selected with the mouse or the keyboard and copied with
    // Ctrl+C or the context menu's Copy; with nothing selected Copy takes every line.
    void theLogsSelectedTextIsCopied() {
        openMainWindow();
        TextArea* area = backend().mainWindow()->textArea();
        AppendToMessageLog("Reading from ... /maps/pubs.asc");
        AppendToMessageLog("2 POI entries read");
        AppendToMessageLog("Output to ... /maps/pubs.ov2");
        QVERIFY(area->isReadOnly());
        QGuiApplication::clipboard()->clear();

        // A drag from the start of line 2 to the end of line 3.
        const QRect line2 = area->cursorRect(QTextCursor(area->document()->findBlockByNumber(1)));
        QTextCursor endOf3(area->document()->findBlockByNumber(2));
        endOf3.movePosition(QTextCursor::EndOfBlock);
        const QRect end3 = area->cursorRect(endOf3);
        QTest::mousePress(area->viewport(), Qt::LeftButton, {}, QPoint(1, line2.center().y()));
        QTest::mouseMove(area->viewport(), QPoint(end3.right() + 40, end3.center().y()));
        QTest::mouseRelease(area->viewport(), Qt::LeftButton, {}, QPoint(end3.right() + 40, end3.center().y()));
        QCOMPARE(area->textCursor().selectedText(), QString("2 POI entries read") + QChar::ParagraphSeparator +
                                                        "Output to ... /maps/pubs.ov2");
        area->setFocus();
        QTest::keyClick(area, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("2 POI entries read\nOutput to ... /maps/pubs.ov2"));

        // Keyboard: Ctrl+Home, then Shift+End selects line 1; the menu's Copy copies it.
        QTest::keyClick(area, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClick(area, Qt::Key_End, Qt::ShiftModifier);
        auto* copy = area->findChild<QAction*>("copyLog");
        QVERIFY(copy != nullptr && area->actions().contains(copy));
        QCOMPARE(area->contextMenuPolicy(), Qt::ActionsContextMenu);
        copy->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("Reading from ... /maps/pubs.asc"));

        // Select All, then Copy: the whole log, and the program's lines are untouched.
        area->findChild<QAction*>("selectAllLog")->trigger();
        copy->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QString("Reading from ... /maps/pubs.asc\n2 POI entries read\nOutput to ... /maps/pubs.ov2"));
        QCOMPARE(area->items().size(), std::size_t(3));
    }

    // The log keeps its last nine lines; the view scrolls back over every line
    // since the start, follows new lines, and stays where the user scrolled back to.
    void theLogScrollsBackOverEveryLineSinceTheStart() {
        openMainWindow();
        TextArea* area = backend().mainWindow()->textArea();
        QStringList added;
        for (int n = 1; n <= 30; ++n) {
            added << QString("line %1").arg(n);
            AppendToMessageLog(added.back().toStdString());
        }
        QCOMPARE(MessageLog().count, 9);
        QCOMPARE(area->items().size(), std::size_t(9));
        QCOMPARE(area->items().front().text, QString("line 22"));
        QCOMPARE(area->toPlainText(), added.join('\n'));
        QScrollBar* bar = area->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        QCOMPARE(bar->value(), bar->maximum());  // the newest line is in view
        const auto lastShown = [area] {
            return area->cursorForPosition(QPoint(1, area->viewport()->height() - 4)).block().text();
        };
        const auto firstShown = [area] { return area->cursorForPosition(QPoint(1, 2)).block().text(); };
        QCOMPARE(lastShown(), QString("line 30"));

        // Scrolled back to the first line, the view stays there as lines come.
        QTest::keyClick(area, Qt::Key_Home, Qt::ControlModifier);
        bar->setValue(0);
        QCOMPARE(firstShown(), QString("line 1"));
        AppendToMessageLog("line 31");
        QCOMPARE(bar->value(), 0);
        QCOMPARE(firstShown(), QString("line 1"));

        // Back at the end, it follows again; a repaint redraws only the program's lines.
        bar->setValue(bar->maximum());
        AppendToMessageLog("line 32");
        QCOMPARE(bar->value(), bar->maximum());
        QCOMPARE(lastShown(), QString("line 32"));
        DrawMessageLog(MessageLog());
        QCOMPARE(area->document()->blockCount(), 32);
        QCOMPARE(area->items().back().text, QString("line 32"));
    }

    // At the window's first size the log shows its nine lines whole, without scrolling.
    void theLogShowsNineLinesAtTheInitialSize() {
        openMainWindow();
        TextArea* area = backend().mainWindow()->textArea();
        QCOMPARE(area->size(), QSize(512, 256));
        for (int n = 1; n <= 9; ++n) AppendToMessageLog(QString("Reading from ... /maps/file%1.asc").arg(n).toStdString());
        QCoreApplication::processEvents();
        QCOMPARE(area->verticalScrollBar()->maximum(), 0);
        QCOMPARE(area->cursorForPosition(QPoint(1, 2)).block().blockNumber(), 0);
        QTextCursor last(area->document()->lastBlock());
        QVERIFY(area->cursorRect(last).bottom() < area->viewport()->height());
    }

    // The user may resize the window; it opens again at the size it was closed at.
    void theWindowIsResizableAndOpensAtItsLastSize() {
        openMainWindow();
        MainWindow* window = backend().mainWindow();
        const QSize first = window->size();
        window->resize(first + QSize(120, 90));
        QTest::qWait(50);  // a fixed border would undo the resize by now
        QCOMPARE(window->size(), first + QSize(120, 90));
        QCOMPARE(window->textArea()->height(), 256 + 90);
        backend().CloseMainWindow();

        openMainWindow();
        QCOMPARE(backend().mainWindow()->size(), first + QSize(120, 90));
        backend().CloseMainWindow();
        QSettings(QSettings::NativeFormat, QSettings::UserScope, "Waymarkshift", "waymarkshift").remove("window/size");
    }

    // Files dropped on the window are opened (the first) and appended (the
    // rest); with Shift held they are all appended.
    void droppedFilesAreOpenedAndWithShiftAppended() {
        QTemporaryDir folder;
        const QString pubs = writeAsc(folder.path(), "pubs.asc", {"Lamb", "Crown"});
        const QString inns = writeAsc(folder.path(), "inns.asc", {"Bell"});
        openMainWindow();
        dropOnTheWindow({pubs, inns}, false);
        runEventLoopBriefly();
        QCOMPARE(PoiCount(), 3);
        QCOMPARE(QString::fromStdString(Poi(3).name.str()), QString("Bell"));

        openMainWindow();
        dropOnTheWindow({inns}, true);
        runEventLoopBriefly();
        QCOMPARE(PoiCount(), 4);
        QCOMPARE(QString::fromStdString(Poi(1).name.str()), QString("Lamb"));

        // Only local files are taken: a web address is refused at the door.
        openMainWindow();
        QMimeData web;
        web.setUrls({QUrl("https://example.org/pubs.asc")});
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &web, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(backend().mainWindow(), &enter);
        QVERIFY(!enter.isAccepted());
    }

    // The program started with file names: the first opened, the rest appended.
    void fileArgumentsAreOpenedOnTheWindow() {
        QTemporaryDir folder;
        const QString pubs = writeAsc(folder.path(), "pubs.asc", {"Lamb", "Crown"});
        const QString inns = writeAsc(folder.path(), "inns.asc", {"Bell"});
        std::vector<std::string> arguments = {"waymarkshift", pubs.toStdString(), inns.toStdString()};
        std::vector<char*> argv;
        for (std::string& argument : arguments) argv.push_back(argument.data());
        SetCommandArguments(static_cast<int>(argv.size()), argv.data());
        SetProgramFileForTesting(test::RuntimeFolder() + "waymarkshift");
        QString title;
        QTimer::singleShot(300, [this, &title] {
            title = backend().mainWindow()->windowTitle();
            WhenModal<QMessageBox>([](QMessageBox* box) { box->button(QMessageBox::Discard)->click(); });
            backend().mainWindow()->close();
        });
        RunProgram(test::CurrentDesktop());
        SetCommandArguments(0, nullptr);
        SetProgramFileForTesting(std::nullopt);
        QCOMPARE(PoiCount(), 3);
        QCOMPARE(title, QString("pubs.asc* - POI conversion utility"));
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

    void openDialogStartsOnAllPoiFilesShowingEveryReadableFile() {
        const QString folder = QDir::temp().filePath("wms-qt-test-all");
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        for (const char* name : {"a.asc", "b.ov2", "c.TXT", "d.doc"}) {
            QFile file(folder + "/" + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QStringList filters, shown;
        QString selected;
        WhenModal<QFileDialog>([&](QFileDialog* dialog) {
            filters = dialog->nameFilters();
            selected = dialog->selectedNameFilter();
            auto* list = dialog->findChild<QListView*>("listView");
            QVERIFY(list != nullptr);
            // The folder's contents arrive in the background.
            QTRY_COMPARE_WITH_TIMEOUT(list->model()->rowCount(list->rootIndex()), 3, test::kPatience);
            for (int row = 0; row < 3; ++row) shown << list->model()->index(row, 0, list->rootIndex()).data().toString();
            dialog->reject();
        });
        std::string path = folder.toStdString() + "/";
        backend().SelectFile(OpenFilterText(), FileDialogMode::Open, path, "Open File");
        QDir(folder).removeRecursively();

        QVERIFY2(filters.value(0).startsWith("All POI files (*.asc *.ov2 *.mxf *.wpt *.psp *.txt"),
                 qPrintable(filters.value(0)));
        QCOMPARE(selected, filters.value(0));
        QCOMPARE(filters.value(1), QString("TomTom Text (*.asc)"));
        QCOMPARE(filters.size(), qsizetype(ReaderFormats().size() + 1));
        shown.sort();
        QCOMPARE(shown, QStringList({"a.asc", "b.ov2", "c.TXT"}));
    }

    void aDialogThatNeverShowsFailsTheTestWithinSeconds() {
        // Expecting a dialog while a different one shows: the message box would
        // wait for a click for ever; the expectation gives up, ends it and says so.
        WhenModal(
            "dialog999", [](QWidget* w) { return w->objectName() == "dialog999"; }, [](QWidget*) {}, 200);
        backend().ShowMessageBox(kButtonsOk, kIconInformation, 1, "Nobody clicks OK", "Waiting");
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        QCOMPARE(TakeUnmetModals(), QStringList({"dialog999"}));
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

    // A file to read must exist: the selector says so and stays open; it never
    // offers to create the file.
    void openRefusesAMissingFileAndStaysOpen() {
        const QString folder = QDir::temp().filePath("wms-qt-test-open");
        QDir().mkpath(folder);
        QString text;
        QMessageBox::StandardButtons buttons;
        WhenModal<QFileDialog>([](QFileDialog* dialog) {
            dialog->findChild<QLineEdit*>("fileNameEdit")->setText("missing.asc");
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        });
        WhenModal<QMessageBox>([&](QMessageBox* box) {
            text = box->text();
            buttons = box->standardButtons();
            box->button(QMessageBox::Ok)->click();
            // Back in the file dialog: the user gives up.
            WhenModal<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
        });
        std::string path = folder.toStdString() + "/";
        backend().SelectFile("TomTom Text (*.asc)|*.asc|", FileDialogMode::Open, path, "Open File");
        QCOMPARE(backend().LastDialogResult(), 0);
        QVERIFY2(text.contains("does not exist") && !text.contains("create"), qPrintable(text));
        QCOMPARE(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QDir(folder).removeRecursively();
    }

    // The whole program on the Qt window: a bad record met by Open is taken back
    // once the box is answered, and the window goes on with what it held.
    void aDataErrorDuringOpenIsTakenBackAndTheWindowGoesOn() {
        const QString folder = QDir::temp().filePath("wms-qt-test-undo");
        QDir().mkpath(folder);
        const auto write = [&](const QString& name, const QByteArray& bytes) {
            QFile file(folder + "/" + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        };
        write("pubs.asc", "-0.1, 51.5, \"Lamb\"\r\n-0.2, 51.6, \"Crown\"\r\n");
        write("bad.asc", "-0.1, 51.5, \"New\"\r\n-0.1, 99.5, \"Bad\"\r\n");
        openMainWindow();
        Desktop& desktop = test::CurrentDesktop();
        QVERIFY(desktop.OpenPath((folder + "/pubs.asc").toStdString(), false));
        const auto shown = [this] {
            QStringList lines;
            for (const auto& item : backend().mainWindow()->textArea()->items()) lines << item.text;
            return lines;
        };
        const QStringList before = shown();
        QCOMPARE(before, QStringList({"Reading from ... " + folder + "/pubs.asc", "2 POI entries read"}));

        for (const int command : {ids::kCommandOpen, ids::kCommandAppend}) {
            QString title;
            WhenModal<QFileDialog>([folder](QFileDialog* dialog) {
                // selectFile() leaves the name box alone while it has the focus (as it
                // may when earlier tests left the window active): type the name as a user would.
                dialog->selectFile(folder + "/bad.asc");
                auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
                QVERIFY(name != nullptr);
                name->setText("bad.asc");
                QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
            });
            WhenModal<QMessageBox>([&](QMessageBox* box) {
                title = box->windowTitle();
                box->button(QMessageBox::Ok)->click();
            });
            DispatchCommand(desktop, command);
            QVERIFY2(title == "Data Error", qPrintable(title + " | " + shown().join(" / ")));
            QCOMPARE(PoiCount(), 2);
            QCOMPARE(Poi(2).name.str(), std::string("Crown"));
            QVERIFY(!desktop.QuitRequested);
            QCOMPARE(shown(), before);
            QCOMPARE(backend().mainWindow()->windowTitle(), QString("pubs.asc - POI conversion utility"));
        }
        QDir(folder).removeRecursively();
    }

    // Unsaved entries: the title shows an asterisk; the close button asks Save,
    // Discard or Cancel (Escape), and only Discard or a save ends the run.
    void closingWithUnsavedEntriesAsksFirst() {
        const QString folder = QDir::temp().filePath("wms-qt-test-close");
        QDir().mkpath(folder);
        QFile file(folder + "/pubs.asc");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("-0.1, 51.5, \"Lamb\"\r\n");
        file.close();
        openMainWindow();
        Desktop& desktop = test::CurrentDesktop();
        QVERIFY(desktop.OpenPath((folder + "/pubs.asc").toStdString(), false));
        QVERIFY(desktop.OpenPath((folder + "/pubs.asc").toStdString(), true));
        MainWindow* window = backend().mainWindow();
        QCOMPARE(window->windowTitle(), QString("pubs.asc* - POI conversion utility"));
        QVERIFY(window->commandAction(ids::kCommandSave)->isEnabled());

        // Escape cancels: the window stays; the next close request is answered Discard.
        QStringList answers;
        WhenModal<QMessageBox>([&](QMessageBox* box) {
            answers << box->text();
            QCOMPARE(box->defaultButton(), box->button(QMessageBox::Save));
            QVERIFY(box->button(QMessageBox::Discard) != nullptr);
            QTest::keyClick(box, Qt::Key_Escape);
            QTimer::singleShot(0, [this] {
                WhenModal<QMessageBox>([&](QMessageBox* again) { again->button(QMessageBox::Discard)->click(); });
                backend().mainWindow()->close();
            });
        });
        QVERIFY(!window->close());
        RunEventLoop(desktop);
        QCOMPARE(answers.size(), 1);
        QVERIFY(answers[0].contains("not saved"));
        QVERIFY(desktop.QuitRequested);
        QCOMPARE(PoiCount(), 2);
        QDir(folder).removeRecursively();
    }
};

QTEST_MAIN(QtBackendTest)
#include "test_qt_backend.moc"
