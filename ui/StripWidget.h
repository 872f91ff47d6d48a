#pragma once

#include "picture/Strip.h"
#include "ui/StripPainter.h"

#include <QPoint>
#include <QWidget>
#include <vector>

// Shows the rows of a strip (a trip or a route line) as wide as the widget, as high as they
// need: put it in a scroll area that resizes it. A tap (a press and release without moving) is
// reported with what it touched.
class StripWidget : public QWidget {
    Q_OBJECT
public:
    explicit StripWidget(QWidget* parent = nullptr);

    void SetRows(std::vector<picture::StripRow> rows);
    const picture::StripLayout& Layout() const { return m_layout; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

signals:
    void Tapped(const picture::StripHit& hit);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    picture::StripLayout LayOut(int width) const;
    void Relayout();

    StripFonts m_fonts;
    std::vector<picture::StripRow> m_rows;
    picture::StripLayout m_layout;
    QPoint m_pressAt;
    bool m_pressed = false;
};
