#include "ui/qt/poi_table_model.hpp"

#include <QUndoStack>
#include <numeric>

#include "driver/session.hpp"
#include "ui/qt/table_commands.hpp"

namespace wms {

namespace {

QString FromUtf8(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

bool IsNumberColumn(int column) {
    const auto c = static_cast<PoiColumn>(column);
    return c == PoiColumn::Latitude || c == PoiColumn::Longitude || c == PoiColumn::Altitude ||
           c == PoiColumn::Proximity || c == PoiColumn::Symbol;
}

}  // namespace

// ---------------------------------------------------------------- PoiTableModel

PoiTableModel::PoiTableModel(Session& session, QUndoStack& undoStack, QObject* parent)
    : QAbstractTableModel(parent), session_(session), undoStack_(undoStack), rows_(session.table().PoiCount()) {}

int PoiTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int PoiTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kPoiColumnCount; }

QVariant PoiTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_) return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        const PoiEntry& entry = session_.table().Poi(index.row() + 1);
        return FromUtf8(CellText(session_.table(), entry, static_cast<PoiColumn>(index.column()),
                                 session_.settings().TextCodePage));
    }
    if (role == Qt::TextAlignmentRole && IsNumberColumn(index.column()))
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant PoiTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Vertical) return section + 1;
    if (section < 0 || section >= kPoiColumnCount) return {};
    const std::string_view title = ColumnTitle(static_cast<PoiColumn>(section));
    return QString::fromLatin1(title.data(), static_cast<qsizetype>(title.size()));
}

Qt::ItemFlags PoiTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable;
}

bool PoiTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid() || index.row() >= rows_) return false;
    const auto column = static_cast<PoiColumn>(index.column());
    const PoiEntry& before = session_.table().Poi(index.row() + 1);
    PoiEntry after = before;
    const QByteArray text = value.toString().toUtf8();
    if (const auto refusal =
            SetCell(session_.table(), after, column, std::string_view(text.constData(), static_cast<std::size_t>(text.size())),
                    session_.settings().TextCodePage)) {
        emit refused(FromUtf8(refusal->message), FromUtf8(refusal->hint));
        return false;
    }
    if (SameEntry(after, before)) return true;  // the same value again: nothing to undo
    const std::string_view title = ColumnTitle(column);
    undoStack_.push(new EditCellCommand(
        *this, index.row(), before, after,
        QString("Edit %1 of entry %2").arg(QString::fromLatin1(title.data(), static_cast<qsizetype>(title.size())).toLower()).arg(index.row() + 1)));
    return true;
}

double PoiTableModel::latitude(int row) const { return row < rows_ ? session_.table().Poi(row + 1).latitude : 0.0; }

double PoiTableModel::longitude(int row) const { return row < rows_ ? session_.table().Poi(row + 1).longitude : 0.0; }

QString PoiTableModel::name(int row) const {
    if (row >= rows_) return {};
    return FromUtf8(
        CellText(session_.table(), session_.table().Poi(row + 1), PoiColumn::Name, session_.settings().TextCodePage));
}

void PoiTableModel::tableChanging() {
    beginResetModel();
    rows_ = 0;
    endResetModel();
    undoStack_.clear();
}

void PoiTableModel::tableChanged() {
    beginResetModel();
    rows_ = session_.table().PoiCount();
    endResetModel();
    undoStack_.clear();
}

PoiEntry& PoiTableModel::entryAt(int row) { return session_.table().Poi(row + 1); }

void PoiTableModel::entryChanged(int row) {
    emit dataChanged(index(row, 0), index(row, kPoiColumnCount - 1), {Qt::DisplayRole, Qt::EditRole});
    emit edited();
}

void PoiTableModel::changeTable(const std::function<void(PoiTable&)>& change) {
    beginResetModel();
    change(session_.table());
    rows_ = session_.table().PoiCount();
    endResetModel();
    emit edited();
}

// ---------------------------------------------------------------- PoiTableView

PoiTableView::PoiTableView(PoiTableModel& model, QObject* parent) : QAbstractProxyModel(parent), model_(model) {
    setSourceModel(&model);
    connect(&model, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    connect(&model, &QAbstractItemModel::modelReset, this, [this] {
        rebuild();
        endResetModel();
    });
    connect(&model, &QAbstractItemModel::dataChanged, this, &PoiTableView::sourceDataChanged);
    rebuild();
}

QModelIndex PoiTableView::index(int row, int column, const QModelIndex& parent) const {
    if (parent.isValid() || row < 0 || row >= rowCount() || column < 0 || column >= kPoiColumnCount) return {};
    return createIndex(row, column);
}

QModelIndex PoiTableView::parent(const QModelIndex&) const { return {}; }

int PoiTableView::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(positions_.size());
}

int PoiTableView::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kPoiColumnCount; }

QModelIndex PoiTableView::mapToSource(const QModelIndex& proxyIndex) const {
    if (!proxyIndex.isValid() || proxyIndex.row() >= rowCount()) return {};
    return model_.index(sourceRow(proxyIndex.row()), proxyIndex.column());
}

QModelIndex PoiTableView::mapFromSource(const QModelIndex& sourceIndex) const {
    if (!sourceIndex.isValid()) return {};
    const int row = viewRow(sourceIndex.row());
    return row < 0 ? QModelIndex() : createIndex(row, sourceIndex.column());
}

int PoiTableView::viewRow(int sourceRow) const {
    if (sourceRow < 0 || static_cast<std::size_t>(sourceRow) >= viewRows_.size()) return -1;
    return viewRows_[static_cast<std::size_t>(sourceRow)];
}

QVariant PoiTableView::headerData(int section, Qt::Orientation orientation, int role) const {
    // The rows keep the numbers of their entries' positions in the table.
    if (orientation == Qt::Vertical && role == Qt::DisplayRole)
        return section >= 0 && section < rowCount() ? QVariant(positions_[static_cast<std::size_t>(section)]) : QVariant();
    return model_.headerData(section, orientation, role);
}

void PoiTableView::sort(int column, Qt::SortOrder order) {
    sortColumn_ = column >= 0 && column < kPoiColumnCount ? column : -1;
    sortOrder_ = order;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<int> sources;
    sources.reserve(static_cast<std::size_t>(before.size()));
    for (const QModelIndex& index : before) sources.push_back(index.isValid() ? sourceRow(index.row()) : -1);
    rebuild();
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i) {
        const int row = viewRow(sources[static_cast<std::size_t>(i)]);
        after.push_back(row < 0 ? QModelIndex() : createIndex(row, before[i].column()));
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void PoiTableView::setFilterText(const QString& text) {
    if (text == filter_) return;
    beginResetModel();
    filter_ = text;
    rebuild();
    endResetModel();
}

void PoiTableView::rebuild() {
    const PoiTable& table = model_.session().table();
    const int rows = model_.rowCount();
    positions_.clear();
    if (filter_.isEmpty()) {
        positions_.resize(static_cast<std::size_t>(rows));
        std::iota(positions_.begin(), positions_.end(), 1);
    } else {
        const QByteArray needle = filter_.toUtf8();
        const EntryFilter filter(std::string_view(needle.constData(), static_cast<std::size_t>(needle.size())),
                                 model_.session().settings().TextCodePage);
        for (int p = 1; p <= rows; ++p) {
            if (filter.matches(table.Poi(p))) positions_.push_back(p);
        }
    }
    if (sortColumn_ >= 0)
        SortPositions(table, positions_, static_cast<PoiColumn>(sortColumn_), sortOrder_ == Qt::DescendingOrder);
    viewRows_.assign(static_cast<std::size_t>(rows), -1);
    for (std::size_t i = 0; i < positions_.size(); ++i)
        viewRows_[static_cast<std::size_t>(positions_[i] - 1)] = static_cast<std::int32_t>(i);
}

void PoiTableView::sourceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles) {
    // An edited row stays where it is shown until the next sort or filter.
    for (int source = topLeft.row(); source <= bottomRight.row(); ++source) {
        const int row = viewRow(source);
        if (row >= 0) emit dataChanged(index(row, topLeft.column()), index(row, bottomRight.column()), roles);
    }
}

}  // namespace wms
