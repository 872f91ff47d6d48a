#pragma once

#include <QImage>
#include <QLineF>
#include <QPointF>
#include <span>

// One-pixel lines without smoothing, set straight into a 32-bit image: what QPainter draws with
// an aliased cosmetic pen, without the setup it spends on every line, which for the short
// segments of a whole city is nearly all of the cost (some 0.4 µs a line against a few tens of
// nanoseconds here). The map draws its grey lines so when there are too many to smooth.
//
// Coordinates are in the image's logical pixels, multiplied by `ratio` (its device pixel ratio)
// to reach its pixels; a point (x, y) falls in the pixel (floor x, floor y). Lines are clipped
// to the image first, so one that runs far outside costs no more than its visible part. The
// image must be Format_RGB32 or Format_ARGB32(_Premultiplied); other formats are left alone.
void DrawThinLines(QImage& image, std::span<const QLineF> lines, QRgb colour, double ratio = 1);
void DrawThinPoints(QImage& image, std::span<const QPointF> points, QRgb colour, double ratio = 1);
