#pragma once
// A map of the points, drawn as dots over the shorelines of the base map, in
// Web Mercator (map_projection.hpp). The wheel zooms about the cursor, a drag
// pans, Home or F fits the view to the points, + and - zoom and the arrow
// keys pan. A click selects the point under the cursor (Ctrl+click adds or
// removes one, Shift+drag selects the points in a rectangle); the selection is
// shared with a table through selectionChanged and setSelectedRows.
//
// The map reads its points through MapPoints, by row, and keeps only their
// projected places: a model over the program's table implements it and calls
// pointsChanged when the table changes.

#include <QList>
#include <QPixmap>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <memory>
#include <vector>

namespace wms {

class BaseMap;

// The points a map shows, by 0-based row.
class MapPoints {
public:
    virtual ~MapPoints() = default;
    virtual int count() const = 0;
    virtual double latitude(int row) const = 0;   // degrees, north positive
    virtual double longitude(int row) const = 0;  // degrees, east positive
    virtual QString name(int row) const = 0;
};

class MapView : public QWidget {
    Q_OBJECT

public:
    // A map over the installed base map, which is read in the background.
    explicit MapView(QWidget* parent = nullptr);
    // A map over `baseMap`; nullptr draws no base map and says why with `problem`.
    MapView(std::shared_ptr<const BaseMap> baseMap, const QString& problem, QWidget* parent = nullptr);
    ~MapView() override;

    // The points to show, read at once and again at each pointsChanged();
    // not owned, and nullptr for none.
    void setPoints(const MapPoints* points);
    void setBaseMap(std::shared_ptr<const BaseMap> baseMap, const QString& problem = {});
    bool hasBaseMap() const { return baseMap_ != nullptr; }

    // The selected rows, ascending.
    QList<int> selectedRows() const { return selectedList_; }

    // The view: the world point at the widget's centre and the width of the
    // whole world in pixels (the zoom), as map_projection.hpp defines them.
    // Setting it stops the view from following the points' fit on a resize.
    QPointF centre() const { return centre_; }
    double worldWidth() const { return worldWidth_; }
    void setView(QPointF centre, double worldWidth);

    // Where a latitude and longitude fall in the widget, and the reverse
    // (longitude as x, latitude as y).
    QPointF pixelOf(double latitude, double longitude) const;
    QPointF latLonAt(QPointF pixel) const;

    // The row of the point nearest `pixel` within a dot's reach, or -1.
    int rowAt(QPointF pixel) const;
    // The tooltip text at `pixel`: the name of that point, and how many more
    // lie there too; empty where there is no point.
    QString toolTipAt(QPointF pixel) const;

    // The zoom's limits: the world in 256 pixels, and about 60 cm a pixel.
    static constexpr double kMinWorldWidth = 256.0;
    static constexpr double kMaxWorldWidth = 67108864.0;  // 2^26

public slots:
    // Reads the points again: their number, places or names changed.
    void pointsChanged();
    // Selects exactly `rows` (rows outside the points are ignored) without
    // emitting selectionChanged, so that a table and the map can follow each other.
    void setSelectedRows(const QList<int>& rows);
    // Shows every point as large as the widget allows; the whole world when there is none.
    void fitToPoints();
    void zoomIn();
    void zoomOut();

signals:
    // The user changed the selection on the map; `rows` ascending.
    void selectionChanged(const QList<int>& rows);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    enum class Drag { None, Pressed, Panning, Band };

    void loadInstalledBaseMap();
    QPointF worldAt(QPointF pixel) const;
    QPointF pixelOfWorld(QPointF world) const;
    QRectF worldInView() const;
    void showView(QPointF centre, double worldWidth);
    void zoomAbout(QPointF pixel, double factor);
    void panBy(QPointF pixels);
    void changeSelection(std::vector<int> rows);
    void selectInBand(const QRect& band, bool add);
    void describe();

    void paintBaseMap(QPainter& painter);
    void paintDots(QPainter& painter);
    void paintNotice(QPainter& painter);
    void makeDotImages();

    const MapPoints* points_ = nullptr;
    std::vector<QPointF> world_;      // each row's world point; NaN for a point without a place
    std::vector<char> isSelected_;    // by row
    QList<int> selectedList_;         // the same rows, ascending

    QPointF centre_{0.5, 0.5};
    double worldWidth_ = kMinWorldWidth;
    bool followFit_ = true;           // refit on resize until the user moves the view

    std::shared_ptr<const BaseMap> baseMap_;
    QString baseMapProblem_;
    bool baseMapLoading_ = false;
    QPixmap baseCache_;               // the base map around the view, at the cached zoom
    QRectF baseCacheWorld_;
    double baseCacheWorldWidth_ = 0;

    QPixmap dot_;
    QPixmap selectedDot_;
    std::vector<unsigned char> occupied_;  // the thinning grid, kept between paints
    std::vector<QPointF> dotPlaces_;

    Drag drag_ = Drag::None;
    QPointF pressPixel_;
    QPointF lastPixel_;
    Qt::KeyboardModifiers pressModifiers_;
};

}  // namespace wms
