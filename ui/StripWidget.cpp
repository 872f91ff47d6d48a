/*
 * Keeps one layout, made for the present width, that painting, hit testing and the size hint all
 * read. New rows, a new width or a new font go through Relayout, which replaces it and asks for a
 * repaint. heightForWidth lays the rows out separately and leaves the kept layout alone.
 */
#include "ui/StripWidget.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

StripWidget::StripWidget(QWidget* parent) : QWidget(parent), m_fonts(font()) {
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, ToQColor(picture::kWhite));
    setPalette(colours);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void StripWidget::SetRows(std::vector<picture::StripRow> rows) {
    m_rows = std::move(rows);
    Relayout();
}

picture::StripLayout StripWidget::LayOut(int width) const {
    const QtTextMeasure measure(m_fonts);
    return picture::LayOutStrip(m_rows, StripStyleFor(width, m_fonts), measure);
}

void StripWidget::Relayout() {
    m_layout = LayOut(width());
    // An unchanged height is not announced again, which spares the parent a needless new layout.
    if (minimumHeight() != m_layout.height) {
        setMinimumHeight(m_layout.height);
        updateGeometry();
    }
    update();
}

int StripWidget::heightForWidth(int width) const {
    return LayOut(width).height;
}

QSize StripWidget::sizeHint() const {
    return {width(), m_layout.height};
}

void StripWidget::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    PaintStrip(painter, m_layout, m_fonts, event->rect());
}

void StripWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A change of height alone, such as one that follows Relayout's new minimum, does not alter
    // how rows wrap.
    if (m_layout.style.width != width()) {
        Relayout();
    }
}

void StripWidget::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // The fonts are replaced first because LayOut measures with them.
        m_fonts = StripFonts(font());
        Relayout();
    }
}

void StripWidget::mousePressEvent(QMouseEvent* event) {
    m_pressAt = event->position().toPoint();
    m_pressed = event->button() == Qt::LeftButton;
}

// The distance adds both directions: 5 across and 3 down make 8, still a tap; 5 and 4 do not.
void StripWidget::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    // A finger that moved is scrolling, not tapping.
    const bool tap = m_pressed && (at - m_pressAt).manhattanLength() <= 8;
    m_pressed = false;
    if (!tap) {
        return;
    }
    const picture::StripHit hit = picture::HitTestStrip(m_layout, at.x(), at.y());
    if (hit.what != picture::StripHit::What::Nothing) {
        emit Tapped(hit);
    }
}
