// The map of the points on Qt's offscreen platform (QT_QPA_PLATFORM=offscreen):
// where it draws the points, fitting, zooming and panning with the mouse and
// the keys, the selection both ways, the tooltip, and the base map read from
// the installed shorelines (those cases skip when gmt-gshhg-low is missing).

#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QHelpEvent>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <QWheelEvent>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <numbers>
#include <vector>

#include "ui/qt/base_map.hpp"
#include "ui/qt/map_view.hpp"

#include "patience.hpp"

using namespace wms;

namespace {

// One row of the test's table, in degrees, north and east positive. The braces used throughout
// fill it in this order, latitude first.
struct Place {
    double latitude;
    double longitude;
    QString name;
};

// The table the map reads its points from. The view keeps a pointer to it, so a test can change
// places_ while the view lives and must then call pointsChanged(). The accessors use at(), so a
// row that no longer exists, or -1 turned into a huge size_t, throws instead of reading stray
// memory.
class TablePoints : public MapPoints {
public:
    TablePoints() = default;
    TablePoints(std::initializer_list<Place> places) : places_(places) {}
    int count() const override { return static_cast<int>(places_.size()); }
    double latitude(int row) const override { return places_.at(static_cast<size_t>(row)).latitude; }
    double longitude(int row) const override { return places_.at(static_cast<size_t>(row)).longitude; }
    QString name(int row) const override { return places_.at(static_cast<size_t>(row)).name; }
    std::vector<Place> places_;
};

// Fixed places for the tests. A point's row is its position in the list a test builds from them,
// so the row numbers expected further down depend on that order.
const Place kLondon{51.5074, -0.1278, "London"};
const Place kEdinburgh{55.9533, -3.1883, "Edinburgh"};
const Place kCardiff{51.4816, -3.1791, "Cardiff"};
const Place kPenzance{50.1180, -5.5370, "Penzance"};
const Place kNewYork{40.7128, -74.0060, "New York"};

// Web Mercator written out here on its own (with the inverse Gudermannian),
// so that the pictures are checked against the projection, not against the
// widget's own arithmetic.
QPointF Mercator(double latitude, double longitude) {
    // The world is a unit square: x runs from 0 at 180 W to 1 at 180 E, y grows southwards and is
    // 0.5 on the equator. So (0, 0) gives (0.5, 0.5), and London gives about (0.4996, 0.3325).
    const double phi = latitude * std::numbers::pi / 180.0;
    return {(longitude + 180.0) / 360.0, 0.5 - std::asinh(std::tan(phi)) / (2.0 * std::numbers::pi)};
}

// A shore file of a test's own making, in netCDF's classic format (which the
// library reads as it reads the installed netCDF-4 files): the world in two
// bins of 180 degrees, bin 0 from 0 to 180 E and bin 1 from 180 W to 0, each
// with its corner levels and pieces of shore.
class ShoreFile {
public:
    // One run of shore through a bin. The land or water of its level lies according to the
    // direction of travel, so the order of the points matters as much as their positions.
    struct Piece {
        int level;
        int entrySide;  // 0 south, 1 east, 2 north, 3 west, 4 none (a closed shape)
        int exitSide;
        std::vector<std::pair<double, double>> points;  // 0 to 1 across and up the bin
    };

    // Index 0 is the eastern bin, index 1 the western one. A bin without pieces is filled by its
    // corner level alone.
    std::vector<Piece> pieces[2];
    // One level serves all four corners of a bin: 0 is sea, 1 land, 2 a lake.
    int cornerLevel[2] = {0, 0};
    // Numbers to spoil on purpose.
    int binMinutes = 10800;
    // Must agree with binMinutes: 10800 minutes are 180 degrees, and two such bins make 360.
    int binsAcross = 2;
    int pointsStated = -1;  // -1: the true count, here and as the arrays' length
    // Added to the index of each piece's first point, so any value but 0 makes the pieces point at
    // the wrong stretch of the coordinate arrays.
    int firstPointShift = 0;

    // Flattens the two bins into the parallel arrays of the file: each bin holds the index of its
    // first piece, each piece the index of its first point, and the points of all pieces follow
    // one another in xs and ys. Returns false when the file cannot be opened or takes fewer bytes
    // than were made.
    bool writeTo(const QString& path) const {
        std::vector<int> firstPiece, pieceInfo, firstPoint;
        std::vector<short> levels, pieceCount, xs, ys;
        for (int bin = 0; bin < 2; ++bin) {
            // Taken before the bin's pieces are appended, so it is the index the first of them
            // will get. An empty bin records the index where the next bin starts, with a count of
            // 0.
            firstPiece.push_back(static_cast<int>(pieceInfo.size()));
            pieceCount.push_back(static_cast<short>(pieces[bin].size()));
            const int l = cornerLevel[bin];
            // Four levels of three bits each, one for each corner. With l = 1 this is 512 + 64 + 8
            // + 1 = 585.
            levels.push_back(static_cast<short>(l << 9 | l << 6 | l << 3 | l));
            for (const Piece& piece : pieces[bin]) {
                firstPoint.push_back(static_cast<int>(xs.size()) + firstPointShift);
                // The number of points sits from bit 9 up, the level in bits 6 to 8, the entry
                // side in bits 3 to 5 and the exit side in bits 0 to 2. kNorthward gives 3 * 512 +
                // 1 * 64 + 0 * 8 + 2 = 1602.
                pieceInfo.push_back(static_cast<int>(piece.points.size()) << 9 | piece.level << 6 |
                                    piece.entrySide << 3 | piece.exitSide);
                for (const auto& [x, y] : piece.points) {
                    // The fraction is spread over the unsigned 16-bit range and kept as the same
                    // bits in a signed short, the type the file stores. 0.25 becomes 16384, and 1
                    // becomes 65535, held as -1. A reader has to take the value as unsigned again.
                    xs.push_back(static_cast<short>(static_cast<uint16_t>(std::lround(x * 65535))));
                    ys.push_back(static_cast<short>(static_cast<uint16_t>(std::lround(y * 65535))));
                }
            }
        }
        // The stated number goes both into N_points_in_file and into the length of the point
        // arrays, so a false one agrees with itself; only the data behind it is too short.
        const int points = pointsStated >= 0 ? pointsStated : static_cast<int>(xs.size());
        // Classic is defined further down, which works because the body of a member function sees
        // the whole class.
        Classic file;
        const int scalar = file.dimension("Dimension_of_scalar", 1);
        const int bins = file.dimension("Dimension_of_bin_arrays", 2);
        // In the classic format a length of 0 marks the record dimension, so a ShoreFile needs at
        // least one piece with points for this header to mean what it says.
        const int segments = file.dimension("Dimension_of_segment_arrays", static_cast<int>(pieceInfo.size()));
        const int pointArrays = file.dimension("Dimension_of_point_arrays", points);
        file.ints("Bin_size_in_minutes", scalar, {binMinutes});
        file.ints("N_bins_in_360_longitude_range", scalar, {binsAcross});
        file.ints("N_bins_in_180_degree_latitude_range", scalar, {1});
        file.ints("N_bins_in_file", scalar, {2});
        file.ints("N_segments_in_file", scalar, {static_cast<int>(pieceInfo.size())});
        file.ints("N_points_in_file", scalar, {points});
        file.ints("Id_of_first_segment_in_a_bin", bins, firstPiece);
        file.shorts("Embedded_node_levels_in_a_bin", bins, levels);
        file.shorts("N_segments_in_a_bin", bins, pieceCount);
        file.ints("Embedded_npts_levels_exit_entry_for_a_segment", segments, pieceInfo);
        file.ints("Id_of_first_point_in_a_segment", segments, firstPoint);
        file.shorts("Relative_longitude_from_SW_corner_of_bin", pointArrays, xs);
        file.shorts("Relative_latitude_from_SW_corner_of_bin", pointArrays, ys);
        QFile out(path);
        // `out` is closed and its buffer flushed on leaving the function, so the caller can load
        // the file at once.
        return out.open(QIODevice::WriteOnly) && out.write(file.bytes()) == file.bytes().size();
    }

private:
    // netCDF's classic format (CDF-1): a header of dimensions and variables,
    // big-endian, each variable's values after it, padded to four bytes.
    class Classic {
    public:
        // The id handed back is the position in the list, which is how a variable in the file
        // refers to its dimension. The dimensions must therefore be written in the order they were
        // added.
        int dimension(const char* name, int length) {
            dimensions_.push_back({name, length});
            return static_cast<int>(dimensions_.size()) - 1;
        }
        void ints(const char* name, int dimension, const std::vector<int>& values) {
            QByteArray data;
            for (const int v : values) append32(data, v);
            variables_.push_back({name, dimension, kInt, data});
        }
        // High byte first, then zeros up to a multiple of four, since each variable has to begin
        // on a four-byte boundary. Three shorts take 6 bytes and get 2 of padding.
        void shorts(const char* name, int dimension, const std::vector<short>& values) {
            QByteArray data;
            for (const short v : values) {
                data.append(static_cast<char>((v >> 8) & 0xFF));
                data.append(static_cast<char>(v & 0xFF));
            }
            while (data.size() % 4 != 0) data.append('\0');
            variables_.push_back({name, dimension, kShort, data});
        }
        // Builds the file in one go. The header holds the offset of each variable's values, and
        // those offsets depend on the header's own length, so that length is worked out first and
        // the entries are written afterwards.
        QByteArray bytes() const {
            QByteArray header("CDF\x01", 4);
            append32(header, 0);  // no records
            append32(header, kDimensionTag);
            append32(header, static_cast<int>(dimensions_.size()));
            for (const auto& [name, length] : dimensions_) {
                appendName(header, name);
                append32(header, length);
            }
            // An absent list is written as two zero words, one in place of its tag and one for its
            // count.
            append32(header, 0);  // no global attributes
            append32(header, 0);
            append32(header, kVariableTag);
            append32(header, static_cast<int>(variables_.size()));
            // Each variable's entry in the header has a fixed size beside its name.
            qsizetype headerSize = header.size();
            // The seven words are the number of dimensions, the dimension's id, two for the absent
            // attributes, the type, the size and the offset. N_bins_in_file has 14 letters, so its
            // entry takes 4 + 16 + 28 = 48 bytes. A word added to the loop below must be counted
            // here, or all offsets are wrong.
            for (const Variable& v : variables_) headerSize += NameSize(v.name) + 7 * 4;
            qsizetype begin = headerSize;
            QByteArray data;
            for (const Variable& v : variables_) {
                appendName(header, v.name);
                append32(header, 1);  // one dimension
                append32(header, v.dimension);
                append32(header, 0);  // no attributes
                append32(header, 0);
                append32(header, v.type);
                // The size includes the padding, because the padded bytes are what was stored.
                append32(header, static_cast<int>(v.data.size()));
                // Counted from the start of the file. CDF-1 keeps it in 32 bits, so these files
                // must stay below 2 GiB.
                append32(header, static_cast<int>(begin));
                begin += v.data.size();
                data += v.data;
            }
            return header + data;
        }

    private:
        static constexpr int kDimensionTag = 0x0A;
        static constexpr int kVariableTag = 0x0B;
        static constexpr int kShort = 3;
        static constexpr int kInt = 4;
        struct Variable {
            QByteArray name;
            int dimension;
            int type;
            QByteArray data;
        };
        // Shifting the unsigned copy gives the two's complement bytes of a negative number as
        // well, most significant byte first.
        static void append32(QByteArray& out, int value) {
            const auto v = static_cast<uint32_t>(value);
            for (int shift = 24; shift >= 0; shift -= 8) out.append(static_cast<char>((v >> shift) & 0xFF));
        }
        // The length word plus the name rounded up to four bytes: 13 to 16 letters all take 4 + 16
        // = 20. It must match what appendName() writes.
        static qsizetype NameSize(const QByteArray& name) { return 4 + (name.size() + 3) / 4 * 4; }
        // The padding looks at the size of the whole output, not of the name, so it is right only
        // when `out` is a multiple of four long on entry. The header is, since everything put into
        // it comes in such multiples.
        static void appendName(QByteArray& out, const QByteArray& name) {
            append32(out, static_cast<int>(name.size()));
            out += name;
            while (out.size() % 4 != 0) out.append('\0');
        }
        std::vector<std::pair<QByteArray, int>> dimensions_;
        std::vector<Variable> variables_;
    };
};

// Pieces over the bin from 0 to 180 E: up its west quarter (land on their
// left, so west of 45 E is land), a closed square, and a band across it.
const ShoreFile::Piece kNorthward{1, 0, 2, {{0.25, 0}, {0.2, 0.5}, {0.25, 1}}};
// The same line as kNorthward travelled the other way, which puts the land to the east of it.
const ShoreFile::Piece kSouthward{1, 2, 0, {{0.25, 1}, {0.2, 0.5}, {0.25, 0}}};
// The first point is repeated to close the ring, and side 4 says that it touches no side of the
// bin. In degrees it spans 36 to 72 E and 18 S to 18 N.
const ShoreFile::Piece kIsland{1, 4, 4, {{0.2, 0.4}, {0.4, 0.4}, {0.4, 0.6}, {0.2, 0.6}, {0.2, 0.4}}};
// Runs from the west side to the east side, so its left is north. kBandNorthShore runs back from
// east to west with its left to the south, and the land lies between the two.
const ShoreFile::Piece kBandSouthShore{1, 3, 1, {{0, 0.4}, {0.5, 0.45}, {1, 0.4}}};
const ShoreFile::Piece kBandNorthShore{1, 1, 3, {{1, 0.6}, {0.5, 0.55}, {0, 0.6}}};
// A shore of level 2 has the lake on its right and the land on its left.
const ShoreFile::Piece kLakeShore{2, 0, 2, {{0.25, 0}, {0.2, 0.5}, {0.25, 1}}};

// A place and the colour expected there: land, or water of any kind, so a lake counts as false
// just as the sea does.
struct Sample {
    double latitude;
    double longitude;
    bool land;
};

// These four compare channels by a margin instead of asking for exact colours, so a shade may
// change as long as its hue stays.
bool IsDot(QRgb c) { return qRed(c) > qGreen(c) + 60 && qRed(c) > qBlue(c) + 60; }
bool IsSelectedDot(QRgb c) { return qRed(c) > 200 && qGreen(c) > 170 && qBlue(c) < 90; }
// Water needs blue above red by more than 20 and land needs red above blue by more than 10, so no
// pixel is both. A grey or black one is neither and fails either check.
bool IsWater(QRgb c) { return qBlue(c) > qRed(c) + 20; }
// A dot is also much redder than it is blue, so it has to be ruled out or it would pass for land.
bool IsLand(QRgb c) { return qRed(c) > qBlue(c) + 10 && !IsDot(c); }

// The black fill makes a place the widget leaves unpainted fail the dot, land and water checks
// alike. The image has the widget's size, so widget coordinates serve as pixel coordinates without
// scaling.
QImage Picture(MapView& view) {
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    view.render(&image);
    return image;
}

// Pixel n covers the positions from n up to n + 1, hence floor and not rounding: 300.8 belongs to
// pixel 300. The position must lie inside the image.
QRgb PixelAt(const QImage& image, QPointF pixel) {
    return image.pixel(static_cast<int>(std::floor(pixel.x())), static_cast<int>(std::floor(pixel.y())));
}

// `angle` is in Qt's eighths of a degree, 120 for one notch of an ordinary wheel and positive for
// zooming in. The pixel delta is left empty, so the angle is all the view has to go by.
void Wheel(MapView& view, QPointF pixel, int angle) {
    QWheelEvent wheel(pixel, view.mapToGlobal(pixel), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&view, &wheel);
}

// Moves in five steps, as a hand would, instead of jumping. Multiplying before dividing makes the
// last step land exactly on `to`: from (100, 100) to (300, 220) each step is (40, 24).
void Drag(MapView& view, QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::mousePress(&view, Qt::LeftButton, modifiers, from);
    const int steps = 5;
    for (int i = 1; i <= steps; ++i) QTest::mouseMove(&view, from + (to - from) * i / steps);
    QTest::mouseRelease(&view, Qt::LeftButton, modifiers, to);
}

// Compares by straight-line distance and serves for pixels as well as for degrees. QVERIFY2
// returns from this helper and not from the test that called it, so after a failure here the test
// is marked as failed but runs on.
void Near(QPointF actual, QPointF expected, double tolerance, const char* what) {
    const QPointF off = actual - expected;
    QVERIFY2(std::hypot(off.x(), off.y()) <= tolerance,
             qPrintable(QStringLiteral("%1: (%2, %3), expected (%4, %5)")
                            .arg(what)
                            .arg(actual.x(), 0, 'f', 9)
                            .arg(actual.y(), 0, 'f', 9)
                            .arg(expected.x(), 0, 'f', 9)
                            .arg(expected.y(), 0, 'f', 9)));
}

}  // namespace

// Lets test data columns carry these types inside a QVariant. The macro specialises a Qt template,
// so it has to stand at global scope, after the unnamed namespace is closed.
Q_DECLARE_METATYPE(std::vector<Place>)
Q_DECLARE_METATYPE(ShoreFile)
Q_DECLARE_METATYPE(std::vector<Sample>)

class MapViewTest : public QObject {
    Q_OBJECT

private:
    std::shared_ptr<const BaseMap> installed_;
    QString installedProblem_;

    // A shown map of 480 by 360 pixels over `points`, with the installed base map or none.
    std::unique_ptr<MapView> shownMap(const MapPoints* points, bool withBaseMap = false) {
        // The second argument is the reason given for a missing base map.
        auto view = std::make_unique<MapView>(withBaseMap ? installed_ : nullptr, QStringLiteral("none in this test"));
        view->resize(480, 360);
        // The view reads through this pointer later on, so `points` must outlive it. The tests
        // declare their points before the view, which destroys the view first.
        view->setPoints(points);
        view->show();
        // Without this wait the first checks could run before the window has been laid out. On a
        // timeout the caller gets null and stops at its QVERIFY(view).
        if (!QTest::qWaitForWindowExposed(view.get())) return nullptr;
        return view;
    }

private slots:
    void initTestCase() {
        // Qt Test calls this once before the first case. A failed load is no failure here:
        // installed_ stays null, and installedProblem_ becomes the reason shown by the cases that
        // skip.
        installed_ = BaseMap::load(QString::fromLatin1(kInstalledBaseMapFolder), &installedProblem_);
    }

    // ------------------------------------------------------------ the picture

    void drawsThePointsWhereTheyBelong_data() {
        QTest::addColumn<bool>("withBaseMap");
        QTest::newRow("plain background") << false;
        QTest::newRow("over the shorelines") << true;
    }

    void drawsThePointsWhereTheyBelong() {
        QFETCH(bool, withBaseMap);
        if (withBaseMap && installed_ == nullptr) QSKIP(qPrintable("no installed base map: " + installedProblem_));
        const TablePoints points{kLondon, kEdinburgh, kCardiff, kPenzance, kNewYork};
        auto view = shownMap(&points, withBaseMap);
        QVERIFY(view);
        // At this width a degree of longitude is 8192 / 360 = 22.8 pixels, which puts the four
        // British places in view and New York about 1620 pixels to the left of the centre.
        const double worldWidth = 8192;
        const QPointF centre = Mercator(53.0, -2.8);
        view->setView(centre, worldWidth);
        const QImage image = Picture(*view);

        std::vector<QPointF> expected;
        for (const Place& place : points.places_) {
            // The offset from the centre in world units, scaled to pixels and moved to the middle
            // of the picture. London is 60.8 pixels right of and 55.5 below the centre, so it is
            // expected at about (300.8, 235.5).
            const QPointF pixel = (Mercator(place.latitude, place.longitude) - centre) * worldWidth +
                                  QPointF(image.width() / 2.0, image.height() / 2.0);
            if (!image.rect().contains(pixel.toPoint())) continue;  // New York is far off the view
            expected.push_back(pixel);
            // The pixel itself and its four diagonal neighbours must all be red, so a dot that is
            // too small or drawn a few pixels off is noticed.
            for (const QPoint offset : {QPoint(0, 0), QPoint(-1, -1), QPoint(1, 1), QPoint(-1, 1), QPoint(1, -1)}) {
                QVERIFY2(IsDot(PixelAt(image, pixel + offset)), qPrintable(place.name));
            }
        }
        // Guards the loop above: if the skip dropped more than New York, fewer places would have
        // been checked without anyone seeing it.
        QCOMPARE(expected.size(), size_t{4});
        // Nothing that looks like a dot anywhere else.
        const double clear = 7.0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                // Distances are taken from the middle of the pixel, as the expected positions are
                // exact and not whole numbers.
                const QPointF here(x + 0.5, y + 0.5);
                const bool nearAPoint = std::any_of(expected.begin(), expected.end(), [&](QPointF spot) {
                    return std::hypot(spot.x() - here.x(), spot.y() - here.y()) < clear;
                });
                if (nearAPoint) continue;
                QVERIFY2(!IsDot(image.pixel(x, y)), qPrintable(QStringLiteral("a dot at %1, %2").arg(x).arg(y)));
            }
        }
    }

    void selectedPointsAreHighlighted() {
        const TablePoints points{kLondon, kEdinburgh, kCardiff};
        auto view = shownMap(&points);
        QVERIFY(view);
        // Rows 2 and 0 are given out of order on purpose; Edinburgh, row 1, must keep the ordinary
        // colour.
        view->setSelectedRows({2, 0});
        const QImage image = Picture(*view);
        QVERIFY(IsSelectedDot(PixelAt(image, view->pixelOf(kLondon.latitude, kLondon.longitude))));
        QVERIFY(IsSelectedDot(PixelAt(image, view->pixelOf(kCardiff.latitude, kCardiff.longitude))));
        QVERIFY(IsDot(PixelAt(image, view->pixelOf(kEdinburgh.latitude, kEdinburgh.longitude))));
    }

    // Where points crowd, one dot stands for all under it; a point alone keeps its own.
    void crowdedPointsStillShowEveryPlace() {
        TablePoints points;
        // The 20000 points share 100 latitudes that span only 0.00099 degrees, far less than a
        // pixel once Edinburgh has to be in view too. Edinburgh is the last row, so a drawing that
        // gave up partway through the crowd would lose it.
        for (int i = 0; i < 20000; ++i) points.places_.push_back({51.5 + (i % 100) * 1e-5, -0.12, "crowd"});
        points.places_.push_back(kEdinburgh);
        auto view = shownMap(&points);
        QVERIFY(view);
        const QImage image = Picture(*view);
        QVERIFY(IsDot(PixelAt(image, view->pixelOf(51.5, -0.12))));
        QVERIFY(IsDot(PixelAt(image, view->pixelOf(kEdinburgh.latitude, kEdinburgh.longitude))));
    }

    // ------------------------------------------------------------ the view

    void fitShowsEveryPoint_data() {
        QTest::addColumn<std::vector<Place>>("places");
        QTest::newRow("two cities") << std::vector<Place>{kLondon, kEdinburgh};
        QTest::newRow("Great Britain and New York") << std::vector<Place>{kPenzance, kEdinburgh, kNewYork};
        QTest::newRow("a row along a parallel") << std::vector<Place>{{52, -3, "a"}, {52, 1, "b"}, {52, -1, "c"}};
        QTest::newRow("a column along a meridian") << std::vector<Place>{{50, 0, "a"}, {58, 0, "b"}};
        // The two points are 0.2 degrees apart across the meridian but 359.8 degrees apart the
        // other way round.
        QTest::newRow("both sides of the 180 meridian")
            << std::vector<Place>{{-17, 179.9, "a"}, {-17.5, -179.9, "b"}};
        // Mercator sends the poles towards infinity, so this row needs the view to hold them at a
        // finite edge of the map.
        QTest::newRow("at the poles") << std::vector<Place>{{90, 0, "north"}, {-90, 10, "south"}};
    }

    void fitShowsEveryPoint() {
        QFETCH(std::vector<Place>, places);
        TablePoints points;
        points.places_ = places;
        auto view = shownMap(&points);
        QVERIFY(view);
        // The view has already fitted itself on being shown. Moving it far away first makes sure
        // that it is the Home key which brings the points back.
        view->setView(Mercator(-40, 100), 1e6);  // somewhere else
        QTest::keyClick(view.get(), Qt::Key_Home);
        // Start values beyond any pixel in the view, so the first point replaces all four.
        double left = 1e9, right = -1e9, top = 1e9, bottom = -1e9;
        for (const Place& place : places) {
            const QPointF pixel = view->pixelOf(place.latitude, place.longitude);
            QVERIFY2(QRectF(view->rect()).contains(pixel), qPrintable(place.name));
            left = std::min(left, pixel.x());
            right = std::max(right, pixel.x());
            top = std::min(top, pixel.y());
            bottom = std::max(bottom, pixel.y());
        }
        // As large as the widget allows: the points reach across or down most of it.
        QVERIFY2(right - left > 0.8 * view->width() || bottom - top > 0.8 * view->height(),
                 qPrintable(QStringLiteral("the points span %1 by %2 pixels").arg(right - left).arg(bottom - top)));
        // F fits as Home does.
        const QPointF fitted = view->centre();
        // The result of Home is kept, the view is moved away again, and F has to arrive at the
        // same centre and width.
        const double fittedWidth = view->worldWidth();
        view->setView(Mercator(10, 10), 5000);
        QTest::keyClick(view.get(), Qt::Key_F);
        QCOMPARE(view->centre(), fitted);
        QCOMPARE(view->worldWidth(), fittedWidth);
    }

    void fitOfOnePointOrNoneKeepsAUsefulZoom() {
        TablePoints points{kCardiff};
        auto view = shownMap(&points);
        QVERIFY(view);
        // The view is 480 by 360, so its middle is (240, 180). No key has been pressed: the fit on
        // showing has put the point there.
        Near(view->pixelOf(kCardiff.latitude, kCardiff.longitude), QPointF(240, 180), 1e-6, "the one point");
        // One point has no extent to fit, so a zoom taken from the extent alone would have no
        // bound. A world more than 1e5 pixels wide shows at least 278 pixels to a degree, and the
        // width must still be below the limit.
        QVERIFY(view->worldWidth() > 1e5 && view->worldWidth() < MapView::kMaxWorldWidth);
        // With no point the whole world fits.
        points.places_.clear();
        // The table was changed behind the view's back, so the view has to be told before it is
        // asked to fit again.
        view->pointsChanged();
        view->fitToPoints();
        // Two places near opposite corners of the world; with both in view, so is nearly
        // everything between them.
        QVERIFY(QRectF(view->rect()).contains(view->pixelOf(80, -179)));
        QVERIFY(QRectF(view->rect()).contains(view->pixelOf(-80, 179)));
    }

    // The fit follows the widget's size until the user moves the view.
    void fitFollowsResizeUntilTheViewIsMoved() {
        const TablePoints points{kLondon, kEdinburgh};
        auto view = shownMap(&points);
        QVERIFY(view);
        view->resize(800, 600);
        // The resize is handled by the event loop, so the check is repeated until it holds.
        // Edinburgh is the northern point and has to end up in the top quarter of the 600 pixels.
        QTRY_VERIFY_WITH_TIMEOUT(view->pixelOf(kEdinburgh.latitude, kEdinburgh.longitude).y() < 150, test::kPatience);
        // Any zoom by the user counts as moving the view, which ends the automatic fit.
        QTest::keyClick(view.get(), Qt::Key_Plus);
        const QPointF centre = view->centre();
        const double width = view->worldWidth();
        view->resize(500, 400);
        QTRY_COMPARE_WITH_TIMEOUT(view->size(), QSize(500, 400), test::kPatience);
        // The new size may be visible before all pending events are handled. Running them now
        // gives an unwanted second fit the chance to happen before the comparison.
        QCoreApplication::processEvents();
        QCOMPARE(view->centre(), centre);
        QCOMPARE(view->worldWidth(), width);
    }

    void wheelZoomKeepsThePointUnderTheCursor_data() {
        QTest::addColumn<QPoint>("cursor");
        QTest::addColumn<int>("angle");
        QTest::newRow("in, top left") << QPoint(40, 30) << 120;
        QTest::newRow("in, off centre") << QPoint(300, 250) << 360;
        QTest::newRow("out, bottom right") << QPoint(470, 350) << -120;
        QTest::newRow("out, centre") << QPoint(240, 180) << -240;
    }

    void wheelZoomKeepsThePointUnderTheCursor() {
        QFETCH(QPoint, cursor);
        QFETCH(int, angle);
        const TablePoints points{kLondon};
        auto view = shownMap(&points);
        QVERIFY(view);
        view->setView(Mercator(52, -1), 20000);
        // The place is read before the zoom and compared afterwards, which checks the anchor by
        // what the user would see. Cursors away from the centre matter most, since a zoom about
        // the centre would move the place under them.
        const QPointF before = view->latLonAt(cursor);
        Wheel(*view, cursor, angle);
        // An angle of 240, two notches, doubles the width. One notch gives 20000 * 1.414 = 28284,
        // and -240 gives 10000.
        QCOMPARE(view->worldWidth(), 20000 * std::pow(2.0, angle / 240.0));
        // 1e-9 degrees is about a tenth of a millimetre on the ground, so this leaves room for
        // rounding and nothing more.
        Near(view->latLonAt(cursor), before, 1e-9, "the place under the cursor");
    }

    void dragKeepsThePlaceUnderTheCursor() {
        const TablePoints points{kLondon};
        auto view = shownMap(&points);
        QVERIFY(view);
        view->setView(Mercator(52, -1), 20000);
        const QPoint from(100, 100), to(300, 220);
        const QPointF grabbed = view->latLonAt(from);
        // Starts counting before the drag, because the release at its end could be mistaken for a
        // click on an empty place, which would change the selection.
        QSignalSpy selection(view.get(), &MapView::selectionChanged);
        Drag(*view, from, to);
        Near(view->latLonAt(to), grabbed, 1e-9, "the grabbed place");
        QCOMPARE(selection.count(), 0);  // a drag is no click
    }

    void keysZoomAndPan() {
        const TablePoints points{kLondon};
        auto view = shownMap(&points);
        QVERIFY(view);
        view->setView(Mercator(52, -1), 20000);
        const QPointF middle(240, 180);
        const QPointF atMiddle = view->latLonAt(middle);
        QTest::keyClick(view.get(), Qt::Key_Plus);
        // A key step is a factor of two: + goes from 20000 to 40000, and two presses of - come
        // down to 10000.
        QCOMPARE(view->worldWidth(), 40000.0);
        Near(view->latLonAt(middle), atMiddle, 1e-9, "the centre after +");
        QTest::keyClick(view.get(), Qt::Key_Minus);
        QTest::keyClick(view.get(), Qt::Key_Minus);
        QCOMPARE(view->worldWidth(), 10000.0);
        // An arrow shows what lies that way: a quarter of the view.
        const QPointF before = view->latLonAt(middle);
        QTest::keyClick(view.get(), Qt::Key_Right);
        // Right moves the view to the east, so the place that was in the middle is now 120 pixels
        // further left, a quarter of the width of 480.
        Near(view->latLonAt(middle - QPointF(120, 0)), before, 1e-9, "after Right");
        QTest::keyClick(view.get(), Qt::Key_Down);
        // Down adds a quarter of the height of 360, which is 90 pixels upwards, to the shift left
        // over from Right.
        Near(view->latLonAt(middle - QPointF(120, 90)), before, 1e-9, "after Down");
        // The opposite keys must undo both steps exactly, which shows that no direction has a step
        // of its own.
        QTest::keyClick(view.get(), Qt::Key_Left);
        QTest::keyClick(view.get(), Qt::Key_Up);
        Near(view->latLonAt(middle), before, 1e-9, "after Left and Up");
    }

    void zoomStaysWithinItsLimits() {
        const TablePoints points{kLondon};
        auto view = shownMap(&points);
        QVERIFY(view);
        // Forty doublings are a factor of about 1e12, far more than is needed, so the width has to
        // stop exactly at the limit.
        for (int i = 0; i < 40; ++i) QTest::keyClick(view.get(), Qt::Key_Plus);
        QCOMPARE(view->worldWidth(), MapView::kMaxWorldWidth);
        // At the greatest width pixel positions come from very large numbers. The dot and
        // pixelOf() must still agree there.
        QVERIFY(IsDot(PixelAt(Picture(*view), view->pixelOf(kLondon.latitude, kLondon.longitude))));
        // Each notch outwards divides the width by 1.414, so forty of them make a factor of 2^20,
        // about a million.
        for (int i = 0; i < 40; ++i) Wheel(*view, QPointF(10, 10), -120);
        QCOMPARE(view->worldWidth(), MapView::kMinWorldWidth);
        // Dragged far off, the world's middle stays on the map.
        Drag(*view, QPoint(10, 10), QPoint(470, 350));
        // Each drag goes 460 pixels right and 340 down, nearly the whole view. Two in a row would
        // carry the middle of the world out of sight if nothing held it.
        Drag(*view, QPoint(10, 10), QPoint(470, 350));
        QVERIFY(QRectF(view->rect()).contains(view->pixelOf(0, 0)));
    }

    // ------------------------------------------------------------ selection

    void clicksSelectAndTellTheTable() {
        const TablePoints points{kLondon, kEdinburgh, kCardiff, kPenzance};
        auto view = shownMap(&points);
        QVERIFY(view);
        // Records each selectionChanged signal with its arguments, to show both what the table is
        // told and that it is not told twice.
        QSignalSpy told(view.get(), &MapView::selectionChanged);
        const auto at = [&](const Place& place) { return view->pixelOf(place.latitude, place.longitude).toPoint(); };
        // Reads the row list out of the newest signal. There must have been one already, as last()
        // needs a list that is not empty.
        const auto lastTold = [&] { return told.last().at(0).value<QList<int>>(); };

        QTest::mouseClick(view.get(), Qt::LeftButton, Qt::NoModifier, at(kEdinburgh));
        QCOMPARE(view->selectedRows(), QList<int>{1});
        QCOMPARE(lastTold(), QList<int>{1});
        // The click is 3 pixels right of and 2 above the point, a distance of 3.6, and still has
        // to hit. Ctrl adds the row to the selection, and the rows come back in ascending order.
        QTest::mouseClick(view.get(), Qt::LeftButton, Qt::ControlModifier, at(kPenzance) + QPoint(3, -2));
        QCOMPARE(view->selectedRows(), (QList<int>{1, 3}));
        QCOMPARE(lastTold(), (QList<int>{1, 3}));
        // Ctrl on a point that is already selected takes it out and leaves the others alone.
        QTest::mouseClick(view.get(), Qt::LeftButton, Qt::ControlModifier, at(kEdinburgh));
        QCOMPARE(view->selectedRows(), QList<int>{3});
        // A click without Ctrl replaces the whole selection.
        QTest::mouseClick(view.get(), Qt::LeftButton, Qt::NoModifier, at(kLondon));
        QCOMPARE(view->selectedRows(), QList<int>{0});
        const int toldSoFar = told.count();
        QTest::mouseClick(view.get(), Qt::LeftButton, Qt::NoModifier, at(kLondon));
        QCOMPARE(told.count(), toldSoFar);  // no change, nothing told
        // A click where there is no point clears the selection.
        QTest::mouseClick(view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QCOMPARE(view->selectedRows(), QList<int>{});
        QCOMPARE(lastTold(), QList<int>{});
    }

    void shiftDragSelectsARectangle() {
        const TablePoints points{kLondon, kEdinburgh, kCardiff, kPenzance};
        auto view = shownMap(&points);
        QVERIFY(view);
        QSignalSpy told(view.get(), &MapView::selectionChanged);
        // Around Cardiff and Penzance, not London or Edinburgh.
        const QPointF cardiff = view->pixelOf(kCardiff.latitude, kCardiff.longitude);
        const QPointF penzance = view->pixelOf(kPenzance.latitude, kPenzance.longitude);
        // Cardiff is the more northerly of the two, so its y gives the top edge and Penzance's the
        // bottom. Left and right are found with min and max, and 5 pixels are added all round.
        const QPoint corner1 = QPointF(std::min(cardiff.x(), penzance.x()) - 5, cardiff.y() - 5).toPoint();
        const QPoint corner2 = QPointF(std::max(cardiff.x(), penzance.x()) + 5, penzance.y() + 5).toPoint();
        const QPointF centreBefore = view->centre();
        // Dragged from the bottom right to the top left, so the rectangle arrives with negative
        // width and height and the view has to put its corners in order.
        Drag(*view, corner2, corner1, Qt::ShiftModifier);
        QCOMPARE(view->selectedRows(), (QList<int>{2, 3}));
        QCOMPARE(told.last().at(0).value<QList<int>>(), (QList<int>{2, 3}));
        QCOMPARE(view->centre(), centreBefore);  // a band does not pan
        // With Ctrl it adds to the selection.
        const QPoint edinburgh = view->pixelOf(kEdinburgh.latitude, kEdinburgh.longitude).toPoint();
        // A box of 8 by 8 pixels around Edinburgh alone. Rows 2 and 3 must stay selected beside
        // the new row 1.
        Drag(*view, edinburgh - QPoint(4, 4), edinburgh + QPoint(4, 4), Qt::ShiftModifier | Qt::ControlModifier);
        QCOMPARE(view->selectedRows(), (QList<int>{1, 2, 3}));
    }

    void theTableSetsTheSelection() {
        const TablePoints points{kLondon, kEdinburgh, kCardiff};
        auto view = shownMap(&points);
        QVERIFY(view);
        QSignalSpy told(view.get(), &MapView::selectionChanged);
        // The list holds a row past the end, a negative one and a repeated one. What remains is
        // each valid row once, in ascending order.
        view->setSelectedRows({2, 0, 99, -1, 0});
        QCOMPARE(view->selectedRows(), (QList<int>{0, 2}));
        QCOMPARE(told.count(), 0);  // the table already knows
        QVERIFY(view->accessibleDescription().contains("2 selected"));
        view->setSelectedRows({});
        QCOMPARE(view->selectedRows(), QList<int>{});
    }

    // When the table loses rows the map keeps only the selected rows still there.
    void selectionFollowsTheRowsThatRemain() {
        TablePoints points{kLondon, kEdinburgh, kCardiff, kPenzance};
        auto view = shownMap(&points);
        QVERIFY(view);
        view->setSelectedRows({1, 3});
        // Removes Cardiff and Penzance, so row 3 is gone while row 1 still means Edinburgh. The
        // view does not notice until pointsChanged() is called.
        points.places_.resize(2);
        view->pointsChanged();
        QCOMPARE(view->selectedRows(), QList<int>{1});
        // Drawing with a leftover row would make TablePoints throw from at(), so a finished
        // picture shows that the view let go of the old rows.
        QVERIFY(!Picture(*view).isNull());
        points.places_.push_back(kPenzance);
        view->pointsChanged();
        // Penzance is back, but as row 2 and not 3, since rows are only positions in the table.
        view->setSelectedRows({2});
        QVERIFY(IsSelectedDot(PixelAt(Picture(*view), view->pixelOf(kPenzance.latitude, kPenzance.longitude))));
    }

    // ------------------------------------------------------------ tooltip and accessibility

    void tooltipNamesThePointUnderTheCursor() {
        // Besides an ordinary name the rows hold one with trailing blanks, two at the same place,
        // one of blanks alone and one that looks like markup.
        const TablePoints points{kLondon,
                                 {kEdinburgh.latitude, kEdinburgh.longitude, "Edinburgh   "},
                                 {kEdinburgh.latitude, kEdinburgh.longitude, "Leith"},
                                 {kCardiff.latitude, kCardiff.longitude, "  "},
                                 {kPenzance.latitude, kPenzance.longitude, "<b>Jack & Jill</b>"}};
        auto view = shownMap(&points);
        QVERIFY(view);
        const auto at = [&](const Place& place) { return view->pixelOf(place.latitude, place.longitude); };
        // An offset of (4, 3) is 5 pixels from the point and still finds it; 12 pixels, further
        // down, does not.
        QCOMPARE(view->toolTipAt(at(kLondon) + QPointF(4, 3)), QStringLiteral("London"));
        // Where points share a place the later row gives its name and the others are only counted.
        QCOMPARE(view->toolTipAt(at(kEdinburgh)), QStringLiteral("Leith\nand 1 more here"));
        QCOMPARE(view->toolTipAt(at(kCardiff)), QStringLiteral("(no name)"));
        QCOMPARE(view->toolTipAt(at(kLondon) + QPointF(12, 0)), QString());
        QCOMPARE(view->rowAt(at(kLondon) + QPointF(12, 0)), -1);

        // The shown tooltip holds the name as text, not as markup.
        const QPoint penzance = at(kPenzance).toPoint();
        // There is no real mouse that could rest on the point, so the event Qt would send is made
        // by hand, with the position in both widget and screen coordinates.
        QHelpEvent help(QEvent::ToolTip, penzance, view->mapToGlobal(penzance));
        QApplication::sendEvent(view.get(), &help);
        QTRY_VERIFY_WITH_TIMEOUT(QToolTip::isVisible(), test::kPatience);
        // Qt shows a tooltip that looks like markup as rich text. Unescaped, the name would turn
        // bold and lose its tags, so the text must hold &lt; and &amp; instead.
        QVERIFY2(QToolTip::text().contains("&lt;b&gt;Jack &amp; Jill&lt;/b&gt;"), qPrintable(QToolTip::text()));
        QToolTip::hideText();
    }

    void reachableAsTheMap() {
        const TablePoints points{kLondon, kEdinburgh};
        auto view = shownMap(&points);
        QVERIFY(view);
        // Asks for the widget as a screen reader does, so the name and description are checked on
        // the way they are really used.
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(view.get());
        QVERIFY(accessible != nullptr);
        QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Map"));
        QVERIFY(accessible->text(QAccessible::Description).startsWith("2 points"));
        QCOMPARE(view->focusPolicy(), Qt::StrongFocus);  // a keyboard path to zoom and pan
    }

    // ------------------------------------------------------------ awkward places

    void awkwardPointsDrawWithoutFault_data() {
        QTest::addColumn<std::vector<Place>>("places");
        QTest::addColumn<bool>("withBaseMap");
        const double nowhere = std::numeric_limits<double>::quiet_NaN();
        const std::vector<std::pair<const char*, std::vector<Place>>> fixtures{
            {"no points", {}},
            {"one point", {kCardiff}},
            {"the poles", {{90, 0, "north"}, {-90, 0, "south"}, {89.99, 45, "near north"}}},
            {"the 180 meridian", {{10, 180, "east"}, {-10, -180, "west"}, {65, 179.9999, "a"}, {65, -179.9999, "b"}}},
            {"beyond the ranges", {{95, 540, "far"}, {-100, -725, "farther"}}},
            {"without a place", {{nowhere, 0, "no latitude"}, {0, nowhere, "no longitude"}, kLondon}},
        };
        // Each set of places runs twice, since the drawing takes other paths with a base map than
        // without one. The longitudes beyond the range are whole turns away from ordinary ones:
        // 540 is 180, and -725 is -5.
        for (const auto& [name, places] : fixtures) {
            QTest::newRow(qPrintable(QStringLiteral("%1, plain").arg(name))) << places << false;
            QTest::newRow(qPrintable(QStringLiteral("%1, over the shorelines").arg(name))) << places << true;
        }
    }

    void awkwardPointsDrawWithoutFault() {
        QFETCH(std::vector<Place>, places);
        QFETCH(bool, withBaseMap);
        if (withBaseMap && installed_ == nullptr) QSKIP(qPrintable("no installed base map: " + installedProblem_));
        TablePoints points;
        points.places_ = places;
        auto view = shownMap(&points, withBaseMap);
        QVERIFY(view);
        // A point with NaN in either coordinate has no position. It must do no harm, but the
        // checks below expect no dot, tooltip or selection for it.
        const auto placed = [](const Place& place) {
            return std::isfinite(place.latitude) && std::isfinite(place.longitude);
        };
        // Takes a new picture on each call, because the view moves between calls. A failed check
        // leaves only this lambda, and the test continues after it.
        const auto everyPlacedPointIsDrawn = [&](const char* when) {
            const QImage image = Picture(*view);
            for (const Place& place : places) {
                if (!placed(place)) continue;
                // On the map's edge at worst: a dot reaches a pixel or two inside.
                QPointF pixel = view->pixelOf(place.latitude, place.longitude);
                // A place such as a pole can fall exactly on the edge, where PixelAt() would read
                // outside the image. In a view of 480 by 360 the limits are 1 to 478 across and 1
                // to 358 down.
                pixel = QPointF(std::clamp(pixel.x(), 1.0, view->width() - 2.0),
                                std::clamp(pixel.y(), 1.0, view->height() - 2.0));
                QVERIFY2(IsDot(PixelAt(image, pixel)), qPrintable(place.name + " " + when));
            }
        };
        view->fitToPoints();
        for (const Place& place : places) {
            if (!placed(place)) continue;
            const QPointF pixel = view->pixelOf(place.latitude, place.longitude);
            QVERIFY2(QRectF(view->rect()).contains(pixel), qPrintable(place.name));
        }
        everyPlacedPointIsDrawn("after the fit");
        for (const Place& place : places) {
            if (!placed(place)) continue;
            const QPointF pixel = view->pixelOf(place.latitude, place.longitude);
            QVERIFY2(!view->toolTipAt(pixel).isEmpty(), qPrintable(place.name));
            // The point found need not be this one, as places may coincide; it is enough that
            // there is one.
            QVERIFY(view->rowAt(pixel) >= 0);
        }
        // Zooms to the deepest level and out again, taking a picture at that level. Painting has
        // to get through with the awkward points far outside the view or right at its edge.
        for (int i = 0; i < 30; ++i) QTest::keyClick(view.get(), Qt::Key_Plus);
        QVERIFY(!Picture(*view).isNull());
        for (int i = 0; i < 30; ++i) QTest::keyClick(view.get(), Qt::Key_Minus);
        for (const Qt::Key key : {Qt::Key_Left, Qt::Key_Up, Qt::Key_Right, Qt::Key_Down}) {
            // Six steps of a quarter view push the map one and a half views in each direction, up
            // against whatever holds it there.
            for (int i = 0; i < 6; ++i) QTest::keyClick(view.get(), key);
            QVERIFY(!Picture(*view).isNull());
        }
        QTest::keyClick(view.get(), Qt::Key_Home);
        everyPlacedPointIsDrawn("after Home");
        Drag(*view, QPoint(1, 1), QPoint(479, 359), Qt::ShiftModifier);  // QTest takes (0, 0) for the centre
        // A rectangle over nearly the whole view takes in every point that has a position and none
        // that has not. For the row without a place that leaves London alone.
        QCOMPARE(view->selectedRows().size(), std::count_if(places.begin(), places.end(), placed));
    }

    // ------------------------------------------------------------ the base map

    void shorelinesAreWhereTheyBelong_data() {
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("longitude");
        // The scale differs from row to row so that whole continents and single shores are both
        // drawn: 1024 gives 2.8 pixels to a degree, 65536 gives 182.
        QTest::addColumn<double>("worldWidth");
        QTest::addColumn<bool>("land");
        QTest::newRow("England") << 52.5 << -1.5 << 8192.0 << true;
        QTest::newRow("the North Sea") << 55.5 << 3.0 << 8192.0 << false;
        QTest::newRow("the Irish Sea, up close") << 53.9 << -5.2 << 65536.0 << false;
        QTest::newRow("Lough Neagh, a lake") << 54.62 << -6.42 << 65536.0 << false;
        QTest::newRow("Lake Victoria across the equator") << -0.9 << 33.0 << 4096.0 << false;
        QTest::newRow("Lake Victoria, up close") << -0.5 << 32.8 << 32768.0 << false;
        QTest::newRow("Manitoulin, an island in a lake") << 45.72 << -82.42 << 65536.0 << true;
        QTest::newRow("Lake Huron") << 44.8 << -82.4 << 65536.0 << false;
        QTest::newRow("the Sahara, whole bins of land") << 23.0 << 12.0 << 1024.0 << true;
        QTest::newRow("the Atlantic, whole bins of sea") << 30.0 << -40.0 << 1024.0 << false;
        // This row and the next are parts of one island cut by the 180 meridian, so each side of
        // the seam has to be filled by itself.
        QTest::newRow("Wrangel Island east of 180") << 71.25 << -179.8 << 32768.0 << true;
        QTest::newRow("Wrangel Island west of 180") << 71.25 << 179.8 << 32768.0 << true;
        QTest::newRow("the Chukchi Sea") << 69.5 << -172.0 << 32768.0 << false;
    }

    void shorelinesAreWhereTheyBelong() {
        QFETCH(double, latitude);
        QFETCH(double, longitude);
        QFETCH(double, worldWidth);
        QFETCH(bool, land);
        if (installed_ == nullptr) QSKIP(qPrintable("no installed base map: " + installedProblem_));
        const TablePoints none;
        auto view = shownMap(&none, true);
        QVERIFY(view);
        // Puts the place in the middle of the view, so its colour is read at pixel (240, 180)
        // whatever the scale.
        view->setView(Mercator(latitude, longitude), worldWidth);
        const QRgb colour = PixelAt(Picture(*view), QPointF(240, 180));
        QVERIFY2(land ? IsLand(colour) : IsWater(colour), qPrintable(QColor(colour).name()));
    }

    // Shore files of the test's making: each way a piece of shore can lie in
    // a bin fills the side it should.
    void shoresFillTheirSide_data() {
        QTest::addColumn<ShoreFile>("shore");
        QTest::addColumn<std::vector<Sample>>("samples");
        ShoreFile northward;
        // The shore lies at 45 E at both ends of the bin and at 36 E on the equator, so 20 E is
        // land and 100 E is sea. The sample at 90 W is in the other bin, which is empty with
        // corner level 0.
        northward.pieces[0] = {kNorthward};
        QTest::newRow("land on the left going north") << northward
            << std::vector<Sample>{{0, 20, true}, {0, 100, false}, {40, 150, false}, {0, -90, false}};
        ShoreFile southward;
        // The corner level stays 0 here as well; which side is land follows from the direction of
        // the piece alone.
        southward.pieces[0] = {kSouthward};
        QTest::newRow("land on the left going south") << southward
            << std::vector<Sample>{{0, 20, false}, {0, 100, true}, {-40, 150, true}};
        ShoreFile island;
        // The sample at 45 N, 54 E has the island's longitude but lies north of its edge at 18 N,
        // so a fill that ran past the ring would be caught.
        island.pieces[0] = {kIsland};
        QTest::newRow("a closed island") << island
            << std::vector<Sample>{{0, 54, true}, {0, 20, false}, {0, 90, false}, {45, 54, false}};
        ShoreFile band;
        // Neither shore closes by itself. The land is bounded by both pieces and by the stretches
        // of the bin's east and west sides between them. At 90 E it reaches from 9 S to 9 N.
        band.pieces[0] = {kBandSouthShore, kBandNorthShore};
        QTest::newRow("a band of land between two shores") << band
            << std::vector<Sample>{{0, 30, true}, {0, 150, true}, {45, 90, false}, {-45, 90, false}};
        ShoreFile wholeBin;
        // The western bin has no pieces, so its corner level of 1 must colour all of it. The
        // sample at 90 E checks that this does not spill into the eastern bin.
        wholeBin.cornerLevel[1] = 1;
        wholeBin.pieces[0] = {kIsland};
        QTest::newRow("a bin of land without a shore") << wholeBin
            << std::vector<Sample>{{0, -90, true}, {60, -10, true}, {0, 90, false}};
        ShoreFile lake;
        // Both the corners and the piece are of level 2. Water is therefore expected at 100 E as a
        // lake and at 90 W as sea, with land only to the west of the shore.
        lake.cornerLevel[0] = 2;
        lake.pieces[0] = {kLakeShore};
        QTest::newRow("a lake, on the right of its shore") << lake
            << std::vector<Sample>{{0, 20, true}, {0, 100, false}, {0, -90, false}};
    }

    void shoresFillTheirSide() {
        QFETCH(ShoreFile, shore);
        QFETCH(std::vector<Sample>, samples);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // The folder holds this one resolution and no other, which is why the load is expected to
        // report a count of 1.
        QVERIFY(shore.writeTo(folder.filePath("binned_GSHHS_c.nc")));
        QString problem;
        const auto map = BaseMap::load(folder.path(), &problem);
        QVERIFY2(map != nullptr, qPrintable(problem));
        QCOMPARE(map->resolutionCount(), 1);
        MapView view(map, {});
        view.resize(480, 360);
        // At 512 pixels for the world a degree is 1.42 pixels, so the sample furthest east, at 150
        // E, falls at x = 453, inside the width of 480.
        view.setView(Mercator(0, 0), 512);
        const QImage image = Picture(view);
        for (const Sample& sample : samples) {
            const QRgb colour = PixelAt(image, view.pixelOf(sample.latitude, sample.longitude));
            QVERIFY2(sample.land ? IsLand(colour) : IsWater(colour),
                     qPrintable(QStringLiteral("%1, %2: %3").arg(sample.latitude).arg(sample.longitude)
                                    .arg(QColor(colour).name())));
        }
    }

    // A shore file whose numbers do not hold together is refused, naming the file.
    void inconsistentShoreFilesAreRefused_data() {
        QTest::addColumn<ShoreFile>("shore");
        ShoreFile good;
        good.pieces[0] = {kNorthward};
        // Each row starts again from the good file, so it has exactly one fault and a refusal can
        // be put down to that.
        ShoreFile bad = good;
        // The only piece has 3 points and there are 3 in all. Starting at index 2 it would need
        // points 2 to 4.
        bad.firstPointShift = 2;
        QTest::newRow("a piece past the last point") << bad;
        bad = good;
        // The side is stored in three bits, so 6 survives the packing and reaches the reader as it
        // stands.
        bad.pieces[0][0].exitSide = 6;
        QTest::newRow("a side that is none of the four") << bad;
        bad = good;
        // Three bins of 180 degrees would make 540 degrees instead of 360.
        bad.binsAcross = 3;
        QTest::newRow("bins that do not cover the world") << bad;
        bad = good;
        // The file holds 3 points but states 2^30. At two bytes each, an array of that length
        // would take 2 GiB, so the count has to be checked against the file.
        bad.pointsStated = 1 << 30;
        QTest::newRow("a billion points stated") << bad;
    }

    void inconsistentShoreFilesAreRefused() {
        QFETCH(ShoreFile, shore);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString path = folder.filePath("binned_GSHHS_c.nc");
        QVERIFY(shore.writeTo(path));
        QString problem;
        QCOMPARE(BaseMap::load(folder.path(), &problem), nullptr);
        // The message must open with the full path, so that the user can tell which file is meant.
        QVERIFY2(problem.startsWith(path + ": "), qPrintable(problem));
    }

    void aMissingBaseMapIsSaidAndThePointsStillShow() {
        QTemporaryDir empty;
        QVERIFY(empty.isValid());
        QString problem;
        QCOMPARE(BaseMap::load(empty.path(), &problem), nullptr);
        QVERIFY2(problem.contains(empty.path() + "/binned_GSHHS_c.nc") && problem.contains("missing"),
                 qPrintable(problem));

        const TablePoints points{kLondon, kEdinburgh};
        // Built without shownMap(), because the text from the failed load has to be passed on as
        // the reason.
        MapView view(nullptr, problem);
        view.resize(480, 360);
        view.setPoints(&points);
        QVERIFY(!view.hasBaseMap());
        QVERIFY(view.accessibleDescription().contains("No base map: " + problem));
        const QImage image = Picture(view);
        QVERIFY(IsDot(PixelAt(image, view.pixelOf(kLondon.latitude, kLondon.longitude))));
        // The notice along the bottom edge: dark text on the plain background.
        int dark = 0;
        for (int y = image.height() - 30; y < image.height(); ++y) {
            // Only the left half of the lowest 30 rows is searched, 240 by 30 pixels, and a grey
            // value below 100 counts as ink. More than 20 such pixels are taken as lettering.
            for (int x = 0; x < image.width() / 2; ++x) dark += qGray(image.pixel(x, y)) < 100 ? 1 : 0;
        }
        QVERIFY(dark > 20);
    }

    void unreadableShoreFilesAreRefusedOrSkipped() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString crude = folder.filePath("binned_GSHHS_c.nc");
        const QString low = folder.filePath("binned_GSHHS_l.nc");
        {
            // The inner block closes the file, so its bytes are on disk before the load below.
            QFile garbage(crude);
            QVERIFY(garbage.open(QIODevice::WriteOnly));
            // The first four bytes are the true signature of the classic format, so looking at the
            // signature alone would not be enough to refuse it.
            garbage.write("CDF\x01 this is not a shore file");
        }
        QString problem;
        QCOMPARE(BaseMap::load(folder.path(), &problem), nullptr);
        QVERIFY2(problem.startsWith(crude + ": "), qPrintable(problem));

        // The part above needs nothing installed and has run by now; the rest cuts up a real shore
        // file and cannot do without it.
        if (installed_ == nullptr) QSKIP(qPrintable("no installed base map: " + installedProblem_));
        // A shore file cut short is refused too.
        QFile whole(QStringLiteral("%1/binned_GSHHS_l.nc").arg(QString::fromLatin1(kInstalledBaseMapFolder)));
        QVERIFY(whole.open(QIODevice::ReadOnly));
        const QByteArray bytes = whole.readAll();
        // Cut in half the file lacks much of its data; cut by 100 bytes it is nearly whole, and
        // the loss shows only at the very end.
        for (const qsizetype cut : {bytes.size() / 2, bytes.size() - 100}) {
            QFile part(low);
            QVERIFY(part.open(QIODevice::WriteOnly | QIODevice::Truncate));
            part.write(bytes.left(cut));
            part.close();
            // The crude file is still the garbage written above, so with the low one cut short
            // there is nothing left to load, and the result must be null.
            QCOMPARE(BaseMap::load(folder.path(), &problem), nullptr);
        }
        // The one good resolution is used alone, beside the bad one.
        QVERIFY(QFile::remove(low));
        // QFile::copy() does not overwrite, which is why the cut file had to be removed first.
        QVERIFY(QFile::copy(whole.fileName(), low));
        const auto map = BaseMap::load(folder.path(), &problem);
        QVERIFY(map != nullptr);
        // One resolution and not two: the unreadable crude file is passed over without spoiling
        // the load.
        QCOMPARE(map->resolutionCount(), 1);
        const TablePoints none;
        MapView view(map, {});
        view.resize(480, 360);
        view.setView(Mercator(52.5, -1.5), 8192);
        // The map drawn from the remaining file must show England as land, so it is really used
        // and not just counted.
        QVERIFY(IsLand(PixelAt(Picture(view), QPointF(240, 180))));
    }

    // The map made without a base map reads the installed one in the background.
    void theInstalledBaseMapLoadsInTheBackground() {
        // Unlike the other views this one is given no base map and no reason, which makes it look
        // for the installed one itself. No events are handled before the next line, so it must
        // still say that it is loading.
        MapView view;
        QVERIFY(view.accessibleDescription().contains("loading"));
        if (installed_ == nullptr) {
            // The wait keeps handling events, so the outcome can arrive. When the shorelines are
            // absent the description has to name the package that supplies them.
            QTRY_VERIFY_WITH_TIMEOUT(view.accessibleDescription().contains("gmt-gshhg-low"), test::kPatience);
            QVERIFY(!view.hasBaseMap());
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(view.hasBaseMap(), test::kPatience);
            QVERIFY(view.accessibleDescription().contains("Base map: shorelines"));
        }
    }
};

// Supplies main() with a QApplication, which widgets need, and runs the private slots as cases.
// The test class is declared in this .cpp, so the output of moc for it has to be included after
// it.
QTEST_MAIN(MapViewTest)
#include "test_map_view.moc"
