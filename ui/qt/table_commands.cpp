/*
 * Changes the table in steps that can be undone and redone. Pushing a command on a QUndoStack runs
 * its redo at once, so the constructors only record what to do and the first redo makes the
 * change. An edit replaces one entry and reports its row; deletions and filters work inside the
 * model's changeTable. The recorded rows and entries fit only the table as the neighbouring steps
 * leave it, so the commands must run in the stack's order.
 */
#include "ui/qt/table_commands.hpp"

#include <algorithm>
#include <utility>

#include "ui/qt/poi_table_model.hpp"

namespace wms {

namespace {

// Poi counts from 1, whereas at, used by Restore, counts from 0.
std::vector<PoiEntry> EntriesOf(const PoiTable& table) {
    std::vector<PoiEntry> entries;
    entries.reserve(static_cast<std::size_t>(table.PoiCount()));
    for (int p = 1; p <= table.PoiCount(); ++p) entries.push_back(table.Poi(p));
    return entries;
}

// The count is set first so that each position written lies inside the table, even when it has to
// grow.
void Restore(PoiTable& table, const std::vector<PoiEntry>& entries) {
    table.setPoiCount(static_cast<std::int32_t>(entries.size()));
    for (std::size_t i = 0; i < entries.size(); ++i) table.at(i) = entries[i];
}

}  // namespace

// Whole entries are kept because editing one text can re-encode the other as well.
EditCellCommand::EditCellCommand(PoiTableModel& model, int row, const PoiEntry& before, const PoiEntry& after,
                                 const QString& text)
    : QUndoCommand(text), model_(model), row_(row), before_(before), after_(after) {}

void EditCellCommand::redo() {
    model_.entryAt(row_) = after_;
    model_.entryChanged(row_);
}

void EditCellCommand::undo() {
    model_.entryAt(row_) = before_;
    model_.entryChanged(row_);
}

DeleteRowsCommand::DeleteRowsCommand(PoiTableModel& model, std::vector<int> rows)
    : model_(model), rows_(std::move(rows)) {
    // Redo and undo walk the rows once, in step with the table, which needs them ascending and
    // without repeats: 3, 1, 3 becomes 1, 3.
    std::sort(rows_.begin(), rows_.end());
    rows_.erase(std::unique(rows_.begin(), rows_.end()), rows_.end());
    setText(rows_.size() == 1 ? QString("Delete 1 entry") : QString("Delete %1 entries").arg(rows_.size()));
}

void DeleteRowsCommand::redo() {
    model_.changeTable([this](PoiTable& table) {
        entries_.clear();
        // The entries kept move up over the deleted ones, in their order.
        std::size_t next = 0;
        std::size_t kept = 0;
        const auto count = static_cast<std::size_t>(table.PoiCount());
        // With A B C D E and rows 1 and 3, B and D are taken out and A C E closes up into
        // positions 0 to 2.
        for (std::size_t i = 0; i < count; ++i) {
            if (next < rows_.size() && static_cast<std::size_t>(rows_[next]) == i) {
                entries_.push_back(table.at(i));
                ++next;
                continue;
            }
            if (kept != i) table.at(kept) = table.at(i);
            ++kept;
        }
        // Shrunk last, since the loop still reads up to the old end.
        table.setPoiCount(static_cast<std::int32_t>(kept));
    });
}

void DeleteRowsCommand::undo() {
    model_.changeTable([this](PoiTable& table) {
        // Each entry goes back to its row; those after it move down.
        const auto count = static_cast<std::size_t>(table.PoiCount());
        const std::size_t total = count + entries_.size();
        table.setPoiCount(static_cast<std::int32_t>(total));
        std::size_t from = count;  // one past the last kept entry not yet placed
        std::size_t back = entries_.size();
        // Filled from the back, so no kept entry is overwritten before it has moved: for A C E
        // with B and D taken out, E goes to 4, D to 3, C to 2 and B to 1.
        for (std::size_t i = total; i-- > 0;) {
            if (back > 0 && static_cast<std::size_t>(rows_[back - 1]) == i) {
                table.at(i) = entries_[--back];
            } else {
                table.at(i) = table.at(--from);
            }
        }
        entries_.clear();
    });
}

TableFilterCommand::TableFilterCommand(PoiTableModel& model, const QString& text, std::function<void(PoiTable&)> filter)
    : QUndoCommand(text), model_(model), filter_(std::move(filter)) {}

void TableFilterCommand::redo() {
    model_.changeTable([this](PoiTable& table) {
        // The filter itself runs once; a later redo puts its stored result back.
        if (done_) {
            Restore(table, after_);
            return;
        }
        before_ = EntriesOf(table);
        filter_(table);
        after_ = EntriesOf(table);
        done_ = true;
    });
}

void TableFilterCommand::undo() {
    model_.changeTable([this](PoiTable& table) { Restore(table, before_); });
}

}  // namespace wms
