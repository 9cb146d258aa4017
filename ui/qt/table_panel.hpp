#pragma once
// The views of the table in the main window: the entries in a table with a
// filter box above it, a map of them under the log, their count in the status
// bar, the Edit menu (undo, redo, delete) and the Tools menu (the converter's
// filters over the whole table).
//
// The table and the map show the same rows and share the selection both ways.
// An edit, a deletion or a filter goes on the undo stack and marks the table
// unsaved; an Open or Append empties the views while it reads and shows the
// new table after it.

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

#include "ui/qt/map_view.hpp"

class QAction;
class QLabel;
class QLineEdit;
class QTableView;
class QUndoStack;

namespace wms {

class Desktop;
class MainWindow;
class PoiTableModel;
class PoiTableView;
struct ToolFilter;
enum class TableTool;

class TablePanel : public QObject {
    Q_OBJECT

public:
    // Builds the views into `window` and follows `desktop`'s table; both outlive the panel.
    TablePanel(MainWindow& window, Desktop& desktop);
    ~TablePanel() override;

    PoiTableModel& model() const { return *model_; }
    PoiTableView& view() const { return *view_; }
    QTableView* table() const { return table_; }
    QLineEdit* filterBox() const { return filterBox_; }
    MapView* map() const { return map_.data(); }
    QLabel* countLabel() const { return count_; }
    QUndoStack& undoStack() const { return *undoStack_; }
    QAction* deleteAction() const { return delete_; }

    // Runs a filter of the Tools menu over the whole table, as one undoable step.
    void runFilter(const ToolFilter& filter);
    // Asks for a tool's value in its dialog and runs it on OK.
    void runTool(TableTool tool);
    // Deletes the rows selected in the table.
    void deleteSelected();

private:
    void buildMenus();
    void tableChanged();
    void showCount();
    void tableSelectionChanged();
    void mapSelectionChanged(const QList<int>& rows);
    void showRefusal(const QString& message, const QString& hint);

    MainWindow& window_;
    Desktop& desktop_;
    std::unique_ptr<QUndoStack> undoStack_;
    PoiTableModel* model_ = nullptr;
    PoiTableView* view_ = nullptr;
    QTableView* table_ = nullptr;
    QLineEdit* filterBox_ = nullptr;
    QPointer<MapView> map_;  // the window may delete it before the panel
    QLabel* count_ = nullptr;
    QAction* delete_ = nullptr;
    bool followingMap_ = false;  // the table's selection is being set from the map's
};

}  // namespace wms
