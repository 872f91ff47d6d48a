/*
 * Draws a bus network as a map that can be moved and zoomed, with a highlighted trip on top.
 * Mouse, wheel, key, touch and button handlers change m_view and call Changed, which asks for a
 * repaint. paintEvent puts down a kept picture of the grey network, larger than the widget, and
 * paints stops, trip, labels and scale bar afresh over it. The kept picture is drawn again when
 * the view leaves it, when the widget is resized, or when a zoom has settled. RenderFull paints
 * the same layers into an image without using the kept picture.
 */
#include "ui/MapWidget.h"

#include "platform/Text.h"
#include "ui/StripPainter.h"
#include "ui/ThinLines.h"

#include <QElapsedTimer>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QTouchEvent>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <unordered_set>

using picture::MapView;
using picture::WorldBox;
using picture::WorldPoint;

namespace {

// Below these many segments in view the grey lines are drawn smooth; above, a smooth line per
// segment costs more than a frame allows, and at that zoom they are a pixel wide anyway.
constexpr std::size_t kSmoothLines = 20000;
// How far one zooms per notch of the wheel (120 units) and per press of a button.
constexpr double kWheelNotch = 1.4142135623730951;
// Two wheel notches, each the square root of 2, make one press of a button.
constexpr double kButtonStep = 2.0;
// The closest zoom: this many metres a pixel.
constexpr double kClosestMetresPerPixel = 0.3;
// Stops are drawn as dots from this zoom in; the chosen trip's stops from the second.
constexpr double kStopDotsMetresPerPixel = 6;
// Larger than the limit above, so a trip's own stops show while the others are still hidden: at 10
// metres a pixel the trip has its dots and the rest of the network has none.
constexpr double kTripDotsMetresPerPixel = 25;

QPointF ToScreen(const MapView& view, WorldPoint p) {
    return {view.ScreenX(p.x), view.ScreenY(p.y)};
}

// A length for the scale bar: 1, 2 or 5 times a power of ten metres, at most `most` metres.
double NiceLength(double most) {
    // For 730 metres log10 gives 2.86, so the power is 100 and 5 times 100 fits: the bar gets 500.
    // For 180 both 500 and 200 are too long, and 100 is taken.
    const double power = std::pow(10.0, std::floor(std::log10(most)));
    for (const double step : {5.0, 2.0, 1.0}) {
        if (step * power <= most) {
            return step * power;
        }
    }
    // In exact arithmetic 1 times the power fits, so this line catches rounding in log10 and pow.
    return power;
}

} // namespace

MapWidget::MapWidget(const picture::MapNetwork& network, const BUS::BusGraph& graph,
                     QWidget* parent)
    : QWidget(parent), m_network(network), m_graph(graph) {
    setObjectName(QStringLiteral("map"));
    // Qt no longer clears the background before a paint, so paintEvent has to cover the whole
    // widget itself; that is why it fills with white before drawing a scaled picture.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without this Qt turns touches into mouse events, and the touch cases in event() would not be
    // reached.
    setAttribute(Qt::WA_AcceptTouchEvents);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(80, 80);
    // Changed restarts the timer at each zoom step, so it runs out 150 ms after the last step, not
    // the first. The picture is then drawn sharp at the final scale.
    m_settle.setSingleShot(true);
    m_settle.setInterval(150);
    connect(&m_settle, &QTimer::timeout, this, [this] {
        m_cacheValid = false;
        update();
    });

    const auto button = [this](const QString& text, const QString& name, const QString& tip) {
        auto* b = new QToolButton(this);
        b->setText(text);
        b->setObjectName(name);
        b->setToolTip(tip);
        b->setAccessibleName(tip);
        // A click on a button leaves the focus where it was, so the arrow and zoom keys go on
        // reaching the map.
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoRaise(false);
        return b;
    };
    m_zoomIn = button(QStringLiteral("+"), QStringLiteral("zoomIn"), QStringLiteral("Phóng to"));
    m_zoomOut = button(QStringLiteral("−"), QStringLiteral("zoomOut"), QStringLiteral("Thu nhỏ"));
    m_fit = button(QStringLiteral("⤢"), QStringLiteral("fit"), QStringLiteral("Xem cả lộ trình"));
    connect(m_zoomIn, &QToolButton::clicked, this, [this] { ZoomBy(kButtonStep); });
    connect(m_zoomOut, &QToolButton::clicked, this, [this] { ZoomBy(1 / kButtonStep); });
    connect(m_fit, &QToolButton::clicked, this, [this] { FitToHighlight(); });
    // The limits are worked out from the view's size, so the size goes in first.
    m_view.SetSize(width(), height());
    UpdateScaleLimits();
}

// Stop numbers start at 1 and the name table at 0: stop 5 reads entry 4. A number outside the
// table, 0 included, gives an empty name.
QString MapWidget::StopName(int stop) const {
    if (stop < 1 || static_cast<std::size_t>(stop) > m_graph.m_stopNames.size()) {
        return {};
    }
    return platform::ToQString(m_graph.m_stopNames[static_cast<std::size_t>(stop) - 1]);
}

// Leaves the view where it is; a caller that wants the trip in sight also calls FitToHighlight.
// The kept picture stays valid, since it holds the grey network alone.
void MapWidget::SetHighlight(picture::MapHighlight highlight) {
    m_highlight = std::move(highlight);
    m_fit->setToolTip(m_highlight.paths.empty() ? QStringLiteral("Xem cả mạng lưới")
                                                : QStringLiteral("Xem cả lộ trình"));
    m_fit->setAccessibleName(m_fit->toolTip());
    update();
}

void MapWidget::UpdateScaleLimits() {
    const WorldBox& bounds = m_network.Bounds();
    const WorldPoint centre = bounds.Empty() ? WorldPoint{0.5, 0.5} : bounds.Centre();
    const double metres = picture::MetresPerWorldUnit(picture::Unproject(centre).lat);
    // From the whole network four times over to a third of a metre a pixel.
    const double extent = std::max({bounds.Width(), bounds.Height(), 1e-7});
    // The floor of 1e-7 on the extent keeps a network of a single point from dividing by zero.
    // With a shorter side of 240 pixels and an extent of 0.001 the whole network fits at scale
    // 240,000, and the lower limit is 60,000.
    const double whole = std::min(m_view.Width(), m_view.Height()) / extent;
    // For a very small network a quarter of the fitting scale can exceed the closest zoom; the min
    // keeps the lower limit from passing the upper.
    m_view.SetScaleLimits(std::min(whole / 4, metres / kClosestMetresPerPixel),
                          metres / kClosestMetresPerPixel);
}

// Shows the trip, or the whole network when there is no trip. With neither it returns before
// m_fitted is set, so the next show or resize tries again.
void MapWidget::FitToHighlight() {
    WorldBox box = m_highlight.Bounds();
    if (box.Empty()) {
        box = m_network.Bounds();
    }
    if (box.Empty()) {
        return;
    }
    const double metres = picture::MetresPerWorldUnit(picture::Unproject(box.Centre()).lat);
    // A trip of one stop is shown some 300 m across.
    const int padding = std::max(12, std::min(m_view.Width(), m_view.Height()) / 12);
    // The padding is a twelfth of the shorter side but at least 12 pixels: 240 gives 20, 120 gives
    // 12. Dividing 300 by the metres per world unit turns the 300 m into world units.
    m_view.Fit(box, padding, 300 / metres);
    m_fitted = true;
    Changed(true);
}

void MapWidget::ZoomBy(double factor) {
    m_view.ZoomAt(factor, m_view.Width() / 2.0, m_view.Height() / 2.0);
    Changed(true);
}

void MapWidget::Changed(bool zooming) {
    // A pan moves the kept picture without blurring it, so a zoom alone needs the timer that
    // redraws it.
    if (zooming) {
        m_settle.start();
    }
    update();
}

// Metres per world unit change with the latitude, so the figure holds for the middle of the view
// and shifts a little as the map is panned north or south.
double MapWidget::MetresPerPixel() const {
    return picture::MetresPerWorldUnit(picture::Unproject(m_view.Centre()).lat) / m_view.Scale();
}

void MapWidget::PlaceButtons() {
    const int side = std::max(28, fontMetrics().height() + 12);
    const int gap = 6;
    // The buttons stack upwards from the bottom right corner. In a widget 320 high with a side of
    // 28 their tops are at 286 for fit, 252 for zoom out and 218 for zoom in.
    int y = height() - gap - side;
    for (QToolButton* b : {m_fit, m_zoomOut, m_zoomIn}) {
        b->setGeometry(width() - gap - side, y, side, side);
        y -= side + gap;
    }
}

void MapWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The new size comes before the limits and the fit, which both read it from the view.
    m_view.SetSize(width(), height());
    UpdateScaleLimits();
    PlaceButtons();
    m_cacheValid = false;
    // While the widget is hidden the fit is left to showEvent, which comes when there is a size to
    // be seen. Once fitted, a resize keeps the place the user moved to.
    if (!m_fitted && isVisible()) {
        FitToHighlight();
    }
}

void MapWidget::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!m_fitted) {
        FitToHighlight();
    }
}

// ---- Drawing ----

std::size_t MapWidget::PaintNetwork(QImage& image, const MapView& view) {
    m_lines.clear();
    const double scale = view.Scale();
    // The offsets take the centre and half the size out of the loop, leaving one multiplication
    // and one addition per coordinate. With width 400, centre 0.5 and scale 1000, ox is -300, and
    // world x 0.6 lands at 600 - 300 = 300.
    const double ox = view.Width() / 2.0 - view.Centre().x * scale;
    const double oy = view.Height() / 2.0 - view.Centre().y * scale;
    // Segments shorter than a pixel are drawn as one point a pixel: at the whole-network zoom a
    // city's many short segments would otherwise each cost a line for no visible difference.
    const int w = view.Width();
    const int h = view.Height();
    std::vector<std::uint8_t> taken;
    std::vector<QPointF> points;
    m_network.VisitSegments(view.Visible(), [&](const picture::MapNetwork::Segment& s) {
        const double x1 = s.x1 * scale + ox;
        const double y1 = s.y1 * scale + oy;
        const double x2 = s.x2 * scale + ox;
        const double y2 = s.y2 * scale + oy;
        if (std::abs(x2 - x1) < 1 && std::abs(y2 - y1) < 1) {
            const int px = static_cast<int>(std::floor(x1));
            const int py = static_cast<int>(std::floor(y1));
            // A segment in view may still begin outside the picture; such a point is dropped, as
            // its index would fall outside `taken` or in another row.
            if (px < 0 || py < 0 || px >= w || py >= h) {
                return;
            }
            // One byte per pixel, made at the first short segment, so a close zoom without any
            // does not pay for it.
            if (taken.empty()) {
                taken.assign(static_cast<std::size_t>(w) * h, 0);
            }
            // Cells lie row by row: at width 400, pixel 3 of row 2 is cell 803. The cast comes
            // before the product so that it is computed as size_t.
            std::uint8_t& cell = taken[static_cast<std::size_t>(py) * w + px];
            if (cell == 0) {
                cell = 1;
                points.emplace_back(px + 0.5, py + 0.5);
            }
            return;
        }
        m_lines.emplace_back(x1, y1, x2, y2);
    });
    const QColor grey = ToQColor(picture::kNetworkGrey);
    const double ratio = image.devicePixelRatio();
    // Short segments have already gone into `points` and do not count towards this limit.
    if (m_lines.size() >= kSmoothLines) {
        // Too many to smooth in a frame, and a pixel wide at this zoom anyway.
        DrawThinLines(image, m_lines, grey.rgb(), ratio);
        DrawThinPoints(image, points, grey.rgb(), ratio);
        return m_lines.size() + points.size();
    }
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const double metres =
        picture::MetresPerWorldUnit(picture::Unproject(view.Centre()).lat) / scale;
    QPen pen(grey, metres < 20 ? 2.0 : 1.2);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    if (!m_lines.empty()) {
        painter.drawLines(m_lines.data(), static_cast<int>(m_lines.size()));
    }
    if (!points.empty()) {
        painter.setPen(QPen(grey, 1.0));
        painter.drawPoints(points.data(), static_cast<int>(points.size()));
    }
    // Counts what was drawn: short segments that share a pixel count once.
    return m_lines.size() + points.size();
}

void MapWidget::PaintStops(QPainter& painter) {
    // More metres a pixel means further out, so the dots disappear above the limit. Below it the
    // query is confined to the visible box.
    if (MetresPerPixel() > kStopDotsMetresPerPixel) {
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(ToQColor(picture::kNetworkGrey), 1.5));
    painter.setBrush(ToQColor(picture::kWhite));
    for (const picture::MapNetwork::StopPoint& stop : m_network.StopsIn(m_view.Visible())) {
        painter.drawEllipse(ToScreen(m_view, stop.at), 2.5, 2.5);
    }
}

// Later steps cover earlier ones: the paths come first, then the small stop dots on them, then the
// marks, which are drawn at any zoom.
void MapWidget::PaintHighlight(QPainter& painter) {
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setBrush(Qt::NoBrush);
    for (const picture::MapHighlight::Path& path : m_highlight.paths) {
        QPolygonF line;
        line.reserve(static_cast<qsizetype>(path.points.size()));
        for (const WorldPoint p : path.points) {
            line.append(ToScreen(m_view, p));
        }
        if (path.dotted) {
            QPen pen(ToQColor(path.colour), 3.5, Qt::CustomDashLine, Qt::RoundCap);
            // Dash lengths are in pen widths. A dash of 0.01 is almost nothing, but its round caps
            // make it a dot 3.5 pixels wide; the gap of 2 sets the dots about 7 pixels apart.
            pen.setDashPattern({0.01, 2.0});
            painter.setPen(pen);
            painter.drawPolyline(line);
            continue;
        }
        // A white casing sets the line off from the grey ones it runs over.
        painter.setPen(
            QPen(ToQColor(picture::kWhite), 8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPolyline(line);
        // Five pixels of colour over eight of white leave a rim of 1.5 on either side.
        painter.setPen(QPen(ToQColor(path.colour), 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPolyline(line);
    }
    if (MetresPerPixel() <= kTripDotsMetresPerPixel) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(ToQColor(picture::kWhite));
        for (const picture::MapHighlight::Named& stop : m_highlight.named) {
            painter.drawEllipse(ToScreen(m_view, stop.at), 1.6, 1.6);
        }
    }
    for (const picture::MapHighlight::Mark& mark : m_highlight.marks) {
        const double radius = mark.change ? 7 : 5;
        painter.setPen(QPen(ToQColor(mark.colour), mark.change ? 3 : 2.5));
        painter.setBrush(ToQColor(picture::kWhite));
        painter.drawEllipse(ToScreen(m_view, mark.at), radius, radius);
    }
}

void MapWidget::PaintLabels(QPainter& painter) {
    QFont plain = font();
    QFont bold = font();
    bold.setBold(true);
    const QFontMetrics plainMetrics(plain);
    const QFontMetrics boldMetrics(bold);
    std::unordered_set<int> chosen;
    for (const picture::MapHighlight::Named& stop : m_highlight.named) {
        chosen.insert(stop.stop);
    }
    // Measures a name in the font it will be drawn in, bold for the trip's stops, plus 4 pixels of
    // room. Measuring and drawing have to agree on the font, or a bold name would outgrow its box.
    const auto width = [&](int stop) {
        const QString name = StopName(stop);
        return (chosen.contains(stop) ? boldMetrics : plainMetrics).horizontalAdvance(name) + 4;
    };
    // The bold height serves for both fonts, so all boxes are of one height. The result stays in
    // m_labels, where PaintOver counts it.
    m_labels =
        picture::PlaceLabels(m_network, m_view, m_highlight.named, width, boldMetrics.height() + 2);
    painter.setRenderHint(QPainter::Antialiasing, true);
    for (const picture::MapLabel& label : m_labels) {
        const QRectF box(label.x, label.y, label.width, label.height);
        const bool isChosen = chosen.contains(label.stop);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 255, 215));
        painter.drawRoundedRect(box, 3, 3);
        painter.setFont(isChosen ? bold : plain);
        painter.setPen(ToQColor(isChosen ? picture::kInk : picture::kMutedInk));
        painter.drawText(box, Qt::AlignCenter, StopName(label.stop));
    }
}

void MapWidget::PaintScaleBar(QPainter& painter) {
    const double metresPerPixel = MetresPerPixel();
    // The bar takes at most 30 percent of the width. At 400 pixels and 2 metres a pixel that is
    // 240 metres, rounded down to 200, so the bar is 100 pixels long.
    const double metres = NiceLength(metresPerPixel * width() * 0.3);
    const double pixels = metres / metresPerPixel;
    const QString text = metres >= 1000 ? QStringLiteral("%1 km").arg(metres / 1000)
                                        : QStringLiteral("%1 m").arg(metres);
    const QFontMetrics metrics(font());
    const double x = 8;
    const double y = height() - 8;
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 200));
    // The backing follows the longer of bar and text, as a short bar can be narrower than its
    // label.
    painter.drawRect(QRectF(x - 3, y - metrics.height() - 6,
                            std::max<double>(pixels, metrics.horizontalAdvance(text)) + 6,
                            metrics.height() + 9));
    painter.setPen(QPen(ToQColor(picture::kInk), 2));
    painter.drawLine(QPointF(x, y), QPointF(x + pixels, y));
    painter.drawLine(QPointF(x, y), QPointF(x, y - 5));
    painter.drawLine(QPointF(x + pixels, y), QPointF(x + pixels, y - 5));
    painter.setFont(font());
    painter.drawText(QPointF(x, y - 5), text);
}

void MapWidget::RefreshCache() {
    const qreal ratio = devicePixelRatioF();
    // The margin is how far a pan can go before a redraw. A widget of 400 by 300 gets 200 on each
    // side, a picture of 800 by 700.
    m_margin = std::max(width(), height()) / 2;
    const QSize size(width() + 2 * m_margin, height() + 2 * m_margin);
    // The image is counted in device pixels, `size` in logical ones. It is allocated anew when
    // that product changes and otherwise reused.
    if (m_cache.size() != size * ratio) {
        m_cache = QImage(size * ratio, QImage::Format_RGB32);
    }
    m_cache.setDevicePixelRatio(ratio);
    m_cache.fill(ToQColor(picture::kWhite));
    // Same centre and scale as the widget's view but the picture's size, so that the visible box
    // takes in the margins.
    m_cacheView = m_view;
    m_cacheView.SetSize(size.width(), size.height());
    QElapsedTimer clock;
    clock.start();
    m_stats.segments = PaintNetwork(m_cache, m_cacheView);
    // Times the network drawing alone; paintEvent uses it to decide whether a zoom may show the
    // old picture scaled.
    m_cacheCost = clock.nsecsElapsed();
    m_cacheValid = true;
}

void MapWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    m_stats.fromCache = m_cacheValid;
    if (!m_cacheValid) {
        RefreshCache();
    }
    const double scale = m_view.Scale();
    const double cacheScale = m_cacheView.Scale();
    // How far the kept picture's centre lies from the view's, in pixels at the present scale. With
    // the view moved from 0.50 to 0.51 at scale 1000, dx is -10 and the picture slides left.
    double dx = (m_cacheView.Centre().x - m_view.Centre().x) * scale;
    double dy = (m_cacheView.Centre().y - m_view.Centre().y) * scale;
    const double ratio = scale / cacheScale;
    // A picture that draws within a few milliseconds is drawn anew at every zoom step; a costly
    // one is scaled while the zoom goes on, as long as it stays sharp enough.
    constexpr qint64 kCheapNanoseconds = 8'000'000;
    const bool preview = ratio >= 0.5 && ratio <= 2 && m_cacheCost > kCheapNanoseconds;
    if ((scale == cacheScale && (std::abs(dx) > m_margin || std::abs(dy) > m_margin)) ||
        (scale != cacheScale && !preview)) {
        // Panned past the kept picture's edge, or zoomed past what it can stand for.
        RefreshCache();
        m_stats.fromCache = false;
        // The new picture is centred on the view, so the offsets worked out for the old one no
        // longer apply.
        dx = dy = 0;
    }
    // Asks m_cacheView again, because cacheScale is out of date once RefreshCache has run. At
    // equal scale the picture starts one margin left of and above the widget.
    if (m_cacheView.Scale() == scale) {
        painter.drawImage(QPointF(dx - m_margin, dy - m_margin), m_cache);
    } else {
        // A zoom in progress: the kept picture scaled, until the zoom settles.
        painter.fillRect(rect(), ToQColor(picture::kWhite));
        painter.save();
        // The steps apply to the picture from the last to the first: its middle is moved to the
        // origin, scaled there, then put where that centre lies on the screen. At ratio 2 a point
        // 10 pixels right of the middle ends up 20 to the right.
        painter.translate(width() / 2.0 + dx, height() / 2.0 + dy);
        painter.scale(ratio, ratio);
        painter.translate(-m_cacheView.Width() / 2.0, -m_cacheView.Height() / 2.0);
        painter.drawImage(QPointF(0, 0), m_cache);
        painter.restore();
        // Started if idle, never restarted here: a restart at each repaint would keep putting off
        // the sharp picture.
        if (!m_settle.isActive()) {
            m_settle.start();
        }
    }
    PaintOver(painter);
}

void MapWidget::PaintOver(QPainter& painter) {
    PaintStops(painter);
    PaintHighlight(painter);
    PaintLabels(painter);
    PaintScaleBar(painter);
    // Read after PaintLabels, which fills m_labels for this paint.
    m_stats.labels = m_labels.size();
}

// Labels and lines are placed by m_view and the scale bar by the widget's own size, so the image
// should have the widget's logical size.
void MapWidget::RenderFull(QImage& image) {
    image.fill(ToQColor(picture::kWhite));
    m_stats.segments = PaintNetwork(image, m_view);
    m_stats.fromCache = false;
    // Opened after PaintNetwork, which may use a painter of its own on the image; Qt allows one
    // active painter per image.
    QPainter painter(&image);
    PaintOver(painter);
}

// ---- Moving ----

namespace {

// Keeps the middle of the view over the network: it cannot be pushed out of sight.
void KeepOver(MapView& view, const WorldBox& bounds) {
    // std::clamp needs its lower bound not above its upper, which an empty box does not promise.
    if (bounds.Empty()) {
        return;
    }
    const WorldPoint c = view.Centre();
    // The centre alone is held inside the box, so near an edge up to half the view may show empty
    // ground.
    view.SetCentre(
        {std::clamp(c.x, bounds.minX, bounds.maxX), std::clamp(c.y, bounds.minY, bounds.maxY)});
}

} // namespace

void MapWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_dragging = true;
        m_dragFrom = event->position();
        setCursor(Qt::ClosedHandCursor);
    }
}

void MapWidget::mouseMoveEvent(QMouseEvent* event) {
    if (!m_dragging) {
        return;
    }
    const QPointF delta = event->position() - m_dragFrom;
    // Moved along with each event, so the next delta is the step since this one and not the whole
    // way from the press.
    m_dragFrom = event->position();
    m_view.Pan(delta.x(), delta.y());
    KeepOver(m_view, m_network.Bounds());
    Changed(false);
}

void MapWidget::mouseReleaseEvent(QMouseEvent*) {
    m_dragging = false;
    unsetCursor();
}

void MapWidget::wheelEvent(QWheelEvent* event) {
    // Fine wheels and touchpads send parts of a notch: 60 units are half a notch and zoom by about
    // 1.19. Turning the other way gives a negative power, 0.71 for a full notch. A purely sideways
    // scroll gives 0 and is left alone.
    const double notches = event->angleDelta().y() / 120.0;
    if (notches == 0) {
        return;
    }
    m_view.ZoomAt(std::pow(kWheelNotch, notches), event->position().x(), event->position().y());
    KeepOver(m_view, m_network.Bounds());
    Changed(true);
}

void MapWidget::keyPressEvent(QKeyEvent* event) {
    // An arrow key moves by a quarter of the shorter side, 60 pixels in a widget of 240 by 320.
    // The map moves against the arrow: Left pushes it right, which brings what lies to the left
    // into view.
    const double step = std::min(width(), height()) / 4.0;
    switch (event->key()) {
    case Qt::Key_Plus:
    // On many keyboards plus is Shift with this key, so zooming in works without Shift.
    case Qt::Key_Equal:
        ZoomBy(kButtonStep);
        return;
    case Qt::Key_Minus:
        ZoomBy(1 / kButtonStep);
        return;
    case Qt::Key_Left:
        m_view.Pan(step, 0);
        break;
    case Qt::Key_Right:
        m_view.Pan(-step, 0);
        break;
    case Qt::Key_Up:
        m_view.Pan(0, step);
        break;
    case Qt::Key_Down:
        m_view.Pan(0, -step);
        break;
    default:
        // The base class ignores keys it has no use for, which lets them go on to the parent.
        QWidget::keyPressEvent(event);
        return;
    }
    KeepOver(m_view, m_network.Bounds());
    Changed(false);
}

bool MapWidget::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd: {
        // One finger pans; two pan by their middle and zoom by their spread.
        // Only moves move the map: a press starts, a release ends where the last move left it.
        auto* touch = static_cast<QTouchEvent*>(event);
        const auto& points = touch->points();
        // The press has to be accepted, or Qt sends no updates for the touch that follows.
        if (event->type() != QEvent::TouchUpdate) {
            event->accept();
            return true;
        }
        if (points.size() == 1) {
            const QPointF delta = points[0].position() - points[0].lastPosition();
            m_view.Pan(delta.x(), delta.y());
            KeepOver(m_view, m_network.Bounds());
            Changed(false);
        } else if (points.size() >= 2) {
            const QPointF now0 = points[0].position();
            const QPointF now1 = points[1].position();
            const QPointF was0 = points[0].lastPosition();
            const QPointF was1 = points[1].lastPosition();
            const double spreadNow = QLineF(now0, now1).length();
            const double spreadWas = QLineF(was0, was1).length();
            const QPointF middleNow = (now0 + now1) / 2;
            const QPointF middleWas = (was0 + was1) / 2;
            // Panning by the middle comes first, so the zoom below can be made about where the
            // middle is now and the ground stays under the fingers.
            m_view.Pan(middleNow.x() - middleWas.x(), middleNow.y() - middleWas.y());
            // Fingers that almost meet would give a huge factor or a division by zero; then the
            // map is panned alone. A spread going from 100 to 150 pixels zooms by 1.5.
            if (spreadWas > 1 && spreadNow > 1) {
                m_view.ZoomAt(spreadNow / spreadWas, middleNow.x(), middleNow.y());
            }
            KeepOver(m_view, m_network.Bounds());
            Changed(true);
        }
        event->accept();
        return true;
    }
    case QEvent::NativeGesture: {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            // The gesture's value is the change since its last event: 0.05 zooms by 1.05, and a
            // negative value zooms out.
            m_view.ZoomAt(1 + gesture->value(), gesture->position().x(), gesture->position().y());
            KeepOver(m_view, m_network.Bounds());
            Changed(true);
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QWidget::event(event);
}
