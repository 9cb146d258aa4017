/*
 * Builds the table, the map, the count and the menus, and keeps them in step with one model. Menu
 * actions push commands on the undo stack; the model's edited signal then marks the table modified
 * and refreshes the map and the count. A table replaced from outside arrives through the desktop's
 * callbacks instead. The table widget numbers its rows as sorted and filtered, while the commands
 * and the map use the model's rows, so each crossing goes through sourceRow or viewRow.
 */
#include "ui/qt/table_panel.hpp"

#include <QAction>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <QTableView>
#include <QUndoStack>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/desktop.hpp"
#include "ui/qt/long_work.hpp"
#include "ui/qt/main_window.hpp"
#include "ui/qt/map_view.hpp"
#include "ui/qt/poi_table_model.hpp"
#include "ui/qt/table_commands.hpp"
#include "ui/qt/tools_dialogs.hpp"

namespace wms {

namespace {

// The sizes the views ask for beside the log's 512 by 256 pixels.
constexpr int kTableWidth = 560;
constexpr int kMapHeight = 280;

// Exists only to give a plain widget a preferred size, which QWidget has no setter for.
class SizedWidget : public QWidget {
public:
    SizedWidget(QSize hint, QWidget* parent = nullptr) : QWidget(parent), hint_(hint) {}
    QSize sizeHint() const override { return hint_; }

private:
    QSize hint_;
};

class SizedMap : public MapView {
public:
    using MapView::MapView;
    QSize sizeHint() const override { return {512, kMapHeight}; }
};

// The C locale keeps the digits the same whatever the user's language.
QString EntriesText(int n) { return n == 1 ? QString("1 entry") : QString("%1 entries").arg(QLocale::c().toString(n)); }

}  // namespace

// The order matters: the model needs the undo stack, the view needs the model, and the signals are
// connected once the widgets they use exist. The model is a child object and the stack a member,
// so the stack and its commands are destroyed before the model they refer to.
TablePanel::TablePanel(MainWindow& window, Desktop& desktop)
    : QObject(&window), window_(window), desktop_(desktop), undoStack_(std::make_unique<QUndoStack>()) {
    model_ = new PoiTableModel(desktop.session, *undoStack_, this);
    view_ = new PoiTableView(*model_, this);

    auto* side = new SizedWidget(QSize(kTableWidth, 256 + kMapHeight));
    side->setObjectName("tablePanel");
    filterBox_ = new QLineEdit(side);
    filterBox_->setObjectName("filterBox");
    filterBox_->setAccessibleName("Filter");
    filterBox_->setPlaceholderText("Filter by name or comment");
    filterBox_->setClearButtonEnabled(true);
    table_ = new QTableView(side);
    table_->setObjectName("entryTable");
    table_->setAccessibleName("Entries");
    table_->setModel(view_);
    table_->setSortingEnabled(true);
    table_->horizontalHeader()->setSortIndicatorShown(true);
    // Section -1 leaves no column marked as the sort column.
    table_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed);
    // Every row one height, so that a million rows scroll without measuring any.
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 6);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    auto* layout = new QVBoxLayout(side);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(filterBox_);
    layout->addWidget(table_, 1);

    map_ = new SizedMap;
    map_->setObjectName("map");
    map_->setAccessibleName("Map");
    map_->setPoints(model_);

    window.addViews(map_, side);
    count_ = new QLabel;
    count_->setObjectName("entryCount");
    window.statusBar()->addPermanentWidget(count_);
    buildMenus();

    connect(filterBox_, &QLineEdit::textChanged, this, [this](const QString& text) {
        view_->setFilterText(text);
        showCount();
    });
    // The selection model comes with setModel, and another setModel would replace it, so this
    // connection has to follow that call.
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { tableSelectionChanged(); });
    connect(map_, &MapView::selectionChanged, this, &TablePanel::mapSelectionChanged);
    connect(model_, &PoiTableModel::refused, this, &TablePanel::showRefusal);
    connect(model_, &PoiTableModel::edited, this, [this] {
        desktop_.MarkModified();
        map_->pointsChanged();
        showCount();
    });
    // A reset redraws the map but does not mark the table modified; only the edited signal does
    // that.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] { map_->pointsChanged(); });

    // These callbacks hold a pointer to the panel, so the destructor has to clear them.
    desktop.onTableChanging = [this] { model_->tableChanging(); };
    desktop.onTableChanged = [this] { tableChanged(); };
    desktop.runWork = [this](const std::function<Outcome()>& work, std::uint64_t bytes, bool saving) {
        return RunLongWork(&window_, desktop_.reporter, work, bytes, saving);
    };
    showCount();
}

TablePanel::~TablePanel() {
    // The map may be gone already, which the QPointer shows as null. If it is still there, it must
    // let go of the model before the model is deleted.
    if (map_) map_->setPoints(nullptr);  // the model goes with the panel
    desktop_.onTableChanging = nullptr;
    desktop_.onTableChanged = nullptr;
    desktop_.runWork = nullptr;
}

void TablePanel::buildMenus() {
    QMenuBar* bar = window_.menuBar();
    const QList<QAction*> menus = bar->actions();
    // With no menus yet, help is null and insertMenu adds at the end.
    QAction* help = menus.isEmpty() ? nullptr : menus.back();  // the new menus go before Help

    auto* edit = new QMenu("&Edit", bar);
    edit->setObjectName("editMenu");
    // Actions made by the stack follow it by themselves: they are enabled only when there is a
    // step to undo or redo, and their text names it.
    QAction* undo = undoStack_->createUndoAction(edit, "&Undo");
    undo->setShortcut(QKeySequence::Undo);
    QAction* redo = undoStack_->createRedoAction(edit, "&Redo");
    redo->setShortcut(QKeySequence::Redo);
    edit->addAction(undo);
    edit->addAction(redo);
    edit->addSeparator();
    delete_ = edit->addAction("&Delete entries", this, &TablePanel::deleteSelected);
    delete_->setObjectName("deleteEntries");
    delete_->setShortcut(QKeySequence::Delete);
    // Limits the key to the table and its children, so that Delete pressed in the filter box still
    // edits the filter text.
    delete_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    table_->addAction(delete_);  // Delete in the table; the menu item works from anywhere
    QAction* find = edit->addAction("&Filter", this, [this] {
        filterBox_->setFocus();
        filterBox_->selectAll();
    });
    find->setShortcut(QKeySequence::Find);

    auto* tools = new QMenu("&Tools", bar);
    tools->setObjectName("toolsMenu");
    for (const TableTool tool : {TableTool::Dedupe, TableTool::Box, TableTool::Within, TableTool::Sort}) {
        // The tool is captured by value, because the loop variable is gone by the time the action
        // fires.
        QAction* action = tools->addAction(ToolMenuText(tool), this, [this, tool] { runTool(tool); });
        action->setObjectName(QString("tool%1").arg(static_cast<int>(tool)));
    }
    // Both go in before the same action, so the order of the calls gives Edit, Tools, Help.
    bar->insertMenu(help, edit);
    bar->insertMenu(help, tools);
}

void TablePanel::tableChanged() {
    // The model comes first, as the map and the count read their rows from it.
    model_->tableChanged();
    map_->fitToPoints();
    showCount();
}

void TablePanel::showCount() {
    const int all = model_->rowCount();
    const int shown = view_->rowCount();
    // With 10 entries and 3 shown this reads "3 of 10 entries"; with all shown, "10 entries".
    count_->setText(shown == all ? EntriesText(all) : QString("%1 of %2").arg(QLocale::c().toString(shown), EntriesText(all)));
}

void TablePanel::runFilter(const ToolFilter& filter) {
    // An empty table gets no command, which would only leave an undo step without effect.
    if (model_->rowCount() == 0) return;
    // The push runs the filter at once, and the stack owns the command from here on.
    undoStack_->push(new TableFilterCommand(*model_, filter.label, filter.run));
}

void TablePanel::runTool(TableTool tool) {
    ToolDialog dialog(tool, &window_);
    if (dialog.exec() != QDialog::Accepted) return;
    if (const std::optional<ToolFilter> filter = dialog.filter()) runFilter(*filter);
}

void TablePanel::deleteSelected() {
    std::vector<int> rows;
    // All rows are translated before the push, since deleting changes the numbering. Entries
    // hidden by the filter box cannot be selected and so are kept. The order does not matter: the
    // command sorts the rows.
    for (const QModelIndex& index : table_->selectionModel()->selectedRows()) rows.push_back(view_->sourceRow(index.row()));
    if (rows.empty()) return;
    undoStack_->push(new DeleteRowsCommand(*model_, std::move(rows)));
}

void TablePanel::tableSelectionChanged() {
    // The map already has this selection. Sending it back would lose the rows that the filter box
    // hides from the table.
    if (followingMap_) return;
    QList<int> rows;
    for (const QItemSelectionRange& range : table_->selectionModel()->selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row) rows.push_back(view_->sourceRow(row));
    }
    // Sorting the view scatters the model's rows, and ranges that cover different columns can name
    // a row twice, so the list is put in order and repeats dropped.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    map_->setSelectedRows(rows);
}

void TablePanel::mapSelectionChanged(const QList<int>& rows) {
    QItemSelection selection;
    int first = -1;
    for (const int source : rows) {
        const int row = view_->viewRow(source);
        if (row < 0) continue;  // filtered out of the table
        selection.select(view_->index(row, 0), view_->index(row, kPoiColumnCount - 1));
        // The topmost selected row as the table shows it, which need not be the first one the map
        // sent.
        if (first < 0 || row < first) first = row;
    }
    // select emits selectionChanged before it returns, so the flag has to be up around exactly
    // this call.
    followingMap_ = true;
    // An empty selection clears the table's, also when every row from the map is filtered out.
    table_->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    followingMap_ = false;
    if (first >= 0) table_->scrollTo(view_->index(first, 0));
}

void TablePanel::showRefusal(const QString& message, const QString& hint) {
    // The same title and words as a reader's report of such a value; the box
    // does not hold up the window, the edit simply did not happen.
    auto* box = new QMessageBox(QMessageBox::Warning, "Data Error", message + "\n" + hint, QMessageBox::Ok, &window_);
    box->setObjectName("refusalBox");
    // The message may quote typed text, which must not be read as markup.
    box->setTextFormat(Qt::PlainText);
    // open returns at once, so the box outlives this function and has to delete itself when
    // closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

}  // namespace wms
