#pragma once

#include "picture/Strip.h"

#include <QColor>
#include <QFont>

class QPainter;
class QRect;

// Paints the strips that picture/ lays out, with the fonts of the widget that shows them.

QColor ToQColor(picture::Rgb colour);

// The fonts of the text roles, made from one base font: bold names, badges in bold.
struct StripFonts {
    explicit StripFonts(const QFont& base);
    const QFont& Of(picture::TextRole role) const;
    QFont name;
    QFont boldName;
    QFont detail;
    QFont badge;
};

// Text measured with those fonts, words wrapped as QPainter wraps them when it draws.
class QtTextMeasure : public picture::TextMeasure {
public:
    explicit QtTextMeasure(const StripFonts& fonts) : m_fonts(fonts) {}
    int Width(CStringView text, picture::TextRole role) const override;
    int Height(CStringView text, picture::TextRole role, int width) const override;
    int LineHeight(picture::TextRole role) const override;

private:
    const StripFonts& m_fonts;
};

// The style of a strip `width` pixels wide for text in `fonts`: markers and badges grow with the
// font, so that a larger screen font keeps the picture in proportion.
picture::StripStyle StripStyleFor(int width, const StripFonts& fonts);

// Paints the rows of `layout` that meet `exposed` (in the layout's pixels).
void PaintStrip(QPainter& painter, const picture::StripLayout& layout, const StripFonts& fonts,
                const QRect& exposed);
