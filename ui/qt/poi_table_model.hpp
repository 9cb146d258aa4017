#pragma once
// The session's table as a Qt item model, and the sorted and filtered view of
// it that the window's table shows.
//
// PoiTableModel reads the entries where the session holds them: nothing is
// copied, so a table of any size is shown at once and scrolls as fast as a
// small one. Its row r is the table's position r + 1. It is also the map's
// source of points (MapPoints), by the same rows.
//
// Edits go through the undo stack: setData checks the value under the rules
// the readers apply (ui/table_cells.hpp) and pushes a command that stores it;
// a value the rules refuse changes nothing and is announced by refused().
//
// PoiTableView is the proxy between the model and the table's widget: a list
// of positions in the order of the sorted column, holding only the entries that
// match the filter box. It keeps positions, never entries.

#include <QAbstractProxyModel>
#include <QAbstractTableModel>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/state.hpp"
#include "ui/qt/map_view.hpp"
#include "ui/table_cells.hpp"

class QUndoStack;

namespace wms {

class Session;

class PoiTableModel : public QAbstractTableModel, public MapPoints {
    Q_OBJECT

public:
    PoiTableModel(Session& session, QUndoStack& undoStack, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    // MapPoints, by row.
    int count() const override { return rows_; }
    double latitude(int row) const override;
    double longitude(int row) const override;
    QString name(int row) const override;

    Session& session() const { return session_; }
    QUndoStack& undoStack() const { return undoStack_; }

    // The table is about to be replaced or refilled (an Open or Append): the
    // model shows no rows until tableChanged(), and the edits held for undo,
    // which name rows of the old table, are dropped.
    void tableChanging();
    void tableChanged();

    // For the undo commands: the entry at a 0-based row, and the news of what they did.
    PoiEntry& entryAt(int row);
    void entryChanged(int row);
    // Runs `change` on the table, whose rows may come and go, and shows the result.
    void changeTable(const std::function<void(PoiTable&)>& change);

signals:
    // An edited value was not taken: the readers' message and its hint.
    void refused(const QString& message, const QString& hint);
    // An edit, a deletion, a filter, or the undo or redo of one changed the table.
    void edited();

private:
    Session& session_;
    QUndoStack& undoStack_;
    int rows_ = 0;  // the rows shown: the table's count, except while it is being replaced
};

class PoiTableView : public QAbstractProxyModel {
    Q_OBJECT

public:
    explicit PoiTableView(PoiTableModel& model, QObject* parent = nullptr);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QModelIndex mapToSource(const QModelIndex& proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex& sourceIndex) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // The text of the filter box: rows whose name or comment holds it.
    void setFilterText(const QString& text);
    QString filterText() const { return filter_; }
    // The source row shown at a view row, and the view row of a source row (-1 when filtered out).
    int sourceRow(int row) const { return positions_[static_cast<std::size_t>(row)] - 1; }
    int viewRow(int sourceRow) const;

private:
    void rebuild();
    void sourceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles);

    PoiTableModel& model_;
    std::vector<std::int32_t> positions_;  // table positions, in the view's order
    std::vector<std::int32_t> viewRows_;   // by source row: its view row, or -1
    QString filter_;
    int sortColumn_ = -1;  // -1: the table's own order
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
};

}  // namespace wms
