#pragma once
// The changes the window makes to the table, as commands of its undo stack:
// a cell edited, rows deleted, and a filter of the Tools menu run over the
// whole table. Each keeps what it needs to take itself back, and no more: an
// edit the two forms of one entry, a deletion the entries it took out, a
// filter the table's entries before and after it.

#include <QUndoCommand>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/state.hpp"

namespace wms {

class PoiTableModel;

class EditCellCommand : public QUndoCommand {
public:
    EditCellCommand(PoiTableModel& model, int row, const PoiEntry& before, const PoiEntry& after, const QString& text);
    void redo() override;
    void undo() override;

private:
    PoiTableModel& model_;
    int row_;
    PoiEntry before_;
    PoiEntry after_;
};

class DeleteRowsCommand : public QUndoCommand {
public:
    // rows: 0-based rows of the model, in any order.
    DeleteRowsCommand(PoiTableModel& model, std::vector<int> rows);
    void redo() override;
    void undo() override;

private:
    PoiTableModel& model_;
    std::vector<int> rows_;  // ascending
    std::vector<PoiEntry> entries_;
};

// A filter over the whole table (core/filters.hpp), as the Tools menu runs it.
class TableFilterCommand : public QUndoCommand {
public:
    TableFilterCommand(PoiTableModel& model, const QString& text, std::function<void(PoiTable&)> filter);
    void redo() override;
    void undo() override;

private:
    PoiTableModel& model_;
    std::function<void(PoiTable&)> filter_;
    bool done_ = false;
    std::vector<PoiEntry> before_;
    std::vector<PoiEntry> after_;
};

}  // namespace wms
