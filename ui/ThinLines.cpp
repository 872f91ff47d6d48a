/*
 * Scales each shape to device pixels, drops what falls outside the image and writes the colour
 * straight into the pixel rows. Lines go through Clip and then an integer walk from end pixel to
 * end pixel; points need only a range test. Nothing is blended, so a later shape overwrites an
 * earlier one.
 */
#include "ui/ThinLines.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

bool Writable(const QImage& image) {
    const QImage::Format format = image.format();
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
           format == QImage::Format_ARGB32_Premultiplied;
}

// Liang-Barsky: cuts the segment to [0, w) x [0, h); false when nothing of it is inside.
bool Clip(double& x0, double& y0, double& x1, double& y1, double w, double h) {
    // The part kept runs from t0 to t1, as fractions of the segment. An edge with negative p is
    // being entered and raises t0; one with positive p is being left and lowers t1. From (-10, 5)
    // to (10, 5) the left edge gives -10 / -20 = 0.5, so the line starts at x = 0. With p zero the
    // segment runs parallel to the edge, and q alone decides.
    double t0 = 0;
    double t1 = 1;
    const double dx = x1 - x0;
    const double dy = y1 - y0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0, w - x0, y0, h - y0};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0) {
                return false;
            }
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0) {
            t0 = std::max(t0, t);
        } else {
            t1 = std::min(t1, t);
        }
        if (t0 > t1) {
            return false;
        }
    }
    // The old start is saved because both new ends are reckoned from it.
    const double ox = x0;
    const double oy = y0;
    x0 = ox + t0 * dx;
    y0 = oy + t0 * dy;
    x1 = ox + t1 * dx;
    y1 = oy + t1 * dy;
    return true;
}

} // namespace

void DrawThinLines(QImage& image, std::span<const QLineF> lines, QRgb colour, double ratio) {
    if (!Writable(image) || image.isNull()) {
        return;
    }
    // Both sizes are at least 1 from here on, as the clamps below require.
    const int w = image.width();
    const int h = image.height();
    // Just inside the far edges, so that a clipped end still floors into the image.
    const double limitW = w - 1e-6;
    const double limitH = h - 1e-6;
    uchar* bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    // Alpha is forced to opaque, which also makes the value valid as a premultiplied pixel.
    const std::uint32_t value = colour | 0xFF000000u;
    for (const QLineF& line : lines) {
        double x0 = line.x1() * ratio;
        double y0 = line.y1() * ratio;
        double x1 = line.x2() * ratio;
        double y1 = line.y2() * ratio;
        if (!Clip(x0, y0, x1, y1, limitW, limitH)) {
            continue;
        }
        // Bresenham between the pixels of the two ends.
        // Rounding in the clip may leave an end a hair outside: it is held to the edge pixel.
        const auto column = [w](double x) {
            return std::clamp(static_cast<int>(std::floor(x)), 0, w - 1);
        };
        const auto row = [h](double y) {
            return std::clamp(static_cast<int>(std::floor(y)), 0, h - 1);
        };
        int px = column(x0);
        int py = row(y0);
        const int ex = column(x1);
        const int ey = row(y1);
        const int dx = std::abs(ex - px);
        const int dy = -std::abs(ey - py);
        const int sx = px < ex ? 1 : -1;
        const int sy = py < ey ? 1 : -1;
        // From (0, 0) to (3, 1) error starts at 3 - 1 = 2, and the pixels set are (0, 0), (1, 0),
        // (2, 1) and (3, 1).
        int error = dx + dy;
        for (;;) {
            reinterpret_cast<std::uint32_t*>(bits + py * stride)[px] = value;
            if (px == ex && py == ey) {
                break;
            }
            // Both tests use the error from before either step, so one pass can move diagonally.
            const int twice = 2 * error;
            if (twice >= dy) {
                error += dy;
                px += sx;
            }
            if (twice <= dx) {
                error += dx;
                py += sy;
            }
        }
    }
}

void DrawThinPoints(QImage& image, std::span<const QPointF> points, QRgb colour, double ratio) {
    if (!Writable(image) || image.isNull()) {
        return;
    }
    const int w = image.width();
    const int h = image.height();
    uchar* bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    const std::uint32_t value = colour | 0xFF000000u;
    for (const QPointF& point : points) {
        const double x = point.x() * ratio;
        const double y = point.y() * ratio;
        // Tested before the casts, which would turn -0.5 into column 0; for what remains,
        // truncating equals floor.
        if (x < 0 || y < 0 || x >= w || y >= h) {
            continue;
        }
        reinterpret_cast<std::uint32_t*>(bits + static_cast<int>(y) * stride)[static_cast<int>(x)] =
            value;
    }
}
