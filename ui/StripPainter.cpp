/*
 * Draws a laid-out strip with QPainter and supplies the fonts, text measures and sizes that such a
 * layout needs. StripFonts maps text roles to fonts, QtTextMeasure measures with them, and
 * StripStyleFor scales the sizes to the font's line height. PaintStrip then walks the finished
 * layout and paints row by row, so it should get the same fonts the text was measured with, or
 * words may wrap differently from their boxes.
 */
#include "ui/StripPainter.h"

#include "platform/Text.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <climits>

using picture::Marker;
using picture::RowKind;
using picture::TextRole;
using platform::ToQString;

QColor ToQColor(picture::Rgb colour) {
    return QColor(colour.r, colour.g, colour.b);
}

StripFonts::StripFonts(const QFont& base) : name(base), boldName(base), detail(base), badge(base) {
    boldName.setBold(true);
    badge.setBold(true);
}

// The Name case leaves the switch, so a value outside the enum also gets the plain name font.
const QFont& StripFonts::Of(TextRole role) const {
    switch (role) {
    case TextRole::BoldName:
        return boldName;
    case TextRole::Detail:
        return detail;
    case TextRole::Badge:
        return badge;
    case TextRole::Name:
        break;
    }
    return name;
}

int QtTextMeasure::Width(CStringView text, TextRole role) const {
    return QFontMetrics(m_fonts.Of(role)).horizontalAdvance(ToQString(text));
}

int QtTextMeasure::Height(CStringView text, TextRole role, int width) const {
    const QFontMetrics metrics(m_fonts.Of(role));
    // The width is at least 1 so that a narrow column still gives a valid rectangle, and the
    // height is practically unlimited. The word wrap flag matches the one PaintStrip draws with.
    const QRect bounds = metrics.boundingRect(QRect(0, 0, std::max(1, width), INT_MAX / 2),
                                              Qt::TextWordWrap, ToQString(text));
    // An empty text still takes one line.
    return std::max(bounds.height(), metrics.height());
}

int QtTextMeasure::LineHeight(TextRole role) const {
    return QFontMetrics(m_fonts.Of(role)).height();
}

// Sizes are scaled by line height and rounded to the nearest pixel, with 1 as the least. At a line
// of 20, a base of 6 gives (120 + 6) / 13 = 9; at 13 it stays 6.
picture::StripStyle StripStyleFor(int width, const StripFonts& fonts) {
    picture::StripStyle style;
    const int line = QFontMetrics(fonts.name).height();
    // The defaults suit a line of about 13 pixels, the handheld's 8-point font.
    const auto scaled = [line](int base) { return std::max(1, (base * line + 6) / 13); };
    style.width = width;
    style.margin = scaled(6);
    style.axisX = scaled(20);
    style.textX = scaled(38);
    style.padding = scaled(4);
    style.strokeWidth = scaled(6);
    style.walkWidth = scaled(3);
    style.stopRadius = scaled(6);
    style.ringRadius = scaled(8);
    style.dotRadius = scaled(2);
    style.badgePadX = scaled(5);
    style.minBadgeWidth = scaled(26);
    return style;
}

namespace {

void PaintStroke(QPainter& painter, const picture::StripStyle& style, const picture::Stroke& stroke,
                 int y0, int y1) {
    // A marker at the very edge of its row leaves no length on that side.
    if (y1 <= y0) {
        return;
    }
    const QColor colour = ToQColor(stroke.colour);
    if (stroke.dotted) {
        // Round dots, one stroke width apart, whatever the row's height.
        QPen pen(colour, style.walkWidth, Qt::CustomDashLine, Qt::RoundCap);
        // Dash lengths count in pen widths. The dash is almost nothing, so its round caps form the
        // dot; at width 3 the centres lie about 6 pixels apart, leaving 3 clear.
        pen.setDashPattern({0.01, 2.0});
        painter.setPen(pen);
        // Both ends are drawn in by half the pen's width, so the round caps stay inside the row.
        painter.drawLine(QPointF(style.axisX, y0 + style.walkWidth / 2.0),
                         QPointF(style.axisX, y1 - style.walkWidth / 2.0));
        return;
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawRect(QRectF(style.axisX - style.strokeWidth / 2.0, y0, style.strokeWidth, y1 - y0));
}

// The ring's pen straddles the outline and reaches ringWidth / 2 beyond `radius`. No ring needs
// NoPen, since Qt draws a pen of width 0 as a one-pixel line.
void PaintDisc(QPainter& painter, QPointF centre, double radius, const QColor& fill,
               const QColor& ring, double ringWidth) {
    if (ringWidth > 0) {
        painter.setPen(QPen(ring, ringWidth));
    } else {
        painter.setPen(Qt::NoPen);
    }
    painter.setBrush(fill);
    painter.drawEllipse(centre, radius, radius);
}

void PaintMarker(QPainter& painter, const picture::StripStyle& style, const picture::StripRow& row,
                 const picture::LaidRow& laid) {
    // Half the ring is taken off the radius below so that the outer edge meets the style's size:
    // with stopRadius 6 and strokeWidth 6 the ring is 3, the radius 4.5 and the outside 6 again.
    const double ring = std::max(2.0, style.strokeWidth / 2.0);
    const QColor white = ToQColor(picture::kWhite);
    switch (row.marker) {
    case Marker::None:
        return;
    case Marker::Stop:
        PaintDisc(painter, QPointF(style.axisX, laid.markerY), style.stopRadius - ring / 2, white,
                  ToQColor(row.markerColour), ring);
        return;
    case Marker::Ring:
        PaintDisc(painter, QPointF(style.axisX, laid.markerY), style.ringRadius - ring / 2, white,
                  ToQColor(row.markerColour), ring);
        return;
    case Marker::Dot:
        PaintDisc(painter, QPointF(style.axisX, laid.markerY), style.dotRadius,
                  ToQColor(row.markerColour), QColor(), 0);
        return;
    case Marker::Dots:
        for (const int y : laid.dots) {
            PaintDisc(painter, QPointF(style.axisX, y), style.dotRadius, ToQColor(row.markerColour),
                      QColor(), 0);
        }
        return;
    }
}

QRect ToQRect(const picture::Box& box) {
    return QRect(box.x, box.y, box.w, box.h);
}

} // namespace

// `exposed` is in the layout's own coordinates. Rows and laid boxes run in parallel, so `laid`
// must have an entry for every row.
void PaintStrip(QPainter& painter, const picture::StripLayout& layout, const StripFonts& fonts,
                const QRect& exposed) {
    const picture::StripStyle& style = layout.style;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    for (std::size_t i = 0; i < layout.rows.size(); ++i) {
        const picture::StripRow& row = layout.rows[i];
        const picture::LaidRow& laid = layout.laid[i];
        // Rows wholly outside the exposed part are skipped, which keeps scrolling a long strip
        // cheap.
        if (laid.bounds.Bottom() < exposed.top() || laid.bounds.y > exposed.bottom()) {
            continue;
        }
        if (row.kind == RowKind::Summary || row.kind == RowKind::Header) {
            // The trip's or the line's heading, set off from the strip by a rule below it.
            painter.setPen(QPen(ToQColor(picture::kNetworkGrey), 1));
            // The half pixel centres the one-pixel rule on a pixel row, so antialiasing does not
            // smear it over two.
            painter.drawLine(QPointF(style.margin, laid.bounds.Bottom() - 0.5),
                             QPointF(style.width - style.margin, laid.bounds.Bottom() - 0.5));
        }
        // The strokes meet at the marker's height, so the line can change colour or become dotted
        // there.
        if (row.above) {
            PaintStroke(painter, style, *row.above, laid.bounds.y, laid.markerY);
        }
        if (row.below) {
            PaintStroke(painter, style, *row.below, laid.markerY, laid.bounds.Bottom());
        }
        // Painted after the strokes, so that the marker's white middle covers the line.
        PaintMarker(painter, style, row, laid);

        const TextRole role = picture::RowTextRole(row);
        if (laid.text.w > 0) {
            painter.setFont(fonts.Of(role));
            painter.setPen(ToQColor(picture::kInk));
            painter.drawText(ToQRect(laid.text), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
                             ToQString(row.text));
        }
        if (laid.detail.w > 0) {
            painter.setFont(fonts.detail);
            painter.setPen(ToQColor(picture::kMutedInk));
            painter.drawText(ToQRect(laid.detail), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
                             ToQString(row.detail));
        }
        // Set again for each row, because the name and the detail have changed the painter's font.
        painter.setFont(fonts.badge);
        // Stops at the shorter list, so a badge without a laid box is not drawn.
        for (std::size_t b = 0; b < row.badges.size() && b < laid.badges.size(); ++b) {
            const picture::Badge& badge = row.badges[b];
            const QRectF box = ToQRect(laid.badges[b]);
            painter.setPen(Qt::NoPen);
            painter.setBrush(ToQColor(badge.colour));
            painter.drawRoundedRect(box, 3, 3);
            painter.setPen(ToQColor(badge.textColour));
            painter.drawText(box, Qt::AlignCenter, ToQString(badge.text));
        }
    }
    painter.restore();
}
