// One-pixel lines set straight into an image: the pixels of a line, clipping, the image left
// alone outside it.
#include "ui/ThinLines.h"

#include <QImage>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

constexpr QRgb kInk = 0xFF102030;

QImage Blank(int w, int h, QImage::Format format = QImage::Format_RGB32) {
    QImage image(w, h, format);
    image.fill(Qt::white);
    return image;
}

std::vector<QPoint> Inked(const QImage& image) {
    std::vector<QPoint> set;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) == kInk) {
                set.emplace_back(x, y);
            }
        }
    }
    return set;
}

// How far the middle of pixel `p` lies from the segment a-b.
double Distance(QPoint p, QPointF a, QPointF b) {
    const QPointF c(p.x() + 0.5, p.y() + 0.5);
    const QPointF d = b - a;
    const double length2 = QPointF::dotProduct(d, d);
    double t = length2 == 0 ? 0 : QPointF::dotProduct(c - a, d) / length2;
    t = std::clamp(t, 0.0, 1.0);
    const QPointF nearest = a + t * d;
    return std::hypot(c.x() - nearest.x(), c.y() - nearest.y());
}

TEST(ThinLines, StraightLinesSetEveryPixelFromEndToEnd) {
    QImage image = Blank(20, 20);
    const std::vector<QLineF> lines = {QLineF(2.5, 3.5, 9.5, 3.5), QLineF(15.2, 2.1, 15.7, 12.9),
                                       QLineF(1.5, 10.5, 6.5, 15.5)};
    DrawThinLines(image, lines, kInk);
    const std::vector<QPoint> set = Inked(image);
    // 8 across, 11 down, 6 along the diagonal.
    EXPECT_EQ(set.size(), 8u + 11u + 6u);
    for (int x = 2; x <= 9; ++x) {
        EXPECT_EQ(image.pixel(x, 3), kInk) << x;
    }
    for (int y = 2; y <= 12; ++y) {
        EXPECT_EQ(image.pixel(15, y), kInk) << y;
    }
    for (int k = 0; k <= 5; ++k) {
        EXPECT_EQ(image.pixel(1 + k, 10 + k), kInk) << k;
    }
    EXPECT_EQ(image.pixel(0, 0), QColor(Qt::white).rgb());
}

TEST(ThinLines, SlantedLinesStayOnTheLineAndLeaveNoGap) {
    QImage image = Blank(64, 48);
    const QPointF a(3.2, 40.7);
    const QPointF b(57.9, 5.3);
    DrawThinLines(image, std::vector<QLineF>{QLineF(a, b)}, kInk);
    const std::vector<QPoint> set = Inked(image);
    // One pixel per column over the longer extent (x), each within a pixel of the line.
    EXPECT_EQ(set.size(), 57u - 3u + 1u);
    for (const QPoint p : set) {
        EXPECT_LT(Distance(p, a, b), 1.0) << p.x() << "," << p.y();
    }
    EXPECT_EQ(image.pixel(3, 40), kInk);
    EXPECT_EQ(image.pixel(57, 5), kInk);
}

TEST(ThinLines, LinesAreClippedToTheImage) {
    QImage image = Blank(32, 24);
    const std::vector<QLineF> lines = {
        QLineF(-1e7, 12.5, 1e7, 12.5), // across, from far away on both sides
        QLineF(-50, -50, -10, -5),     // wholly outside
        QLineF(40, 3, 40, 20),         // beside it
        QLineF(-8.5, -8.5, 8.5, 8.5),  // into the corner
        QLineF(31.9, 0, 31.9, 23.9),   // along the last column
    };
    DrawThinLines(image, lines, kInk);
    const std::vector<QPoint> set = Inked(image);
    for (const QPoint p : set) {
        EXPECT_TRUE(image.rect().contains(p));
    }
    for (int x = 0; x < 32; ++x) {
        EXPECT_EQ(image.pixel(x, 12), kInk) << x;
    }
    for (int k = 0; k <= 8; ++k) {
        EXPECT_EQ(image.pixel(k, k), kInk) << k;
    }
    EXPECT_EQ(image.pixel(31, 0), kInk);
    EXPECT_EQ(image.pixel(31, 23), kInk);
}

TEST(ThinLines, HighDensityImagesAndPoints) {
    // A picture of device pixel ratio 2: logical (3, 4) is pixel (6, 8).
    QImage image = Blank(20, 20, QImage::Format_ARGB32_Premultiplied);
    DrawThinLines(image, std::vector<QLineF>{QLineF(3, 4, 3, 6)}, kInk, 2);
    EXPECT_EQ(Inked(image).size(), 5u);
    EXPECT_EQ(image.pixel(6, 8), kInk);
    EXPECT_EQ(image.pixel(6, 12), kInk);
    DrawThinPoints(image, std::vector<QPointF>{QPointF(9.7, 0.2), QPointF(-1, 3), QPointF(10, 3)},
                   kInk, 2);
    EXPECT_EQ(image.pixel(19, 0), kInk);
    EXPECT_EQ(Inked(image).size(), 6u);
    // A format it does not write: left as it was.
    QImage grey(10, 10, QImage::Format_Grayscale8);
    grey.fill(0);
    DrawThinLines(grey, std::vector<QLineF>{QLineF(0, 0, 9, 9)}, kInk);
    EXPECT_EQ(grey.pixelColor(5, 5), QColor(0, 0, 0));
}

} // namespace
