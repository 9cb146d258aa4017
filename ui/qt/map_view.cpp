#include "ui/qt/map_view.hpp"

#include <QApplication>
#include <QFutureWatcher>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QWheelEvent>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "ui/qt/base_map.hpp"
#include "ui/qt/map_projection.hpp"

namespace wms {
namespace {

const QColor kOffTheWorld(0xDD, 0xDD, 0xDD);     // beyond the edges of the projection
const QColor kSea(0xB9, 0xD3, 0xE6);
const QColor kNoBaseMap(0xF4, 0xF4, 0xF0);       // the plain background without a base map
const QColor kDotFill(0xD0, 0x30, 0x30);
const QColor kDotEdge(0x60, 0x10, 0x10);
const QColor kSelectedFill(0xFF, 0xD7, 0x00);
const QColor kSelectedEdge(0x10, 0x10, 0x10);

constexpr double kDotRadius = 3.5;
constexpr double kSelectedDotRadius = 5.0;
// Dots closer than this many pixels share one: at most one dot is drawn per
// cell of a grid this fine, which is less than half a dot, so the thinning
// cannot be seen, and a paint draws a bounded number of dots however many
// points lie in view.
constexpr int kThinningCell = 3;
// How far from a dot's centre the cursor still points at it.
constexpr double kHitRadius = 6.0;
constexpr double kFitMargin = 24.0;
// The zoom that fitting shows a single point at (about 150 m a pixel).
constexpr double kOnePointWorldWidth = 262144.0;  // 2^18
constexpr double kKeyZoomFactor = 2.0;
constexpr double kKeyPanFraction = 0.25;

}  // namespace

MapView::MapView(QWidget* parent) : MapView(nullptr, QString(), parent) {
    loadInstalledBaseMap();
}

MapView::MapView(std::shared_ptr<const BaseMap> baseMap, const QString& problem, QWidget* parent)
    : QWidget(parent), baseMap_(std::move(baseMap)), baseMapProblem_(problem) {
    setAccessibleName(QStringLiteral("Map"));
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    makeDotImages();
    describe();
}

MapView::~MapView() = default;

void MapView::loadInstalledBaseMap() {
    struct Loaded {
        std::shared_ptr<const BaseMap> map;
        QString problem;
    };
    baseMapLoading_ = true;
    describe();
    auto* watcher = new QFutureWatcher<Loaded>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        Loaded loaded = watcher->result();
        watcher->deleteLater();
        baseMapLoading_ = false;
        if (loaded.map == nullptr) {
            loaded.problem += QStringLiteral(" (the package gmt-gshhg-low installs the shorelines)");
        }
        setBaseMap(std::move(loaded.map), loaded.problem);
    });
    watcher->setFuture(QtConcurrent::run([] {
        Loaded loaded;
        loaded.map = BaseMap::load(QString::fromLatin1(kInstalledBaseMapFolder), &loaded.problem);
        return loaded;
    }));
}

void MapView::setBaseMap(std::shared_ptr<const BaseMap> baseMap, const QString& problem) {
    baseMap_ = std::move(baseMap);
    baseMapProblem_ = baseMap_ ? QString() : problem;
    baseCache_ = QPixmap();
    baseCacheWorldWidth_ = 0;
    describe();
    update();
}

// ---------------------------------------------------------------- points and selection

void MapView::setPoints(const MapPoints* points) {
    points_ = points;
    pointsChanged();
}

void MapView::pointsChanged() {
    const int count = points_ != nullptr ? std::max(0, points_->count()) : 0;
    const double nowhere = std::numeric_limits<double>::quiet_NaN();
    world_.assign(static_cast<size_t>(count), QPointF(nowhere, nowhere));
    for (int row = 0; row < count; ++row) {
        const double latitude = points_->latitude(row);
        const double longitude = points_->longitude(row);
        if (std::isfinite(latitude) && std::isfinite(longitude)) {
            world_[static_cast<size_t>(row)] = WorldOfLatLon(latitude, longitude);
        }
    }
    // The rows still there stay selected.
    isSelected_.resize(world_.size(), 0);
    selectedList_.erase(std::remove_if(selectedList_.begin(), selectedList_.end(),
                                       [count](int row) { return row >= count; }),
                        selectedList_.end());
    if (followFit_) fitToPoints();
    describe();
    update();
}

void MapView::setSelectedRows(const QList<int>& rows) {
    std::fill(isSelected_.begin(), isSelected_.end(), 0);
    selectedList_.clear();
    for (const int row : rows) {
        if (row < 0 || static_cast<size_t>(row) >= isSelected_.size() || isSelected_[static_cast<size_t>(row)]) {
            continue;
        }
        isSelected_[static_cast<size_t>(row)] = 1;
        selectedList_.push_back(row);
    }
    std::sort(selectedList_.begin(), selectedList_.end());
    describe();
    update();
}

// Selects `rows` for the user, and tells whoever follows the map when that
// changes the selection.
void MapView::changeSelection(std::vector<int> rows) {
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    const QList<int> chosen(rows.begin(), rows.end());
    if (chosen == selectedList_) return;
    setSelectedRows(chosen);
    emit selectionChanged(selectedList_);
}

void MapView::selectInBand(const QRect& band, bool add) {
    std::vector<int> rows;
    if (add) rows.assign(selectedList_.begin(), selectedList_.end());
    const QRectF area(band);
    for (size_t row = 0; row < world_.size(); ++row) {
        const QPointF pixel = pixelOfWorld(world_[row]);
        // Written out: QRectF::contains holds a point without a place (NaN) inside.
        if (pixel.x() >= area.left() && pixel.x() <= area.right() && pixel.y() >= area.top() &&
            pixel.y() <= area.bottom()) {
            rows.push_back(static_cast<int>(row));
        }
    }
    changeSelection(std::move(rows));
}

int MapView::rowAt(QPointF pixel) const {
    int nearest = -1;
    double nearestDistance = kHitRadius * kHitRadius;
    for (size_t row = 0; row < world_.size(); ++row) {
        const QPointF offset = pixelOfWorld(world_[row]) - pixel;
        const double distance = QPointF::dotProduct(offset, offset);
        if (distance <= nearestDistance) {  // a later row is drawn over an earlier one
            nearestDistance = distance;
            nearest = static_cast<int>(row);
        }
    }
    return nearest;
}

QString MapView::toolTipAt(QPointF pixel) const {
    const int row = rowAt(pixel);
    if (row < 0) return {};
    int alsoHere = 0;
    for (const QPointF& place : world_) {
        const QPointF offset = pixelOfWorld(place) - pixel;
        if (QPointF::dotProduct(offset, offset) <= kHitRadius * kHitRadius) ++alsoHere;
    }
    --alsoHere;
    QString name = points_->name(row).trimmed();
    if (name.isEmpty()) name = tr("(no name)");
    if (alsoHere > 0) name += QLatin1Char('\n') + tr("and %1 more here").arg(alsoHere);
    return name;
}

void MapView::describe() {
    const auto count = static_cast<qsizetype>(world_.size());
    QString text = count == 1 ? tr("1 point") : tr("%1 points").arg(count);
    if (!selectedList_.isEmpty()) text += tr(", %1 selected").arg(selectedList_.size());
    text += QStringLiteral(". ");
    if (baseMap_ != nullptr) {
        text += tr("Base map: shorelines.");
    } else if (baseMapLoading_) {
        text += tr("The base map is loading.");
    } else {
        text += tr("No base map: %1.").arg(baseMapProblem_);
    }
    setAccessibleDescription(text);
}

// ---------------------------------------------------------------- the view

QPointF MapView::pixelOfWorld(QPointF world) const {
    return (world - centre_) * worldWidth_ + QPointF(width() / 2.0, height() / 2.0);
}

QPointF MapView::worldAt(QPointF pixel) const {
    return centre_ + (pixel - QPointF(width() / 2.0, height() / 2.0)) / worldWidth_;
}

QRectF MapView::worldInView() const {
    return QRectF(worldAt(QPointF(0, 0)), worldAt(QPointF(width(), height())));
}

QPointF MapView::pixelOf(double latitude, double longitude) const {
    return pixelOfWorld(WorldOfLatLon(latitude, longitude));
}

QPointF MapView::latLonAt(QPointF pixel) const {
    return LatLonOfWorld(worldAt(pixel));
}

void MapView::setView(QPointF centre, double worldWidth) {
    followFit_ = false;
    showView(centre, worldWidth);
}

void MapView::showView(QPointF centre, double worldWidth) {
    if (!std::isfinite(worldWidth) || !std::isfinite(centre.x()) || !std::isfinite(centre.y())) return;
    worldWidth_ = std::clamp(worldWidth, kMinWorldWidth, kMaxWorldWidth);
    // The centre stays on the world, so the map can never be lost off the edge.
    centre_ = QPointF(std::clamp(centre.x(), 0.0, 1.0), std::clamp(centre.y(), 0.0, 1.0));
    update();
}

void MapView::zoomAbout(QPointF pixel, double factor) {
    const QPointF fixed = worldAt(pixel);
    const double width = std::clamp(worldWidth_ * factor, kMinWorldWidth, kMaxWorldWidth);
    setView(fixed - (pixel - QPointF(this->width() / 2.0, height() / 2.0)) / width, width);
}

void MapView::panBy(QPointF pixels) {
    setView(centre_ - pixels / worldWidth_, worldWidth_);
}

void MapView::zoomIn() { zoomAbout(QPointF(width() / 2.0, height() / 2.0), kKeyZoomFactor); }
void MapView::zoomOut() { zoomAbout(QPointF(width() / 2.0, height() / 2.0), 1.0 / kKeyZoomFactor); }

void MapView::fitToPoints() {
    double left = 1, top = 1, right = 0, bottom = 0;
    bool any = false;
    for (const QPointF& place : world_) {
        if (!std::isfinite(place.x())) continue;
        left = std::min(left, place.x());
        right = std::max(right, place.x());
        top = std::min(top, place.y());
        bottom = std::max(bottom, place.y());
        any = true;
    }
    const double roomAcross = std::max(1.0, width() - 2 * kFitMargin);
    const double roomDown = std::max(1.0, height() - 2 * kFitMargin);
    followFit_ = true;
    if (!any) {
        showView(QPointF(0.5, 0.5), std::min(roomAcross, roomDown));
        return;
    }
    double worldWidth = kOnePointWorldWidth;
    if (right > left) worldWidth = roomAcross / (right - left);
    if (bottom > top) worldWidth = std::min(worldWidth, roomDown / (bottom - top));
    showView(QPointF((left + right) / 2, (top + bottom) / 2), worldWidth);
}

// ---------------------------------------------------------------- painting

void MapView::makeDotImages() {
    const auto draw = [this](double radius, const QColor& fill, const QColor& edge) {
        const qreal ratio = devicePixelRatioF();
        const int side = static_cast<int>(std::ceil(2 * radius)) + 2;
        QPixmap pixmap(QSize(side, side) * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(edge, 1.0));
        painter.setBrush(fill);
        painter.drawEllipse(QPointF(side / 2.0, side / 2.0), radius, radius);
        return pixmap;
    };
    dot_ = draw(kDotRadius, kDotFill, kDotEdge);
    selectedDot_ = draw(kSelectedDotRadius, kSelectedFill, kSelectedEdge);
}

void MapView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintBaseMap(painter);
    paintNotice(painter);  // under the dots, which it must never hide
    paintDots(painter);
    if (drag_ == Drag::Band) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1.0, Qt::DashLine));
        QColor inside = palette().color(QPalette::Highlight);
        inside.setAlpha(40);
        painter.setBrush(inside);
        painter.drawRect(QRectF(pressPixel_, lastPixel_).normalized());
    }
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2.0));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
}

// The base map is drawn once into a picture half a view larger on every side
// and then only copied while the view pans within it; a zoom draws it anew.
void MapView::paintBaseMap(QPainter& painter) {
    const QRectF view = worldInView();
    const QRectF world(0, 0, 1, 1);
    if (baseMap_ == nullptr) {
        painter.fillRect(rect(), kOffTheWorld);
        const QRectF onWorld(pixelOfWorld(QPointF(0, 0)), pixelOfWorld(QPointF(1, 1)));
        painter.fillRect(onWorld.intersected(QRectF(rect())), kNoBaseMap);
        return;
    }
    if (baseCacheWorldWidth_ != worldWidth_ || !baseCacheWorld_.contains(view)) {
        const QSizeF room = QSizeF(size()) / worldWidth_;
        baseCacheWorld_ = QRectF(view.topLeft() - QPointF(room.width(), room.height()) / 2, room * 2);
        baseCacheWorldWidth_ = worldWidth_;
        const qreal ratio = devicePixelRatioF();
        baseCache_ = QPixmap(size() * 2 * ratio);
        baseCache_.setDevicePixelRatio(ratio);
        baseCache_.fill(kOffTheWorld);
        QPainter cache(&baseCache_);
        cache.scale(worldWidth_, worldWidth_);
        cache.translate(-baseCacheWorld_.topLeft());
        cache.fillRect(world, kSea);
        baseMap_->paint(cache, baseCacheWorld_, worldWidth_);
    }
    painter.drawPixmap(pixelOfWorld(baseCacheWorld_.topLeft()), baseCache_);
}

void MapView::paintDots(QPainter& painter) {
    const int across = width() / kThinningCell + 1;
    const int down = height() / kThinningCell + 1;
    const double reach = kSelectedDotRadius + 1;
    const QPointF origin = pixelOfWorld(QPointF(0, 0));
    // Draws the dots of `count` rows, the i-th being rowOf(i).
    const auto paintThinned = [&](size_t count, const auto& rowOf, const QPixmap& dot) {
        occupied_.assign(static_cast<size_t>(across) * static_cast<size_t>(down), 0);
        dotPlaces_.clear();
        for (size_t i = 0; i < count; ++i) {
            const QPointF place = world_[static_cast<size_t>(rowOf(i))];
            const double x = place.x() * worldWidth_ + origin.x();
            const double y = place.y() * worldWidth_ + origin.y();
            // The comparisons also pass over points without a place (NaN).
            if (!(x > -reach && x < width() + reach && y > -reach && y < height() + reach)) continue;
            const int column = std::clamp(static_cast<int>(x) / kThinningCell, 0, across - 1);
            const int line = std::clamp(static_cast<int>(y) / kThinningCell, 0, down - 1);
            unsigned char& cell = occupied_[static_cast<size_t>(line) * static_cast<size_t>(across) +
                                            static_cast<size_t>(column)];
            if (cell != 0) continue;
            cell = 1;
            dotPlaces_.emplace_back(x, y);
        }
        const QSizeF half = dot.deviceIndependentSize() / 2;
        for (const QPointF& place : dotPlaces_) {
            painter.drawPixmap(QPoint(qRound(place.x() - half.width()), qRound(place.y() - half.height())), dot);
        }
    };
    paintThinned(world_.size(), [](size_t i) { return i; }, dot_);
    const auto selected = [this](size_t i) { return selectedList_[static_cast<qsizetype>(i)]; };
    paintThinned(static_cast<size_t>(selectedList_.size()), selected, selectedDot_);
}

void MapView::paintNotice(QPainter& painter) {
    if (baseMap_ != nullptr || baseMapLoading_) return;
    const QString text = tr("No base map: %1").arg(baseMapProblem_);
    const QRect box = rect().adjusted(6, 6, -6, -6);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(box, Qt::AlignLeft | Qt::AlignBottom | Qt::TextWordWrap, text);
}

// ---------------------------------------------------------------- input

bool MapView::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QString text = toolTipAt(help->pos());
        if (text.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            // Shown as plain text whatever the name holds.
            const QString shown = QStringLiteral("<p style='white-space:pre'>%1</p>")
                                      .arg(text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>")));
            const int reach = static_cast<int>(kHitRadius);
            QToolTip::showText(help->globalPos(), shown, this,
                               QRect(help->pos() - QPoint(reach, reach), QSize(2 * reach, 2 * reach)));
        }
        return true;
    }
    return QWidget::event(event);
}

void MapView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (followFit_) fitToPoints();
}

void MapView::mousePressEvent(QMouseEvent* event) {
    pressPixel_ = lastPixel_ = event->position();
    pressModifiers_ = event->modifiers();
    if (event->button() == Qt::LeftButton) {
        drag_ = event->modifiers().testFlag(Qt::ShiftModifier) ? Drag::Band : Drag::Pressed;
    } else if (event->button() == Qt::MiddleButton) {
        drag_ = Drag::Panning;
        setCursor(Qt::ClosedHandCursor);
    }
}

void MapView::mouseMoveEvent(QMouseEvent* event) {
    const QPointF pixel = event->position();
    if (drag_ == Drag::Pressed &&
        (pixel - pressPixel_).manhattanLength() >= QApplication::startDragDistance()) {
        drag_ = Drag::Panning;
        setCursor(Qt::ClosedHandCursor);
    }
    if (drag_ == Drag::Panning) panBy(pixel - lastPixel_);
    if (drag_ == Drag::Band) update();
    lastPixel_ = pixel;
}

void MapView::mouseReleaseEvent(QMouseEvent* event) {
    const bool add = pressModifiers_.testFlag(Qt::ControlModifier);
    if (drag_ == Drag::Pressed) {
        const int row = rowAt(event->position());
        std::vector<int> rows;
        if (add) {
            rows.assign(selectedList_.begin(), selectedList_.end());
            if (row >= 0) {
                const auto found = std::find(rows.begin(), rows.end(), row);
                if (found != rows.end()) {
                    rows.erase(found);
                } else {
                    rows.push_back(row);
                }
            }
        } else if (row >= 0) {
            rows.push_back(row);
        }
        changeSelection(std::move(rows));
    } else if (drag_ == Drag::Band) {
        lastPixel_ = event->position();
        selectInBand(QRectF(pressPixel_, lastPixel_).normalized().toRect(), add);
        update();
    }
    drag_ = Drag::None;
    unsetCursor();
}

void MapView::wheelEvent(QWheelEvent* event) {
    const QPoint angle = event->angleDelta();
    const int steps = angle.y() != 0 ? angle.y() : angle.x();
    if (steps == 0) {
        event->ignore();
        return;
    }
    // One notch (120) zooms by the square root of two.
    zoomAbout(event->position(), std::pow(2.0, steps / 240.0));
    event->accept();
}

void MapView::keyPressEvent(QKeyEvent* event) {
    const QPointF across(width() * kKeyPanFraction, 0);
    const QPointF down(0, height() * kKeyPanFraction);
    switch (event->key()) {
        case Qt::Key_Plus:
        case Qt::Key_Equal: zoomIn(); break;
        case Qt::Key_Minus: zoomOut(); break;
        case Qt::Key_Left: panBy(across); break;
        case Qt::Key_Right: panBy(-across); break;
        case Qt::Key_Up: panBy(down); break;
        case Qt::Key_Down: panBy(-down); break;
        case Qt::Key_Home:
        case Qt::Key_F: fitToPoints(); break;
        default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
}

}  // namespace wms
