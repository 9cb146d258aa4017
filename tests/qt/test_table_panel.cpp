// The table of entries and the map in the main window, on Qt's offscreen
// platform: what they show after an Open, sorting and the filter box, the
// rules of an edited cell, deletion, undo and redo, the Tools menu's filters
// against the converter's, and the selection shared by the table and the map.

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUndoStack>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "core/filters.hpp"
#include "resources/program_resources.hpp"
#include "resources/resource_ids.hpp"
#include "toolkit/dialogs/dialogs.hpp"
#include "toolkit/resources.hpp"
#include "ui/desktop.hpp"
#include "ui/qt/long_work.hpp"
#include "ui/qt/main_window.hpp"
#include "ui/qt/map_view.hpp"
#include "ui/qt/poi_table_model.hpp"
#include "ui/qt/qt_backend.hpp"
#include "ui/qt/table_panel.hpp"
#include "ui/qt/tools_dialogs.hpp"

#include "patience.hpp"

using namespace wms;

namespace {

// One waypoint of a test file. The texts go into the XML as they stand, so they must hold no
// character that needs escaping; an empty comment means that no <desc> is written, and the pointer
// must never be null.
struct Place {
    const char* name;
    double latitude;
    double longitude;
    const char* comment;
};

// Two pairs of near neighbours with one name each, and a pub far away.
const std::vector<Place> kPlaces = {
    {"Red Lion", 51.5000, -0.1200, "beer garden"},
    {"Anchor", 51.5100, -0.0900, ""},
    {"red lion", 51.50005, -0.12005, "same pub"},
    {"Crown", 53.4800, -2.2400, "Manchester inn"},
    {"Anchor", 51.51002, -0.09002, ""},
};

// Builds the GPX text that open() writes to disk, in the order of the vector. std::to_string
// prints six decimals, so 51.50005 becomes "51.500050" and the small offsets between the near
// neighbours survive.
std::string GpxOf(const std::vector<Place>& places) {
    std::string text = "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"test\">\n";
    for (const Place& p : places) {
        text += "<wpt lat=\"" + std::to_string(p.latitude) + "\" lon=\"" + std::to_string(p.longitude) + "\"><name>" +
                p.name + "</name>";
        if (*p.comment != '\0') text += std::string("<desc>") + p.comment + "</desc>";
        text += "</wpt>\n";
    }
    return text + "</gpx>\n";
}

// Closes every modal window that shows, each time one does (a box the program
// shows while a test drives it).
class ModalCloser {
public:
    ModalCloser() {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                closed_ << modal->windowTitle();
                modal->close();
            }
        });
        timer_.start(20);
    }
    // The titles of the closed windows, in order. A window that ignores close() is listed again on
    // a later tick, so the tests ask whether the list is empty and not for its exact length.
    QStringList closed() const { return closed_; }

private:
    QTimer timer_;
    QStringList closed_;
};

}  // namespace

// The fixture drives a real main window with a TablePanel over a Desktop session. Three numberings
// meet here: table positions start at 1, source rows at 0, and view rows follow the current sort
// and filter. Unfiltered and sorted by name, the Crown is position 4, source row 3 and view row 2.
// The model checks and the map use source rows, while cell() takes view rows.
class TablePanelTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QtBackend> backend_;
    std::unique_ptr<Desktop> desktop_;
    // Set by the onMainWindowOpened callback in init() and not deleted by the fixture; cleanup()
    // only forgets it once the main window is closed.
    TablePanel* panel_ = nullptr;
    // One folder serves all the tests of a run, so a file written under a name used before
    // replaces the earlier one.
    QTemporaryDir folder_;

    TablePanel& panel() { return *panel_; }
    PoiTable& table() { return desktop_->session.table(); }

    // Returns an empty path if the file can't be opened. There is no text flag, so "\r\n" reaches
    // the disk unchanged, and the QFile is destroyed on return, which flushes it before the caller
    // reads the path.
    QString write(const QString& name, const std::string& bytes) {
        const QString path = folder_.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) return {};
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
        return path;
    }
    // An append gets a file name of its own, so places.gpx stays on disk as the test opened it.
    // The result is what OpenPath returns: false for a read that was taken back.
    bool open(const std::vector<Place>& places, bool append = false) {
        return desktop_->OpenPath(write(append ? "more.gpx" : "places.gpx", GpxOf(places)).toStdString(), append);
    }
    // The names in the order the session holds them, whatever the view's sort or filter. Positions
    // run from 1 up to and including PoiCount().
    QStringList tableNames() {
        QStringList names;
        for (int p = 1; p <= table().PoiCount(); ++p) names << QString::fromStdString(table().Poi(p).name.str());
        return names;
    }
    // The names as the table's widget shows them, top to bottom.
    QStringList shownNames() {
        QStringList names;
        for (int row = 0; row < panel().view().rowCount(); ++row)
            names << panel().view().index(row, static_cast<int>(PoiColumn::Name)).data().toString();
        return names;
    }
    // The row is a view row, so the same number can mean another entry after a sort, a filter or
    // an edit of the sorted column.
    QModelIndex cell(int row, PoiColumn column) { return panel().view().index(row, static_cast<int>(column)); }
    // Selects each row from its first to its last column, because selectedRows() reports only rows
    // selected across their full width. The ranges are gathered first and applied in one call,
    // which replaces the old selection in a single change.
    void selectViewRows(const QList<int>& rows) {
        QItemSelection selection;
        for (const int row : rows)
            selection.select(panel().view().index(row, 0), panel().view().index(row, kPoiColumnCount - 1));
        panel().table()->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    }
    // Turns the selection into source rows, which stay comparable whatever the sort. They are put
    // in ascending order because the selection model promises none.
    QList<int> selectedSourceRows() {
        QList<int> rows;
        for (const QModelIndex& index : panel().table()->selectionModel()->selectedRows())
            rows << panel().view().sourceRow(index.row());
        std::sort(rows.begin(), rows.end());
        return rows;
    }

private slots:
    // The window remembers its size in the user's settings: the tests keep
    // theirs in a folder of their own, so every run starts from the same size.
    void initTestCase() {
        QVERIFY(settingsFolder_.isValid());
        // The path counts only for QSettings objects made later, so it is set here, before init()
        // builds the first window.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsFolder_.path());
    }

    void init() {
        QVERIFY(folder_.isValid());
        InstallResources(&ProgramResources());
        backend_ = std::make_unique<QtBackend>();
        InstallToolkitBackend(backend_.get());
        desktop_ = std::make_unique<Desktop>();
        // The callback must be in place before OpenMainWindow, which is what leads to the panel
        // being made, and desktop_ must already exist because the callback dereferences it.
        backend_->onMainWindowOpened = [this](MainWindow& window) { panel_ = new TablePanel(window, *desktop_); };
        MainWindowSpec spec;
        spec.style = kStyleSysMenu | kStyleMinButton | kStyleMaxButton | kStyleFixedBorder;
        // The same 512 by 256 that the first test expects of the log's text area.
        spec.width = 512;
        spec.height = 256;
        spec.menuId = ids::kMainMenu;
        spec.title = "POI conversion utility";
        backend_->OpenMainWindow(spec);
        // Visibility checks, pixel positions and key clicks need a window that is really shown, so
        // no test starts before it is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(backend_->mainWindow()));
    }

    // Runs after each test, failed ones included. The window closes first, while the Desktop that
    // the panel refers to is still alive; the backend is uninstalled before it is destroyed, so
    // the toolkit is not left with a dangling pointer.
    void cleanup() {
        backend_->CloseMainWindow();
        panel_ = nullptr;
        InstallToolkitBackend(nullptr);
        backend_.reset();
        desktop_.reset();
        InstallResources(nullptr);
    }

    void theViewsStandBesideTheLogWhichKeepsItsSize() {
        MainWindow* window = backend_->mainWindow();
        // The views must be added around the log without taking space from it: its size is still
        // the one init() asked for.
        QCOMPARE(window->textArea()->size(), QSize(512, 256));
        QStringList menus;
        for (QAction* menu : window->menuBar()->actions()) menus << menu->text();
        QCOMPARE(menus, QStringList({"&File", "O&ptions", "&Edit", "&Tools", "&Help"}));
        MapView* map = nullptr;
        // The window may hold several MapView objects, so the wanted one is told apart by its
        // accessible name.
        for (MapView* candidate : window->findChildren<MapView*>())
            if (candidate->accessibleName() == "Map") map = candidate;
        QVERIFY(map != nullptr);
        QVERIFY(map->isVisible() && panel().table()->isVisible() && panel().filterBox()->isVisible());
        QCOMPARE(panel().countLabel()->text(), QString("0 entries"));
    }

    void anOpenFillsTheTableTheMapAndTheCount() {
        QVERIFY(open(kPlaces));
        QCOMPARE(panel().view().rowCount(), 5);
        QCOMPARE(panel().map()->selectedRows(), QList<int>());
        QCOMPARE(shownNames(), tableNames());
        // The table holds the float nearest to 53.48, about 53.4799995, so this also checks that
        // the cell shows a rounded text and not the stored digits.
        QCOMPARE(cell(3, PoiColumn::Latitude).data().toString(), QString("53.48"));
        QCOMPARE(cell(3, PoiColumn::Comment).data().toString(), QString("Manchester inn"));
        QCOMPARE(panel().countLabel()->text(), QString("5 entries"));
        // The map draws the Crown where Manchester is: its dot is the point under that pixel.
        const QPointF crown = panel().map()->pixelOf(53.48, -2.24);
        QCOMPARE(panel().map()->rowAt(crown), 3);
        QVERIFY(!desktop_->Modified());
    }

    void sortingAndTheFilterBoxChangeOnlyTheView() {
        QVERIFY(open(kPlaces));
        const QStringList held = tableNames();
        // With the case ignored, the two lions are equal and keep the order they have in the
        // table: position 1 before position 3.
        panel().table()->sortByColumn(static_cast<int>(PoiColumn::Name), Qt::AscendingOrder);
        QCOMPARE(shownNames(), QStringList({"Anchor", "Anchor", "Crown", "Red Lion", "red lion"}));
        panel().table()->sortByColumn(static_cast<int>(PoiColumn::Latitude), Qt::DescendingOrder);
        QCOMPARE(shownNames().first(), QString("Crown"));
        // Each row keeps the number of its entry's position.
        QCOMPARE(panel().view().headerData(0, Qt::Vertical, Qt::DisplayRole).toInt(), 4);
        // Typed key by key, as a user would, and in capitals to show that the match ignores case:
        // it finds "Red Lion" and "red lion".
        QTest::keyClicks(panel().filterBox(), "LION");
        QCOMPARE(panel().view().rowCount(), 2);
        QCOMPARE(panel().countLabel()->text(), QString("2 of 5 entries"));
        panel().filterBox()->setText("inn");  // in a comment
        QCOMPARE(shownNames(), QStringList({"Crown"}));
        panel().filterBox()->clear();
        QCOMPARE(panel().countLabel()->text(), QString("5 entries"));
        // The session's own order is as before and the document is unmodified, so neither sorting
        // nor filtering wrote to the table.
        QCOMPARE(tableNames(), held);
        QVERIFY(!desktop_->Modified());
    }

    void anEditedCellTakesOnlyWhatTheReadersTakeAndUndoes() {
        QVERIFY(open(kPlaces));
        panel().table()->sortByColumn(static_cast<int>(PoiColumn::Name), Qt::AscendingOrder);  // Crown is row 2
        QSignalSpy refused(&panel().model(), &PoiTableModel::refused);
        // 95 is beyond the latitude range, so setData returns false and the model emits refused
        // once, with the problem and the valid range as its two texts. Nothing may reach the
        // table, the undo stack or the modified flag.
        QVERIFY(!panel().view().setData(cell(2, PoiColumn::Latitude), "95", Qt::EditRole));
        QCOMPARE(refused.count(), 1);
        QCOMPARE(refused[0][0].toString(), QString("Latitude value out of range"));
        QCOMPARE(refused[0][1].toString(), QString("Valid range is -90 to 90"));
        // The box is waited for, with the event loop running, since it need not exist yet when
        // setData returns.
        QTRY_VERIFY_WITH_TIMEOUT(backend_->mainWindow()->findChild<QMessageBox*>("refusalBox") != nullptr, test::kPatience);
        QCOMPARE(table().Poi(4).latitude, double(53.48f));  // read as a float
        QCOMPARE(panel().undoStack().count(), 0);
        QVERIFY(!desktop_->Modified());

        // 53.5 is exact in binary, so it compares equal without the float cast that 53.48 needs.
        QVERIFY(panel().view().setData(cell(2, PoiColumn::Latitude), "53.5", Qt::EditRole));
        QCOMPARE(table().Poi(4).latitude, 53.5);
        QVERIFY(desktop_->Modified());
        QVERIFY(backend_->mainWindow()->windowTitle().contains("places.gpx*"));
        QCOMPARE(panel().map()->rowAt(panel().map()->pixelOf(53.5, -2.24)), 3);
        // Under the name sort, "Rose and Crown" belongs after both lions, so the entry can leave
        // view row 2. Until the edit is undone, the checks therefore go to position 4 of the table
        // and not to cell(2, ...).
        QVERIFY(panel().view().setData(cell(2, PoiColumn::Name), "Rose and Crown", Qt::EditRole));
        panel().undoStack().undo();
        panel().undoStack().undo();
        QCOMPARE(table().Poi(4).latitude, double(53.48f));  // read as a float
        QCOMPARE(table().Poi(4).name.str(), std::string("Crown"));
        // Undo took back the name and then the latitude, so a single redo brings back the latitude
        // alone and the entry is still "Crown" at view row 2.
        panel().undoStack().redo();
        QCOMPARE(table().Poi(4).latitude, 53.5);
        QCOMPARE(cell(2, PoiColumn::Latitude).data().toString(), QString("53.5"));
    }

    // A GPX's <type> and <sym> show as the category and the symbol name; an
    // edit of either is kept by the table, and undone and redone like any other.
    void categoriesAndSymbolNamesShowSortAndUndo() {
        const std::string gpx =
            "<gpx version=\"1.1\" creator=\"test\">\n"
            "<wpt lat=\"51.5\" lon=\"-0.12\"><name>Red Lion</name><sym>Bar</sym><type>Pubs</type></wpt>\n"
            "<wpt lat=\"51.51\" lon=\"-0.09\"><name>Anchor</name></wpt>\n"
            "<wpt lat=\"53.48\" lon=\"-2.24\"><name>Crown</name><type>Inns</type></wpt>\n"
            "</gpx>\n";
        // The three waypoints cover the cases: the first has both fields, the second neither, the
        // third a category only. An absent field must show as an empty cell.
        QVERIFY(desktop_->OpenPath(write("typed.gpx", gpx).toStdString(), false));
        QCOMPARE(panel().view().headerData(static_cast<int>(PoiColumn::Category), Qt::Horizontal, Qt::DisplayRole)
                     .toString(),
                 QString("Category"));
        QCOMPARE(panel().view().headerData(static_cast<int>(PoiColumn::SymbolName), Qt::Horizontal, Qt::DisplayRole)
                     .toString(),
                 QString("Symbol name"));
        QCOMPARE(cell(0, PoiColumn::Category).data().toString(), QString("Pubs"));
        QCOMPARE(cell(0, PoiColumn::SymbolName).data().toString(), QString("Bar"));
        QCOMPARE(cell(1, PoiColumn::Category).data().toString(), QString());
        QCOMPARE(cell(2, PoiColumn::SymbolName).data().toString(), QString());
        panel().table()->sortByColumn(static_cast<int>(PoiColumn::Category), Qt::DescendingOrder);
        QCOMPARE(shownNames(), QStringList({"Red Lion", "Crown", "Anchor"}));  // none last

        QSignalSpy refused(&panel().model(), &PoiTableModel::refused);
        // 129 one-byte characters are one over the limit of 128 bytes. View row 1 is the Crown
        // here, which is position 3 in this file's table.
        QVERIFY(!panel().view().setData(cell(1, PoiColumn::Category), QString(129, 'c'), Qt::EditRole));
        QCOMPARE(refused.count(), 1);
        QCOMPARE(refused[0][0].toString(), QString("Category longer than 128 bytes"));
        QCOMPARE(table().category(table().Poi(3)), std::string_view("Inns"));
        QCOMPARE(panel().undoStack().count(), 0);

        // The spaces around the name are dropped before it is stored. "Cafés" still sorts between
        // "Pubs" and the entry without a category, so the Crown stays at view row 1 for the later
        // checks.
        QVERIFY(panel().view().setData(cell(1, PoiColumn::Category), QString::fromUtf8(" Caf\xC3\xA9s "),
                                       Qt::EditRole));
        // An empty text clears the field: the symbol name becomes unset, and undo must bring "Bar"
        // back.
        QVERIFY(panel().view().setData(cell(0, PoiColumn::SymbolName), "", Qt::EditRole));
        QCOMPARE(table().category(table().Poi(3)), std::string_view("Caf\xC3\xA9s"));
        QVERIFY(table().Poi(1).symbolName.isUnset());
        QVERIFY(desktop_->Modified());
        QCOMPARE(panel().undoStack().count(), 2);
        panel().undoStack().undo();
        panel().undoStack().undo();
        QCOMPARE(table().category(table().Poi(3)), std::string_view("Inns"));
        QCOMPARE(table().symbolName(table().Poi(1)), std::string_view("Bar"));
        QCOMPARE(cell(1, PoiColumn::Category).data().toString(), QString("Inns"));
        // One redo repeats only the first of the two edits, the category.
        panel().undoStack().redo();
        QCOMPARE(cell(1, PoiColumn::Category).data().toString(), QString::fromUtf8("Caf\xC3\xA9s"));
        // The filter box still matches names and comments only.
        panel().filterBox()->setText("Pubs");
        // Red Lion has the category "Pubs" again at this point, but no name or comment contains
        // the word, so no row is left.
        QCOMPARE(panel().view().rowCount(), 0);
    }

    void deletedRowsComeBackInTheirPlacesOnUndo() {
        QVERIFY(open(kPlaces));
        const QStringList held = tableNames();
        panel().table()->sortByColumn(static_cast<int>(PoiColumn::Name), Qt::DescendingOrder);
        // Red Lion, red lion (equal names keep their order), Crown, Anchor, Anchor.
        selectViewRows({1, 2});  // "red lion" (3) and "Crown" (4)
        // The descending sort puts view rows 1 and 2 at source rows 2 and 3, so a deletion that
        // took view rows for source rows would remove the wrong entries.
        QCOMPARE(selectedSourceRows(), QList<int>({2, 3}));
        panel().deleteAction()->trigger();
        QCOMPARE(tableNames(), QStringList({"Red Lion", "Anchor", "Anchor"}));
        QCOMPARE(panel().countLabel()->text(), QString("3 entries"));
        QVERIFY(desktop_->Modified());
        // Both rows went in one command: a single undo puts them back at positions 3 and 4, and a
        // single redo removes them again.
        panel().undoStack().undo();
        QCOMPARE(tableNames(), held);
        panel().undoStack().redo();
        QCOMPARE(tableNames(), QStringList({"Red Lion", "Anchor", "Anchor"}));
    }

    // The Tools menu's filters leave the table as the converter's do, and undo whole.
    void theToolsFiltersDoWhatTheConvertersDo() {
        QVERIFY(open(kPlaces));
        const QStringList held = tableNames();
        // A menu tool with the text typed into its dialog, beside the converter's call that must
        // give the same table.
        struct Case {
            TableTool tool;
            QString value;
            bool anyName;
            std::function<void(PoiTable&)> converter;
        };
        // The box spans latitudes 51 to 52 and longitudes -1 to 0, so it keeps the four southern
        // entries and drops the Crown at 53.48, -2.24. The circle is centred on the Crown and
        // keeps only that one.
        const std::vector<Case> cases = {
            {TableTool::Dedupe, "20", false, [](PoiTable& t) { DropDuplicates(t, 20, false); }},
            {TableTool::Dedupe, "20", true, [](PoiTable& t) { DropDuplicates(t, 20, true); }},
            {TableTool::Box, "51,-1,52,0", false, [](PoiTable& t) { KeepInBox(t, *ParseBox("51,-1,52,0")); }},
            {TableTool::Within, "53.48,-2.24,1", false,
             [](PoiTable& t) { KeepWithin(t, *ParseCircle("53.48,-2.24,1")); }},
            {TableTool::Sort, "", false, [](PoiTable& t) { SortEntries(t, SortKey::kName); }},
        };
        for (const Case& c : cases) {
            // The converter works on a copy, so the session's table changes only through
            // runFilter. at() counts from 0 and Poi() from 1, hence p - 1; the count is set once
            // the entries are in place.
            PoiTable expected;
            for (int p = 1; p <= table().PoiCount(); ++p) expected.at(static_cast<std::size_t>(p - 1)) = table().Poi(p);
            expected.setPoiCount(table().PoiCount());
            c.converter(expected);
            QStringList expectedNames;
            for (int p = 1; p <= expected.PoiCount(); ++p) expectedNames << QString::fromStdString(expected.Poi(p).name.str());

            ToolDialog dialog(c.tool);
            // Not every tool has a value field or an any-name box, so either pointer may be null.
            if (dialog.valueField() != nullptr) dialog.valueField()->setText(c.value);
            if (dialog.anyNameBox() != nullptr) dialog.anyNameBox()->setChecked(c.anyName);
            const auto filter = dialog.filter();
            QVERIFY(filter.has_value());
            panel().runFilter(*filter);
            QCOMPARE(tableNames(), expectedNames);
            QCOMPARE(panel().undoStack().undoText(), filter->label);
            // Each filter is one undo step. Undoing it here gives the next case the same five
            // entries to start from.
            panel().undoStack().undo();
            QCOMPARE(tableNames(), held);
        }
        // The last case sorted the table itself, unlike a click on a header; after its undo, the
        // sorted order must be gone.
        QVERIFY(tableNames() != QStringList({"Anchor", "Anchor", "Crown", "Red Lion", "red lion"}));
    }

    // The menu item asks for the value in its dialog and runs the filter on OK;
    // Cancel changes nothing.
    void theToolsMenuAsksForTheValueAndRunsTheFilter() {
        QVERIFY(open(kPlaces));
        QMenu* tools = backend_->mainWindow()->menuBar()->findChild<QMenu*>("toolsMenu");
        QVERIFY(tools != nullptr);
        // The action is looked up by its object name, "tool" followed by the number of the enum
        // value, so the test does not depend on its place in the menu.
        QAction* within = tools->findChild<QAction*>(QString("tool%1").arg(static_cast<int>(TableTool::Within)));
        QVERIFY(within != nullptr && tools->actions().contains(within));
        QCOMPARE(within->text(), QString("Keep &within a distance..."));
        // Must be called before trigger(), which does not return until the dialog is closed; the
        // timer fires 50 ms later inside the dialog's own event loop. The value and the flag are
        // captured by copy because the lambda runs after answer() has returned. If another window
        // or none is active by then, it does nothing.
        const auto answer = [](const QString& value, bool ok) {
            QTimer::singleShot(50, [value, ok] {
                auto* dialog = qobject_cast<ToolDialog*>(QApplication::activeModalWidget());
                if (dialog == nullptr) return;
                dialog->valueField()->setText(value);
                if (ok) {
                    dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
                } else {
                    dialog->reject();
                }
            });
        };
        answer("53.48,-2.24,1", false);
        within->trigger();
        QCOMPARE(table().PoiCount(), 5);
        answer("53.48,-2.24,1", true);
        within->trigger();
        QCOMPARE(tableNames(), QStringList({"Crown"}));
        QCOMPARE(panel().countLabel()->text(), QString("1 entry"));
        QVERIFY(desktop_->Modified());
    }

    void aToolsValueTheConverterRefusesKeepsOkDisabled() {
        struct Case {
            TableTool tool;
            QString value;
        };
        // In turn: a negative distance, a word for a number, a box whose first latitude is above
        // its second, a box with three numbers out of four, a latitude beyond 90 and a negative
        // radius. For each, filter() is empty, OK is disabled and the problem label has a text.
        for (const Case& c : std::vector<Case>{{TableTool::Dedupe, "-1"},
                                               {TableTool::Dedupe, "ten"},
                                               {TableTool::Box, "52,-1,51,0"},
                                               {TableTool::Box, "51,-1,52"},
                                               {TableTool::Within, "91,0,1"},
                                               {TableTool::Within, "51,0,-1"}}) {
            ToolDialog dialog(c.tool);
            dialog.valueField()->setText(c.value);
            QVERIFY2(!dialog.filter().has_value(), qPrintable(c.value));
            QVERIFY(!dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->isEnabled());
            QVERIFY(!dialog.findChild<QLabel*>("toolProblem")->text().isEmpty());
        }
    }

    void theTableAndTheMapShareTheSelectionBothWays() {
        QVERIFY(open(kPlaces));
        panel().table()->sortByColumn(static_cast<int>(PoiColumn::Name), Qt::AscendingOrder);
        // The map speaks in source rows, so view rows 2 and 3 must arrive there as 3 and 0, listed
        // in ascending order.
        selectViewRows({2, 3});  // Crown (source 3) and Red Lion (source 0)
        QCOMPARE(panel().map()->selectedRows(), QList<int>({0, 3}));
        // A selection made on the map selects the same entries in the table,
        // except one the filter hides.
        panel().filterBox()->setText("anchor");
        // The signal is emitted by hand in place of a click on the map. With "anchor" in the
        // filter box only source rows 1 and 4 are shown, so of 1 and 3 only 1 can be selected.
        emit panel().map()->selectionChanged({1, 3});
        QCOMPARE(selectedSourceRows(), QList<int>({1}));
        panel().filterBox()->clear();
        emit panel().map()->selectionChanged({2, 4});
        QCOMPARE(selectedSourceRows(), QList<int>({2, 4}));
    }

    // An Open or Append shows the new table and drops the edits held for
    // undo; one that is taken back shows the table it kept.
    void aReadResetsTheViewsAndTheUndoStack() {
        QVERIFY(open(kPlaces));
        QVERIFY(panel().view().setData(cell(0, PoiColumn::Name), "Green Man", Qt::EditRole));
        QCOMPARE(panel().undoStack().count(), 1);
        // The append makes six entries of five and empties the undo stack, though the edit to
        // "Green Man" was still undoable a moment before.
        QVERIFY(open({{"Swan", 52.0, 0.5, ""}}, true));
        QCOMPARE(panel().view().rowCount(), 6);
        QCOMPARE(panel().undoStack().count(), 0);
        QCOMPARE(shownNames().last(), QString("Swan"));
        {
            ModalCloser closer;  // the Data Error box of the bad record
            // The first waypoint is good and the second has a latitude of 95. Heron must not stay
            // behind: the count is still 6, not 7, so the append is taken back as a whole.
            QVERIFY(!desktop_->OpenPath(write("bad.gpx", "<gpx><wpt lat=\"52\" lon=\"0.5\"><name>Heron</name></wpt><wpt lat=\"95\" lon=\"0\"/></gpx>").toStdString(), true));
            QVERIFY(!closer.closed().isEmpty());
        }
        QCOMPARE(panel().view().rowCount(), 6);
        QCOMPARE(shownNames(), tableNames());
        QCOMPARE(panel().model().count(), 6);
    }

private:
    // Lives as long as the test object, so the settings path stays valid for every window that
    // init() opens. The section is plain private because Qt Test runs private slots without
    // arguments as tests.
    QTemporaryDir settingsFolder_;
    // A file past the long-work size: its read runs on a worker behind the
    // progress dialog while the window goes on handling events. The worker
    // waits at its first bytes until the test has seen the dialog (and, when
    // asked, pressed Cancel), so that the dialog is always met mid-read.
    struct LongRead {
        bool sawDialog = false;
        // Counts the timer's ticks on the interface thread while OpenPath runs; more than one
        // shows that events were still handled.
        int ticks = 0;
        // The highest value seen on the bar; -1 means that it was never read.
        int barValue = -1;
        bool windowBlocked = false;
        // Titles of the modal windows other than the progress dialog, each closed by the timer as
        // it appears.
        QStringList boxes;
    };
    LongRead readLong(const std::string& path, bool append, bool cancel) {
        LongRead seen;
        // Room for the 250,005 entries of the largest test. The setting goes with the Desktop,
        // which init() makes anew for each test.
        desktop_->session.settings().capacity = 1'000'000;
        // Written on the interface thread and read on the worker, hence atomic.
        std::atomic<bool> released{false};
        Reporter& reporter = desktop_->reporter;
        const std::thread::id interfaceThread = std::this_thread::get_id();
        reporter.onProgress = [&released, interfaceThread](std::uint64_t) {
            // The interface thread must not wait here: the timer that sets released runs on that
            // same thread, so the wait would never end.
            if (std::this_thread::get_id() == interfaceThread) return;  // a short read, run inline
            while (!released.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // A read of some tenths of a second, so that the bar moves while the test watches.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        };
        QTimer timer;
        // Runs inside the event loop that turns while OpenPath is busy. A box other than the
        // progress dialog is noted and closed, as OpenPath could otherwise wait on it without end.
        QObject::connect(&timer, &QTimer::timeout, [&] {
            ++seen.ticks;
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == nullptr) return;
            if (modal->objectName() != "progressDialog") {
                seen.boxes << modal->windowTitle();
                modal->close();
                return;
            }
            if (!seen.sawDialog) {
                seen.sawDialog = true;
                seen.windowBlocked = modal->isModal() && modal->isVisible();
                // Cancel is pressed before the worker is released, so the read cannot finish
                // before it has been asked to stop.
                if (cancel) QTest::mouseClick(modal->findChild<QPushButton*>("cancelButton"), Qt::LeftButton);
                released.store(true);
            }
            seen.barValue = std::max(seen.barValue, modal->findChild<QProgressBar*>("progressBar")->value());
        });
        timer.start(5);
        desktop_->OpenPath(path, append);
        released.store(true);
        // The hook holds a reference to the local flag, so it must be removed before this function
        // returns.
        reporter.onProgress = nullptr;
        return seen;
    }
    // Makes n lines that differ only in the number of the name, from 1 to n, such as -0.1, 51.5,
    // "Point1". With the prefix "Point" and up to six digits, a line takes at most 27 bytes, so
    // the 32 reserved for each avoid any regrowth.
    static std::string AscRecords(int n, const std::string& prefix) {
        std::string text;
        text.reserve(static_cast<std::size_t>(n) * 32);
        for (int i = 1; i <= n; ++i) text += "-0.1, 51.5, \"" + prefix + std::to_string(i) + "\"\r\n";
        return text;
    }

private slots:
    void aLongReadShowsItsProgressAndFillsTheTable() {
        QVERIFY(open(kPlaces));
        const std::string big = write("big.asc", AscRecords(250000, "Point")).toStdString();
        // The file is 6,638,895 bytes long. If it did not pass the limit, the read would run
        // inline and the checks on the dialog would mean nothing, so the size is checked first.
        QVERIFY(std::filesystem::file_size(big) > kLongWorkBytes);
        const LongRead seen = readLong(big, true, false);
        QVERIFY(seen.sawDialog);
        QVERIFY(seen.windowBlocked);  // the window takes no command while the worker has the table
        QVERIFY(seen.ticks > 1);  // the window's events went on during the read
        QVERIFY(seen.barValue > 0);
        QCOMPARE(seen.boxes, QStringList());
        // The five entries already there plus the 250,000 appended; the log line below counts only
        // those that were read.
        QCOMPARE(table().PoiCount(), 250005);
        QCOMPARE(panel().view().rowCount(), 250005);
        QCOMPARE(panel().countLabel()->text(), QString("250005 entries"));
        const MessageLogType& log = desktop_->session.messageLog();
        QCOMPARE(QString::fromStdString(log.lines[log.count - 1].str()), QString("250000 POI entries read"));
        // An append changes the open document, while a plain open leaves it unmodified.
        QVERIFY(desktop_->Modified());
    }

    void cancellingALongReadTakesItBack() {
        QVERIFY(open(kPlaces));
        const QStringList held = tableNames();
        const std::string big = write("big.asc", AscRecords(250000, "Point")).toStdString();
        // A cancelled open has to bring back the table it was replacing, and a cancelled append
        // has to drop what it had added. In both cases the names, the count, the input file name
        // and the unmodified state are those of places.gpx.
        for (const bool append : {false, true}) {
            const LongRead seen = readLong(big, append, true);
            QVERIFY(seen.sawDialog);
            QCOMPARE(seen.boxes, QStringList());  // a cancel is no failure to tell of
            QCOMPARE(tableNames(), held);
            QCOMPARE(shownNames(), held);
            QCOMPARE(panel().countLabel()->text(), QString("5 entries"));
            QCOMPARE(QString::fromStdString(desktop_->session.InputFileName().str()), folder_.filePath("places.gpx"));
            QVERIFY(!desktop_->Modified());
            QVERIFY(!desktop_->QuitRequested);
        }
        // Nothing of the cancel lingers: the next read is whole.
        const LongRead seen = readLong(big, false, false);
        QVERIFY(seen.sawDialog);
        // This read replaces the table instead of appending, so the five earlier entries are not
        // in the count.
        QCOMPARE(table().PoiCount(), 250000);
    }

    // A long read that fails shows its box once the worker is done, from the
    // interface thread, and is taken back.
    void aLongReadThatFailsShowsItsBoxAfterwards() {
        QVERIFY(open(kPlaces));
        // The bad latitude, 99.5, is in the very last record, so the read fails only after 250,000
        // good ones, and all of them must be taken back.
        const std::string bad = write("bad.asc", AscRecords(250000, "Point") + "-0.1, 99.5, \"Bad\"\r\n").toStdString();
        const LongRead seen = readLong(bad, true, false);
        QVERIFY(seen.sawDialog);
        // Exactly one box: the failure is told once, and readLong's timer closed it so that
        // OpenPath could return.
        QCOMPARE(seen.boxes.size(), 1);
        QVERIFY(seen.boxes[0].startsWith("Data Error"));
        QCOMPARE(table().PoiCount(), 5);
        QCOMPARE(shownNames(), tableNames());
    }
};

// Supplies main() with a QApplication and runs the test slots in the order they are declared, with
// init() and cleanup() around each. The moc file is included below because the Q_OBJECT class is
// defined in a source file and not in a header.
QTEST_MAIN(TablePanelTest)
#include "test_table_panel.moc"
