#include "ui/qt/base_map.hpp"

#include <QColor>
#include <QFileInfo>
#include <QPainter>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <type_traits>
#include <netcdf.h>

#include "ui/qt/map_projection.hpp"

namespace wms {
namespace {

// The files of each resolution, the coarsest first, with the width of the
// whole world in pixels from which a resolution is drawn: each is used once
// its points are no further apart than a few pixels.
struct ResolutionFile {
    const char* name;
    double fromWorldWidth;
};
constexpr std::array kResolutionFiles{
    ResolutionFile{"binned_GSHHS_c.nc", 0},
    ResolutionFile{"binned_GSHHS_l.nc", 3000},
    ResolutionFile{"binned_GSHHS_i.nc", 12000},
};

const QColor kLandColour(0xEE, 0xE8, 0xD5);
const QColor kWaterColour(0xB9, 0xD3, 0xE6);

// A point's place inside its bin: 0 to 65535 across the bin's side.
constexpr int kBinSide = 65535;

// Bounds on what a shore file may state, far above what the files read here
// hold (the intermediate one: bins of 5 degrees, 45,515 pieces, 472,443 points).
constexpr int kFinestBinMinutes = 60;
constexpr int kMostPieces = 1 << 22;
constexpr int kMostPoints = 1 << 24;

// One piece of shore inside a bin. A piece that runs through the bin enters
// and leaves it at a side (0 south, 1 east, 2 north, 3 west); a piece that
// closes inside the bin has neither (side 4).
struct Piece {
    int level = 0;
    int entrySide = 4;
    int exitSide = 4;
    int64_t firstPoint = 0;
    int pointCount = 0;
};
constexpr int kNoSide = 4;

// The shore file's arrays, each checked against the sizes the file states.
struct ShoreArrays {
    int binMinutes = 0;
    int binsAcross = 0;
    int binsDown = 0;
    std::vector<int> firstPieceOfBin;
    std::vector<short> cornerLevelsOfBin;
    std::vector<short> pieceCountOfBin;
    std::vector<int> pieceInfo;
    std::vector<int> firstPointOfPiece;
    std::vector<short> pointX;
    std::vector<short> pointY;
};

class NetCdfFile {
public:
    explicit NetCdfFile(const QString& path) {
        status_ = nc_open(QFile::encodeName(path).constData(), NC_NOWRITE, &id_);
        if (status_ != NC_NOERR) id_ = -1;
    }
    ~NetCdfFile() {
        if (id_ >= 0) nc_close(id_);
    }
    NetCdfFile(const NetCdfFile&) = delete;
    NetCdfFile& operator=(const NetCdfFile&) = delete;

    bool ok() const { return status_ == NC_NOERR; }
    QString error() const { return QString::fromUtf8(nc_strerror(status_)); }

    int scalar(const char* name) {
        int value = 0;
        if (!ok()) return 0;
        int var = 0;
        status_ = nc_inq_varid(id_, name, &var);
        if (ok()) status_ = nc_get_var_int(id_, var, &value);
        if (ok()) checkLength(var, 1);
        return value;
    }

    template <typename T>
    std::vector<T> array(const char* name, size_t expected) {
        std::vector<T> values;
        if (!ok()) return values;
        int var = 0;
        status_ = nc_inq_varid(id_, name, &var);
        if (ok()) checkLength(var, expected);
        if (!ok()) return values;
        values.resize(expected);
        if (expected == 0) return values;
        if constexpr (std::is_same_v<T, int>) {
            status_ = nc_get_var_int(id_, var, values.data());
        } else {
            status_ = nc_get_var_short(id_, var, values.data());
        }
        return values;
    }

private:
    // The variable must be one-dimensional with exactly `expected` values.
    void checkLength(int var, size_t expected) {
        int dimensions = 0;
        status_ = nc_inq_varndims(id_, var, &dimensions);
        if (!ok()) return;
        if (dimensions != 1) {
            status_ = NC_EINVALCOORDS;
            return;
        }
        int dimension = 0;
        size_t length = 0;
        status_ = nc_inq_vardimid(id_, var, &dimension);
        if (ok()) status_ = nc_inq_dimlen(id_, dimension, &length);
        if (ok() && length != expected) status_ = NC_EEDGE;
    }

    int id_ = -1;
    int status_ = NC_NOERR;
};

bool ReadShoreArrays(const QString& path, ShoreArrays& shore, QString& problem) {
    NetCdfFile file(path);
    shore.binMinutes = file.scalar("Bin_size_in_minutes");
    shore.binsAcross = file.scalar("N_bins_in_360_longitude_range");
    shore.binsDown = file.scalar("N_bins_in_180_degree_latitude_range");
    const int bins = file.scalar("N_bins_in_file");
    const int pieces = file.scalar("N_segments_in_file");
    const int points = file.scalar("N_points_in_file");
    if (file.ok()) {
        const bool sane = shore.binMinutes > 0 && shore.binsAcross > 0 && shore.binsDown > 0 &&
                          int64_t{shore.binMinutes} * shore.binsAcross == 360 * 60 &&
                          int64_t{shore.binMinutes} * shore.binsDown == 180 * 60 &&
                          bins == shore.binsAcross * shore.binsDown && pieces >= 0 && points >= 0;
        if (!sane) {
            problem = QStringLiteral("%1: the sizes of its bins do not cover the world").arg(path);
            return false;
        }
        // Memory is taken by the sizes the file states: no more than real
        // shorelines need.
        if (shore.binMinutes < kFinestBinMinutes || pieces > kMostPieces || points > kMostPoints) {
            problem = QStringLiteral("%1: more bins, pieces or points than any shore file holds").arg(path);
            return false;
        }
    }
    shore.firstPieceOfBin = file.array<int>("Id_of_first_segment_in_a_bin", bins);
    shore.cornerLevelsOfBin = file.array<short>("Embedded_node_levels_in_a_bin", bins);
    shore.pieceCountOfBin = file.array<short>("N_segments_in_a_bin", bins);
    shore.pieceInfo = file.array<int>("Embedded_npts_levels_exit_entry_for_a_segment", pieces);
    shore.firstPointOfPiece = file.array<int>("Id_of_first_point_in_a_segment", pieces);
    shore.pointX = file.array<short>("Relative_longitude_from_SW_corner_of_bin", points);
    shore.pointY = file.array<short>("Relative_latitude_from_SW_corner_of_bin", points);
    if (!file.ok()) {
        problem = QStringLiteral("%1: %2").arg(path, file.error());
        return false;
    }
    return true;
}

// Where a point on the bin's edge lies on the way round it counterclockwise
// from the south-west corner, 0 to 4 sides.
int64_t AroundTheEdge(int side, int x, int y) {
    switch (side) {
        case 0: return x;
        case 1: return int64_t{kBinSide} + y;
        case 2: return int64_t{2} * kBinSide + (kBinSide - x);
        default: return int64_t{3} * kBinSide + (kBinSide - y);
    }
}
constexpr int64_t kAroundTheBin = int64_t{4} * kBinSide;

// The corners in the order of the way round: south-west, south-east,
// north-east, north-west.
constexpr std::array<std::array<int, 2>, 4> kCorners{{{0, 0}, {kBinSide, 0}, {kBinSide, kBinSide}, {0, kBinSide}}};

// Builds the areas of one bin from its pieces of shore.
class BinBuilder {
public:
    BinBuilder(const ShoreArrays& shore, double west, double south, double degrees)
        : shore_(shore), west_(west), south_(south), degrees_(degrees) {}

    // Adds the area of `level` (and of everything inside it) to `path`: the
    // shapes the pieces of that level enclose, or the whole bin when no piece
    // of the level crosses it and its corners lie inside the level.
    void addLevel(const std::vector<Piece>& pieces, int level, int highestCornerLevel, QPainterPath& path) const {
        std::vector<const Piece*> through;
        for (const Piece& piece : pieces) {
            if (piece.level != level) continue;
            if (piece.entrySide == kNoSide || piece.exitSide == kNoSide) {
                QPolygonF ring;
                appendPiece(piece, ring);
                path.addPolygon(ring);
                path.closeSubpath();
            } else {
                through.push_back(&piece);
            }
        }
        if (through.empty()) {
            if (highestCornerLevel >= level) path.addPolygon(cornersRing());
            return;
        }
        joinAlongTheEdge(through, path);
    }

private:
    // Joins the pieces that run through the bin into closed shapes: from where
    // a piece leaves the bin, the shape follows the bin's edge to the next
    // place where a piece enters it. The shores keep land on their left, so
    // the area of an odd level (land) lies on a piece's left and the edge is
    // followed counterclockwise; for an even level (water) it is the other way.
    void joinAlongTheEdge(const std::vector<const Piece*>& through, QPainterPath& path) const {
        const bool counterclockwise = through.front()->level % 2 == 1;
        const auto ahead = [counterclockwise](int64_t from, int64_t to) {
            const int64_t d = counterclockwise ? to - from : from - to;
            return (d % kAroundTheBin + kAroundTheBin) % kAroundTheBin;
        };
        std::vector<bool> used(through.size(), false);
        for (size_t start = 0; start < through.size(); ++start) {
            if (used[start]) continue;
            QPolygonF ring;
            size_t current = start;
            used[start] = true;
            for (size_t steps = 0; steps <= through.size(); ++steps) {
                appendPiece(*through[current], ring);
                const int64_t leaving = exitPlace(*through[current]);
                size_t next = start;
                int64_t nearest = ahead(leaving, entryPlace(*through[start]));
                for (size_t i = 0; i < through.size(); ++i) {
                    if (used[i]) continue;
                    const int64_t distance = ahead(leaving, entryPlace(*through[i]));
                    if (distance < nearest) {
                        nearest = distance;
                        next = i;
                    }
                }
                // The corners passed on the way, nearest first.
                std::array<std::pair<int64_t, int>, 4> corners{};
                size_t passed = 0;
                for (int corner = 0; corner < 4; ++corner) {
                    const int64_t distance = ahead(leaving, int64_t{corner} * kBinSide);
                    if (distance > 0 && distance < nearest) corners[passed++] = {distance, corner};
                }
                for (size_t k = 1; k < passed; ++k) {  // at most four: an insertion sort
                    for (size_t j = k; j > 0 && corners[j].first < corners[j - 1].first; --j) {
                        std::swap(corners[j], corners[j - 1]);
                    }
                }
                for (size_t k = 0; k < passed; ++k) {
                    const auto& corner = kCorners[static_cast<size_t>(corners[k].second)];
                    ring << world(corner[0], corner[1]);
                }
                if (next == start) break;
                used[next] = true;
                current = next;
            }
            path.addPolygon(ring);
            path.closeSubpath();
        }
    }

    int64_t entryPlace(const Piece& piece) const {
        const int64_t i = piece.firstPoint;
        return AroundTheEdge(piece.entrySide, x(i), y(i));
    }
    int64_t exitPlace(const Piece& piece) const {
        const int64_t i = piece.firstPoint + piece.pointCount - 1;
        return AroundTheEdge(piece.exitSide, x(i), y(i));
    }

    void appendPiece(const Piece& piece, QPolygonF& ring) const {
        for (int64_t i = piece.firstPoint; i < piece.firstPoint + piece.pointCount; ++i) {
            ring << world(x(i), y(i));
        }
    }

    QPolygonF cornersRing() const {
        QPolygonF ring;
        for (const auto& corner : kCorners) ring << world(corner[0], corner[1]);
        return ring;
    }

    int x(int64_t i) const { return static_cast<uint16_t>(shore_.pointX[static_cast<size_t>(i)]); }
    int y(int64_t i) const { return static_cast<uint16_t>(shore_.pointY[static_cast<size_t>(i)]); }

    QPointF world(int x, int y) const {
        return WorldOfLatLon(south_ + y * degrees_ / kBinSide, west_ + x * degrees_ / kBinSide);
    }

    const ShoreArrays& shore_;
    double west_;
    double south_;
    double degrees_;
};

// The pieces of one bin, or false when the file's numbers point outside its arrays.
bool PiecesOfBin(const ShoreArrays& shore, size_t bin, std::vector<Piece>& pieces) {
    pieces.clear();
    const int64_t first = shore.firstPieceOfBin[bin];
    const int64_t count = shore.pieceCountOfBin[bin];
    const auto pieceTotal = static_cast<int64_t>(shore.pieceInfo.size());
    if (count == 0) return true;
    if (first < 0 || count < 0 || first + count > pieceTotal) return false;
    const auto pointTotal = static_cast<int64_t>(shore.pointX.size());
    for (int64_t s = first; s < first + count; ++s) {
        const auto info = static_cast<uint32_t>(shore.pieceInfo[static_cast<size_t>(s)]);
        Piece piece;
        piece.pointCount = static_cast<int>(info >> 9);
        piece.level = static_cast<int>((info >> 6) & 7);
        piece.entrySide = static_cast<int>((info >> 3) & 7);
        piece.exitSide = static_cast<int>(info & 7);
        piece.firstPoint = shore.firstPointOfPiece[static_cast<size_t>(s)];
        if (piece.firstPoint < 0 || piece.pointCount < 1 || piece.firstPoint + piece.pointCount > pointTotal ||
            piece.entrySide > kNoSide || piece.exitSide > kNoSide) {
            return false;
        }
        // Levels 5 and up are the other outline of Antarctica (its grounding
        // line); the ice front, which the files give as land, is drawn.
        if (piece.level < 1 || piece.level > BaseMap::kLevels) continue;
        pieces.push_back(piece);
    }
    return true;
}

// The highest level among the bin's four corners (three bits each).
int HighestCornerLevel(short packed) {
    const auto bits = static_cast<uint16_t>(packed);
    int highest = 0;
    for (int shift = 0; shift <= 9; shift += 3) highest = std::max(highest, (bits >> shift) & 7);
    return std::min(highest, BaseMap::kLevels);
}

}  // namespace

bool BaseMap::readResolution(const QString& file, Resolution& resolution, QString& problem) {
    ShoreArrays shore;
    if (!ReadShoreArrays(file, shore, problem)) return false;
    resolution.binDegrees = shore.binMinutes / 60.0;
    resolution.binsAcross = shore.binsAcross;
    resolution.binsDown = shore.binsDown;
    resolution.bins.resize(static_cast<size_t>(shore.binsAcross) * static_cast<size_t>(shore.binsDown));
    std::vector<Piece> pieces;
    for (size_t b = 0; b < resolution.bins.size(); ++b) {
        if (!PiecesOfBin(shore, b, pieces)) {
            problem = QStringLiteral("%1: bin %2 points outside the file's shores").arg(file).arg(b);
            return false;
        }
        const auto row = static_cast<int>(b / static_cast<size_t>(shore.binsAcross));
        const auto column = static_cast<int>(b % static_cast<size_t>(shore.binsAcross));
        double west = column * resolution.binDegrees;
        if (west >= 180.0) west -= 360.0;  // the files count from 0 E; the map from 180 W
        const double north = 90.0 - row * resolution.binDegrees;
        const double south = north - resolution.binDegrees;
        Bin& bin = resolution.bins[b];
        bin.world = QRectF(WorldOfLatLon(north, west), WorldOfLatLon(south, west + resolution.binDegrees));
        const BinBuilder builder(shore, west, south, resolution.binDegrees);
        const int cornerLevel = HighestCornerLevel(shore.cornerLevelsOfBin[b]);
        for (int level = 1; level <= kLevels; ++level) {
            builder.addLevel(pieces, level, cornerLevel, bin.fill[level - 1]);
        }
    }
    return true;
}

// netCDF, and the HDF5 library under it as Debian builds it, may not be used by
// two threads at once: windows opened in quick succession each load their base
// map in the background, so the loads take turns.
static std::mutex& NetCdfLock() {
    static std::mutex lock;
    return lock;
}

std::shared_ptr<const BaseMap> BaseMap::load(const QString& folder, QString* problem) {
    const std::lock_guard<std::mutex> turn(NetCdfLock());
    auto map = std::make_shared<BaseMap>();
    QString firstProblem;
    for (const ResolutionFile& file : kResolutionFiles) {
        const QString path = folder + QLatin1Char('/') + QLatin1String(file.name);
        QString why;
        if (!QFileInfo::exists(path)) {
            why = QStringLiteral("%1 is missing").arg(path);
        } else {
            Resolution resolution;
            if (readResolution(path, resolution, why)) {
                map->resolutions_.push_back(std::move(resolution));
                // A finer file read without a coarser one is drawn from the start.
                map->fromWorldWidth_.push_back(map->resolutions_.size() == 1 ? 0 : file.fromWorldWidth);
                continue;
            }
        }
        if (firstProblem.isEmpty()) firstProblem = why;
    }
    if (map->resolutions_.empty()) {
        if (problem != nullptr) *problem = firstProblem;
        return nullptr;
    }
    return map;
}

const BaseMap::Resolution& BaseMap::resolutionFor(double worldWidthPixels) const {
    size_t chosen = 0;
    for (size_t i = 0; i < resolutions_.size(); ++i) {
        if (worldWidthPixels >= fromWorldWidth_[i]) chosen = i;
    }
    return resolutions_[chosen];
}

void BaseMap::paint(QPainter& painter, const QRectF& world, double worldWidthPixels) const {
    const Resolution& resolution = resolutionFor(worldWidthPixels);
    // The bins that meet the rectangle: columns by longitude, rows by the bins' own extent.
    const auto firstColumn = std::max(0, static_cast<int>(std::floor(world.left() * resolution.binsAcross)));
    const auto lastColumn =
        std::min(resolution.binsAcross - 1, static_cast<int>(std::floor(world.right() * resolution.binsAcross)));
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setRenderHint(QPainter::Antialiasing, true);
    for (int level = 1; level <= kLevels; ++level) {
        // The bins of a level in one path, so that no seam shows where they meet.
        QPainterPath area;
        for (int row = 0; row < resolution.binsDown; ++row) {
            for (int c = firstColumn; c <= lastColumn; ++c) {
                // Columns of the file start at 0 E, the world's at 180 W.
                const int column = (c + resolution.binsAcross / 2) % resolution.binsAcross;
                const Bin& bin = resolution.bins[static_cast<size_t>(row * resolution.binsAcross + column)];
                const QPainterPath& path = bin.fill[level - 1];
                if (!path.isEmpty() && bin.world.intersects(world)) area.addPath(path);
            }
        }
        painter.fillPath(area, level % 2 == 1 ? kLandColour : kWaterColour);
    }
    painter.restore();
}

}  // namespace wms
