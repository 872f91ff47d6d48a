#pragma once

#include "network/BusGraph.h"
#include "picture/Map.h"

#include <QImage>
#include <QLineF>
#include <QPointF>
#include <QTimer>
#include <QWidget>
#include <vector>

class QToolButton;

// The map: every route line in grey, the chosen trip or route in its colours over them, stop
// names once there is room for them. Drag to pan; the wheel, a pinch, the +/- buttons and the
// keys + and - zoom; the third button brings the trip (or the whole network) back into view.
//
// Panning stays smooth on a large network because the grey lines are drawn once into a picture
// half a view larger on every side, which a pan only moves; the picture is drawn again when a
// pan reaches its edge or a zoom settles. While a zoom of a costly picture goes on (a pinch, the
// wheel turning) the kept picture is shown scaled, up to twice or half its size.
class MapWidget : public QWidget {
    Q_OBJECT
public:
    // `network` and `graph` must outlive the widget.
    MapWidget(const picture::MapNetwork& network, const BUS::BusGraph& graph,
              QWidget* parent = nullptr);

    void SetHighlight(picture::MapHighlight highlight);
    const picture::MapHighlight& Highlight() const { return m_highlight; }
    // Shows the whole highlight (or, without one, the whole network) with a margin.
    void FitToHighlight();
    void ZoomBy(double factor);

    const picture::MapView& View() const { return m_view; }
    picture::MapView& View() { return m_view; }

    // Draws the map as it is now into `image` (the view's size), without the kept picture of the
    // grey lines: what a frame costs when nothing can be reused.
    void RenderFull(QImage& image);
    // What the last frame drew (for tests and measurements).
    struct FrameStats {
        std::size_t segments = 0; // grey segments drawn
        std::size_t labels = 0;
        bool fromCache = false; // the grey lines came from the kept picture
    };
    const FrameStats& LastFrame() const { return m_stats; }
    const std::vector<picture::MapLabel>& Labels() const { return m_labels; }
    // The stop name shown for a stop.
    QString StopName(int stop) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    void UpdateScaleLimits();
    void PlaceButtons();
    void Changed(bool zooming);
    // The grey lines of the box `view` shows, drawn into `image` in that view's pixels; how
    // many lines and points it took.
    std::size_t PaintNetwork(QImage& image, const picture::MapView& view);
    void PaintOver(QPainter& painter);
    void PaintStops(QPainter& painter);
    void PaintHighlight(QPainter& painter);
    void PaintLabels(QPainter& painter);
    void PaintScaleBar(QPainter& painter);
    void RefreshCache();
    double MetresPerPixel() const;

    const picture::MapNetwork& m_network;
    const BUS::BusGraph& m_graph;
    picture::MapView m_view;
    picture::MapHighlight m_highlight;
    std::vector<picture::MapLabel> m_labels;
    std::vector<QLineF> m_lines; // reused from frame to frame
    FrameStats m_stats;
    bool m_fitted = false;

    QImage m_cache; // the grey lines, m_margin pixels beyond the view on every side
    picture::MapView m_cacheView;
    int m_margin = 0;
    bool m_cacheValid = false;
    qint64 m_cacheCost = 0; // nanoseconds the kept picture took to draw
    QTimer m_settle;        // a zoom settles: the kept picture is drawn anew

    QPointF m_dragFrom;
    bool m_dragging = false;
    QToolButton* m_zoomIn = nullptr;
    QToolButton* m_zoomOut = nullptr;
    QToolButton* m_fit = nullptr;
};
