#pragma once
// The map's base map: the land, lakes and islands of the whole world, read from
// the shorelines that Debian's gmt-gshhg-low package installs (binned netCDF
// files at a crude, a low and an intermediate resolution). Shores are kept as
// filled shapes in world coordinates (map_projection.hpp), cut into the
// files' bins, so that a paint visits only the bins in view and picks the
// resolution that suits the scale.

#include <QPainterPath>
#include <QRectF>
#include <QString>
#include <memory>
#include <vector>

class QPainter;

namespace wms {

// Where the coastline package installs its files.
inline constexpr char kInstalledBaseMapFolder[] = "/usr/share/gmt-gshhg";

class BaseMap {
public:
    // Reads the shorelines of `folder`. Gives nullptr, and the reason in
    // `problem`, when no resolution could be read; a file that is missing or
    // malformed is skipped when another resolution can be read.
    static std::shared_ptr<const BaseMap> load(const QString& folder, QString* problem = nullptr);

    // Paints sea, land and lakes over `world` (a rectangle in world
    // coordinates) through the painter's transform, which maps world
    // coordinates to the device; `worldWidthPixels` is the width of the whole
    // world on the device and chooses the resolution.
    void paint(QPainter& painter, const QRectF& world, double worldWidthPixels) const;

    // How many resolutions were read (1 to 3).
    int resolutionCount() const { return static_cast<int>(resolutions_.size()); }

    // The shore levels: 1 land, 2 lake, 3 island in a lake, 4 pond on such an island.
    static constexpr int kLevels = 4;

private:
    struct Bin {
        QRectF world;                  // the bin's square in world coordinates
        QPainterPath fill[kLevels];    // the area of each level and those inside it
    };
    struct Resolution {
        double binDegrees = 0;
        int binsAcross = 0;
        int binsDown = 0;
        std::vector<Bin> bins;         // row by row from the north, columns eastward from 0 E
    };

    static bool readResolution(const QString& file, Resolution& resolution, QString& problem);
    const Resolution& resolutionFor(double worldWidthPixels) const;

    std::vector<Resolution> resolutions_;  // the coarsest first
    std::vector<double> fromWorldWidth_;   // the world's width in pixels from which each is drawn
};

}  // namespace wms
