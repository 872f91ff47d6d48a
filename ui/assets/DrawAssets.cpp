// Draws the program's pictures: bitmap 130 (a city bus in a street, 184x128, 24-bit BMP) and the
// icon of a bus seen from the front (16x16, 32x32, 48x48 PNG). Run by scripts/draw-assets.sh;
// its output is kept in app/res/.

#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cstdio>
#include <string>

namespace {

// A Windows bitmap as the program's resources hold it: 14-byte file header, 40-byte info header,
// 24 bits per pixel, no compression, rows bottom-up, each padded to four bytes, 72 dpi. Qt's BMP
// writer gives exactly these bytes for an image without alpha.
bool WriteBmp24(const QImage& source, const std::string& path) {
    QImage image = source.convertToFormat(QImage::Format_RGB32);
    constexpr int kDotsPerMetre = 2835; // 72 dpi
    image.setDotsPerMeterX(kDotsPerMetre);
    image.setDotsPerMeterY(kDotsPerMetre);
    return image.save(QString::fromStdString(path), "BMP");
}

void DrawWheel(QPainter& p, QPointF centre, qreal r) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x22, 0x22, 0x22));
    p.drawEllipse(centre, r, r);
    p.setBrush(QColor(0x9a, 0x9a, 0x9a));
    p.drawEllipse(centre, r * 0.55, r * 0.55);
    p.setBrush(QColor(0x55, 0x55, 0x55));
    p.drawEllipse(centre, r * 0.2, r * 0.2);
}

QImage DrawStreetBus() {
    QImage image(184, 128, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    // Morning sky and the town behind the street.
    QLinearGradient sky(0, 0, 0, 80);
    sky.setColorAt(0, QColor(0x7d, 0xb8, 0xe8));
    sky.setColorAt(1, QColor(0xd8, 0xec, 0xf8));
    p.fillRect(0, 0, 184, 84, sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xff, 0xf4, 0xc8));
    p.drawEllipse(QPointF(150, 18), 9, 9);
    const struct {
        int x, w, h;
        QColor colour;
    } houses[] = {{0, 26, 46, QColor(0xe8, 0xc8, 0x8c)},   {24, 22, 58, QColor(0xf0, 0xe0, 0xb0)},
                  {44, 30, 40, QColor(0xd9, 0xa0, 0x7a)},  {72, 20, 62, QColor(0xc9, 0xd6, 0xa8)},
                  {90, 28, 48, QColor(0xf2, 0xd0, 0x98)},  {116, 24, 66, QColor(0xe0, 0xb8, 0xb0)},
                  {138, 22, 44, QColor(0xf0, 0xe4, 0xc0)}, {158, 26, 54, QColor(0xd0, 0xc0, 0x90)}};
    for (const auto& house : houses) {
        const int top = 84 - house.h;
        p.setBrush(house.colour);
        p.drawRect(house.x, top, house.w, house.h);
        p.setBrush(house.colour.darker(125));
        p.drawRect(house.x, top, house.w, 3);
        p.setBrush(QColor(0x5a, 0x70, 0x88));
        for (int wy = top + 7; wy < 76; wy += 11) {
            for (int wx = house.x + 4; wx + 5 < house.x + house.w; wx += 9) {
                p.drawRect(wx, wy, 5, 6);
            }
        }
    }
    // Pavement, kerb and road.
    p.fillRect(0, 84, 184, 8, QColor(0xc8, 0xc0, 0xb4));
    p.fillRect(0, 92, 184, 2, QColor(0x90, 0x88, 0x80));
    QLinearGradient road(0, 94, 0, 128);
    road.setColorAt(0, QColor(0x5c, 0x5c, 0x60));
    road.setColorAt(1, QColor(0x3c, 0x3c, 0x40));
    p.fillRect(0, 94, 184, 34, road);
    p.setBrush(QColor(0xf0, 0xf0, 0xe8));
    for (int x = 4; x < 184; x += 28) {
        p.drawRect(x, 119, 14, 2);
    }

    // The bus: a long body in the city colours, a row of windows, a door and two axles.
    const QRectF body(20, 44, 146, 56);
    p.setBrush(QColor(0, 0, 0, 60));
    p.drawRoundedRect(body.translated(3, 5), 8, 8);
    QLinearGradient paint(0, body.top(), 0, body.bottom());
    paint.setColorAt(0, QColor(0xff, 0xd8, 0x3a));
    paint.setColorAt(0.55, QColor(0xf6, 0xb8, 0x1a));
    paint.setColorAt(1, QColor(0xd8, 0x8e, 0x10));
    p.setBrush(paint);
    p.setPen(QPen(QColor(0x8a, 0x56, 0x08), 1));
    p.drawRoundedRect(body, 8, 8);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xc8, 0x20, 0x20));
    p.drawRect(QRectF(body.left() + 1, 82, body.width() - 2, 6));
    QLinearGradient glass(0, 50, 0, 72);
    glass.setColorAt(0, QColor(0x9c, 0xc8, 0xe4));
    glass.setColorAt(1, QColor(0x3c, 0x5c, 0x78));
    p.setBrush(glass);
    for (int i = 0; i < 6; ++i) {
        p.drawRoundedRect(QRectF(28 + i * 19.5, 50, 16, 22), 2, 2);
    }
    p.drawRoundedRect(QRectF(148, 50, 15, 30), 3, 3); // windscreen
    p.setBrush(QColor(0x30, 0x48, 0x60));
    p.drawRect(QRectF(131, 52, 12, 42)); // door
    p.setBrush(glass);
    p.drawRect(QRectF(132, 54, 4.5, 38));
    p.drawRect(QRectF(137.5, 54, 4.5, 38));
    // Route sign above the windscreen and the lamps.
    p.setBrush(QColor(0x20, 0x20, 0x20));
    p.drawRoundedRect(QRectF(138, 45, 24, 4), 1, 1);
    p.setBrush(QColor(0xff, 0x9c, 0x20));
    p.drawRect(QRectF(141, 46, 2, 2));
    p.drawRect(QRectF(145, 46, 2, 2));
    p.drawRect(QRectF(149, 46, 6, 2));
    p.setBrush(QColor(0xff, 0xfa, 0xd0));
    p.drawEllipse(QPointF(162, 91), 2.5, 2.5);
    p.setBrush(QColor(0xe0, 0x30, 0x20));
    p.drawRect(QRectF(20.5, 86, 2, 6));
    DrawWheel(p, QPointF(48, 100), 10);
    DrawWheel(p, QPointF(140, 100), 10);
    p.end();
    return image;
}

QImage DrawIcon(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 32.0, size / 32.0);
    // A bus seen from the front: yellow body, dark windscreen, lamps and wheels.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x22, 0x22, 0x22));
    p.drawRoundedRect(QRectF(6, 25, 5, 6), 1.5, 1.5);
    p.drawRoundedRect(QRectF(21, 25, 5, 6), 1.5, 1.5);
    QLinearGradient paint(0, 2, 0, 28);
    paint.setColorAt(0, QColor(0xff, 0xd8, 0x3a));
    paint.setColorAt(1, QColor(0xe0, 0x96, 0x10));
    p.setBrush(paint);
    p.setPen(QPen(QColor(0x7a, 0x4a, 0x06), 1.2));
    p.drawRoundedRect(QRectF(3.5, 2.5, 25, 25), 4.5, 4.5);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x22, 0x22, 0x22));
    p.drawRoundedRect(QRectF(8, 4.5, 16, 3.5), 1, 1);
    QLinearGradient glass(0, 9, 0, 18);
    glass.setColorAt(0, QColor(0xa8, 0xd4, 0xf0));
    glass.setColorAt(1, QColor(0x2c, 0x4c, 0x6c));
    p.setBrush(glass);
    p.drawRoundedRect(QRectF(6, 9.5, 20, 9.5), 1.5, 1.5);
    p.setBrush(QColor(0xc8, 0x20, 0x20));
    p.drawRect(QRectF(4.2, 20.5, 23.6, 2.2));
    p.setBrush(QColor(0xff, 0xfa, 0xd0));
    p.drawEllipse(QPointF(8.5, 24.5), 1.8, 1.8);
    p.drawEllipse(QPointF(23.5, 24.5), 1.8, 1.8);
    p.end();
    return image;
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    bool ok = WriteBmp24(DrawStreetBus(), folder + "/bus130.bmp");
    for (int size : {16, 32, 48}) {
        ok = DrawIcon(size).save(
                 QString::fromStdString(folder + "/nalvo-" + std::to_string(size) + ".png")) &&
             ok;
    }
    if (!ok) {
        std::fprintf(stderr, "cannot write the pictures to %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
