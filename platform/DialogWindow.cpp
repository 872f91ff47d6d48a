/*
 * Turns a dialog template into a window of widgets and places them in pixels. The constructor
 * builds the caption strip first and the controls after it; ApplyTemplate then stores a pixel
 * rectangle and a layout kind as properties of a widget, and FitClient reads these properties to
 * place the widgets and size the client area. FitClient runs again when a label's text changes or
 * the scroll area is resized. Clicks, choices, OK and Esc go to the DialogHost, which decides what
 * follows. The text widgets keep the text as given apart from the text as shown.
 */
#include "platform/DialogWindow.h"

#include "platform/ComboBoxWidget.h"
#include "platform/System.h"
#include "platform/Text.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTouchEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

using platform::ControlKind;
using platform::ControlTemplate;
using platform::ToQString;
namespace style = platform::style;

namespace {

// a * b / c rounded to the nearest integer, halves away from zero, as dialog units are mapped.
int MulDiv(int a, int b, int c) {
    // The product is formed in 64 bits, so it cannot overflow before the division. Division cuts
    // toward zero, hence half is added to a positive product and subtracted from a negative one: 5
    // * 7 / 4 gives 37 / 4 = 9, and -5 * 7 / 4 gives -37 / 4 = -9. c must be positive.
    const long long product = static_cast<long long>(a) * b;
    const long long half = c / 2;
    return static_cast<int>(product >= 0 ? (product + half) / c : (product - half) / c);
}

// Reads a text made of decimal digits as a number: "128" goes 1, 12, 128. Empty text or another
// character gives 0. The bound is tested before the multiplication, so id stays far below the
// range of int however long the text is.
int IconId(const CString& text) {
    int id = 0;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9' || id > 100000) {
            return 0;
        }
        id = id * 10 + (c - u'0');
    }
    return id;
}

// How FitClient lays a control out (see there).
enum class Layout { Fixed, Label, Field, TextArea };

// ApplyTemplate writes this property. A widget without it reads as 0, which is Fixed, so Fixed has
// to stay the first enumerator.
Layout LayoutOf(const QWidget* widget) {
    return static_cast<Layout>(widget->property("layout").toInt());
}

// U+200B, a break that takes no room: shown after each comma, so that a list may wrap there.
constexpr char16_t kBreakHere = 0x200B;

// "3,14,36" grows from 7 characters to 9. The result is for display; the text widgets hand back
// the string they were given, without the added breaks.
QString WithBreaksAfterCommas(const QString& text) {
    QString shown;
    shown.reserve(text.size() + text.count(u','));
    for (const QChar c : text) {
        shown.append(c);
        if (c == u',') {
            shown.append(QChar(kBreakHere));
        }
    }
    return shown;
}

// Dragging the text moves it with the stylus (the mouse) or a finger, line for line, as a
// handheld's lists do; it stops at either end. A tap that does not move is still a tap.
class DragScroller : public QObject {
public:
    // The area is also the QObject parent and deletes the scroller with itself. The filter sits on
    // the viewport because that is the widget which receives a scroll area's mouse and touch
    // events.
    explicit DragScroller(QAbstractScrollArea* area) : QObject(area), m_area(area) {
        area->viewport()->setAttribute(Qt::WA_AcceptTouchEvents);
        area->viewport()->installEventFilter(this);
    }

protected:
    // Returning true keeps the event from the viewport. A press goes through, since it may still
    // turn out to be a tap; moves and the release are held back once the press has become a drag.
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton) {
                Begin(mouse->position().y());
            }
            return false;
        }
        case QEvent::MouseMove: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            return (mouse->buttons() & Qt::LeftButton) != 0 && Follow(mouse->position().y());
        }
        case QEvent::MouseButtonRelease:
            return End();
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd: {
            const auto* touch = static_cast<QTouchEvent*>(event);
            if (touch->points().isEmpty()) {
                return false;
            }
            const qreal y = touch->points().first().position().y();
            if (event->type() == QEvent::TouchBegin) {
                Begin(y);
            } else if (event->type() == QEvent::TouchUpdate) {
                Follow(y);
            } else {
                End();
            }
            // Accepting the TouchBegin is what makes Qt deliver the updates and the end of the
            // same touch.
            event->accept();
            return true;
        }
        default:
            return false;
        }
    }

private:
    // Start position and start value are both kept, and Follow works from them instead of from the
    // previous move, so rounding errors do not add up during a long drag.
    void Begin(qreal y) {
        m_pressed = true;
        m_dragging = false;
        m_startY = y;
        m_startValue = m_area->verticalScrollBar()->value();
    }
    // Moves the text with the pointer once it has moved further than a tap's wobble; true while
    // it does, so that the move selects nothing.
    bool Follow(qreal y) {
        if (!m_pressed) {
            return false;
        }
        const qreal moved = m_startY - y;
        const int line = std::max(1, QFontMetrics(m_area->font()).height());
        m_dragging = m_dragging || std::abs(moved) >= line / 2.0;
        if (m_dragging) {
            QScrollBar* bar = m_area->verticalScrollBar();
            // A plain text area counts its scroll bar in lines, other areas in pixels.
            const bool inLines = qobject_cast<QPlainTextEdit*>(m_area) != nullptr;
            const int step = inLines ? static_cast<int>(std::lround(moved / line))
                                     : static_cast<int>(std::lround(moved));
            // An upward move gives a positive step and shows later text: 40 pixels at a line
            // height of 16 are 3 lines (2.5 rounded up) in a plain text area, 40 pixels elsewhere.
            // The scroll bar limits the value to its own range, which stops the text at both ends.
            bar->setValue(m_startValue + step);
        }
        return m_dragging;
    }
    // Tells whether the press had become a drag. The flag has to be read before it is cleared for
    // the next press.
    bool End() {
        const bool dragged = m_dragging;
        m_pressed = false;
        m_dragging = false;
        return dragged;
    }

    QAbstractScrollArea* m_area;
    bool m_pressed = false;
    bool m_dragging = false;
    qreal m_startY = 0;
    // Scroll bar value at the press, in the unit of that bar: lines or pixels.
    int m_startValue = 0;
};

} // namespace

// Plain text format keeps QLabel from taking a text that looks like markup for rich text.
StaticWidget::StaticWidget(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

// The signal comes last: FitClient is connected to it and asks the label for the size of its new
// text.
void StaticWidget::SetStaticText(const QString& text) {
    m_text = text;
    setText(WithBreaksAfterCommas(text));
    emit TextChanged();
}

ScrollTextWidget::ScrollTextWidget(QWidget* parent) : QPlainTextEdit(parent) {
    setReadOnly(true);
    // Nothing to select or type: the keys scroll the text.
    setTextInteractionFlags(Qt::NoTextInteraction);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // With no horizontal scroll bar, a word wider than the area has to break inside, or its end
    // could not be reached.
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    new DragScroller(this); // owned by this widget
}

// Line ends and comma breaks change in the shown copy, while m_text keeps the original. No signal
// is needed here, because FitClient sizes a text area from the window and its template, not from
// its text.
void ScrollTextWidget::SetText(const QString& text) {
    m_text = text;
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    setPlainText(WithBreaksAfterCommas(shown));
}

// The order matters: CreateControl uses m_ok and m_client, and FitClient uses m_scroll, so these
// exist before the first control is made. The host is held by reference and must outlive the
// window's use of it.
DialogWindow::DialogWindow(DialogHost& owner, const platform::DialogTemplate& dlg, QWidget* parent)
    : QDialog(parent), m_owner(owner) {
    setObjectName(QStringLiteral("dialog%1").arg(dlg.id));
    const QFont font = platform::DialogFont(dlg.pointSize);
    setFont(font);
    {
        // Dialog units: a quarter of the average character width, an eighth of its height.
        const QFontMetrics metrics(font);
        const int width52 = metrics.horizontalAdvance(
            QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
        // Half the advance of an upper and lower case pair, rounded: an advance of 390 gives 390 /
        // 26 = 15, then 16 / 2 = 8. The lower bound of 1 keeps a font without usable metrics from
        // collapsing the layout to nothing.
        m_baseX = std::max(1, (width52 / 26 + 1) / 2);
        m_baseY = std::max(1, metrics.height());
    }

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("captionStrip"));
    // A plain child widget does not paint its own background unless told to, and the strip's
    // colour would not show.
    strip->setAutoFillBackground(true);
    QPalette stripPalette = strip->palette();
    stripPalette.setColor(QPalette::Window, QColor(0x1f, 0x3f, 0x7f));
    stripPalette.setColor(QPalette::WindowText, Qt::white);
    strip->setPalette(stripPalette);
    auto* stripLayout = new QHBoxLayout(strip);
    stripLayout->setContentsMargins(6, 2, 2, 2);
    m_caption = new QLabel(strip);
    m_caption->setTextFormat(Qt::PlainText);
    QFont captionFont = font;
    captionFont.setBold(true);
    m_caption->setFont(captionFont);
    stripLayout->addWidget(m_caption, 1);
    m_ok = new QPushButton(ToQString(platform::LoadString(platform::IDS_PLATFORM_OK)), strip);
    m_ok->setObjectName(QStringLiteral("captionOk"));
    m_ok->setDefault(true);
    // Pressing OK leaves the focus in the control the user was working in, and Tab passes the
    // button by.
    m_ok->setFocusPolicy(Qt::NoFocus);
    m_ok->setMinimumWidth(QFontMetrics(font).horizontalAdvance(m_ok->text()) + 24);
    stripLayout->addWidget(m_ok);
    outer->addWidget(strip);
    connect(m_ok, &QPushButton::clicked, this, [this] { m_owner.HandleOk(); });

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // FitClient sets the size of m_client itself; a resizable widget would be stretched by the
    // scroll area instead.
    m_scroll->setWidgetResizable(false);
    m_client = new QWidget;
    m_client->setObjectName(QStringLiteral("client"));
    m_client->setFont(font);
    for (const ControlTemplate& control : dlg.controls) {
        QWidget* widget = CreateControl(control);
        if (widget == nullptr) {
            continue;
        }
        if (!m_controls.contains(control.id)) {
            m_controls.insert(control.id, widget);
        }
        ApplyTemplate(control, true);
        widget->setVisible((control.styles & style::Visible) != 0);
    }
    // m_client was made without a parent; from here on the scroll area owns it.
    m_scroll->setWidget(m_client);
    m_scroll->installEventFilter(this);
    new DragScroller(m_scroll); // a dialog taller than its window is dragged like its texts
    outer->addWidget(m_scroll, 1);
    // Runs once more after the visibility flags are set, because a hidden field must not push down
    // what lies below it.
    FitClient();
    SetCaption(ToQString(dlg.caption));
}

// Makes the bare widget for a control and connects its user actions to the host; text and place
// come from ApplyTemplate. Returns null for a control kind that has no case here, and the
// constructor skips that control.
QWidget* DialogWindow::CreateControl(const ControlTemplate& control) {
    QWidget* widget = nullptr;
    const int id = control.id;
    switch (control.kind) {
    case ControlKind::Static:
    case ControlKind::Icon: {
        // A static control with a scroll bar becomes a text area, so a long text can be read to
        // its end.
        if (control.kind == ControlKind::Static && (control.styles & style::VScroll) != 0) {
            widget = new ScrollTextWidget(m_client);
            break;
        }
        auto* label = new StaticWidget(m_client);
        if ((control.styles & style::Border) != 0) {
            label->setFrameStyle(QFrame::Box | QFrame::Plain);
            label->setMargin(1);
        }
        // A new text can need more lines or more width, which moves other controls too.
        connect(label, &StaticWidget::TextChanged, this, &DialogWindow::FitClient);
        widget = label;
        break;
    }
    case ControlKind::PushButton: {
        auto* button = new QPushButton(m_client);
        button->setAutoDefault(true);
        if ((control.styles & style::DefPushButton) != 0) {
            // Enter anywhere in the dialog presses it, not the OK of the caption strip.
            m_ok->setDefault(false);
            button->setDefault(true);
        }
        // The id is captured by value, since the template reference is valid only during the call.
        // Qt sends clicked for the user's press or a call to click(), not when code sets a check
        // state.
        connect(button, &QPushButton::clicked, this,
                [this, id] { m_owner.HandleNotify(id, Notification::Clicked); });
        widget = button;
        break;
    }
    case ControlKind::CheckBox: {
        auto* box = new QCheckBox(m_client);
        connect(box, &QCheckBox::clicked, this,
                [this, id] { m_owner.HandleNotify(id, Notification::Clicked); });
        widget = box;
        break;
    }
    case ControlKind::ComboBox:
    case ControlKind::FindComboBox: {
        const bool sorted = (control.styles & style::Sort) != 0;
        // The find variant gets its template text here, at construction; ApplyTemplate sets no
        // text on a combo box.
        auto* combo = control.kind == ControlKind::FindComboBox
                          ? new ComboBoxWidget(sorted, ToQString(control.text), m_client)
                          : new ComboBoxWidget(sorted, m_client);
        if (auto* list = qobject_cast<QListView*>(combo->view())) {
            list->setUniformItemSizes(true);
        }
        // activated reports a choice by the user, even of the entry already selected. Setting the
        // current index from code does not send it, so the host is not notified of its own
        // changes.
        connect(combo, &QComboBox::activated, this,
                [this, id] { m_owner.HandleNotify(id, Notification::SelChange); });
        widget = combo;
        break;
    }
    case ControlKind::Edit:
        // Both flags have to be present for the read-only text area. Multiline alone gives an
        // editable box, and without it the control is a single line.
        if ((control.styles & (style::Multiline | style::ReadOnly)) ==
            (style::Multiline | style::ReadOnly)) {
            widget = new ScrollTextWidget(m_client);
        } else if ((control.styles & style::Multiline) != 0) {
            auto* edit = new QPlainTextEdit(m_client);
            edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
            edit->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            edit->setVerticalScrollBarPolicy((control.styles & style::VScroll) != 0
                                                 ? Qt::ScrollBarAsNeeded
                                                 : Qt::ScrollBarAlwaysOff);
            edit->setReadOnly((control.styles & style::ReadOnly) != 0);
            edit->setTabChangesFocus(true);
            widget = edit;
        } else {
            auto* edit = new QLineEdit(m_client);
            edit->setReadOnly((control.styles & style::ReadOnly) != 0);
            widget = edit;
        }
        break;
    }
    if (widget == nullptr) {
        return nullptr;
    }
    widget->setProperty("controlId", id);
    // Without the TabStop style a control gets the focus neither by Tab nor by a click.
    widget->setFocusPolicy((control.styles & style::TabStop) != 0 ? Qt::StrongFocus : Qt::NoFocus);
    return widget;
}

// Records where the control belongs and how it may grow, and leaves the moving to FitClient. An id
// without a widget is ignored. With setText false the texts stay as they are, but an icon's
// picture is still replaced.
void DialogWindow::ApplyTemplate(const ControlTemplate& control, bool setText) {
    QWidget* widget = Control(control.id);
    if (widget == nullptr) {
        return;
    }
    QRect rect = ToPixels(control.rect);
    const int line = QFontMetrics(widget->font()).height();
    Layout layout = Layout::Fixed;
    if (auto* label = qobject_cast<StaticWidget*>(widget)) {
        if (control.kind == ControlKind::Icon) {
            const QPixmap picture = platform::LoadIcon(IconId(control.text)).pixmap(32, 32);
            label->setPixmap(picture);
            // An icon control takes the size of its icon.
            rect.setSize(picture.isNull() ? rect.size() : picture.deviceIndependentSize().toSize());
        } else {
            if (setText) {
                // This already triggers a FitClient through TextChanged, while the two properties
                // still hold their previous values. The call at the end of this method lays out
                // again with the new ones.
                label->SetStaticText(ToQString(control.text));
            }
            const bool bordered = (control.styles & style::Border) != 0;
            // With a line of 16 pixels, a height below 32 is a single line: Field with a border,
            // Label without. A bordered text of 48 or more is a TextArea, and what lies between
            // stays Fixed.
            if (rect.height() < 2 * line) {
                layout = bordered ? Layout::Field : Layout::Label;
            } else if (bordered && rect.height() >= 3 * line) {
                layout = Layout::TextArea;
            }
            label->setWordWrap(layout != Layout::Label);
        }
    } else if (auto* text = qobject_cast<ScrollTextWidget*>(widget)) {
        if (setText) {
            text->SetText(ToQString(control.text));
        }
        layout = Layout::TextArea;
    } else if (auto* combo = qobject_cast<ComboBoxWidget*>(widget)) {
        // The template's height is that of the opened list; the closed box is one line high.
        const int closed = combo->sizeHint().height();
        const int rowHeight = std::max(1, line + 2);
        // A template height of 142 with a closed box of 22 leaves 120 pixels; at 18 per row that
        // is 6 whole rows. At least one row is kept for a template that leaves no room.
        combo->setMaxVisibleItems(std::max(1, (rect.height() - closed) / rowHeight));
        rect.setHeight(closed);
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget); button && setText) {
        button->setText(ToQString(control.text));
    } else if (qobject_cast<QPlainTextEdit*>(widget) != nullptr) {
        // ScrollTextWidget is a QPlainTextEdit too and has to be tested before this branch, or its
        // text would not be set.
        layout = Layout::TextArea;
    }
    widget->setProperty("layout", static_cast<int>(layout));
    // FitClient starts from this rectangle and not from the current geometry, so repeated runs do
    // not add growth to growth.
    widget->setProperty("templateRect", rect);
    if (!m_fitting) {
        FitClient();
    }
}

// With base units 7 and 16, the rectangle (4, 8, 50, 14) becomes (7, 16, 88, 28). Width and height
// are converted on their own, so equal sizes in the template stay equal in pixels wherever they
// lie.
QRect DialogWindow::ToPixels(const QRect& du) const {
    return {MulDiv(du.x(), m_baseX, 4), MulDiv(du.y(), m_baseY, 8), MulDiv(du.width(), m_baseX, 4),
            MulDiv(du.height(), m_baseY, 8)};
}

// Works in two steps: it first finds how far wrapped fields outgrow their template, then places
// the widgets with that shift, a second time if a vertical scroll bar takes some of the width.
// m_fitting makes a call that arrives meanwhile return at once.
void DialogWindow::FitClient() {
    if (m_fitting || m_scroll == nullptr || m_client == nullptr) {
        return;
    }
    m_fitting = true;
    const int margin = MulDiv(4, m_baseX, 4);
    // Direct children are the controls themselves. Deeper ones, such as the viewport inside a text
    // area, are placed by their own parent.
    const QList<QWidget*> widgets = m_client->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);

    // Fields that wrap to more lines than their template gives them push down what lies below.
    struct Growth {
        int below; // template bottom of the field
        int extra;
    };
    std::vector<Growth> growths;
    for (QWidget* widget : widgets) {
        if (LayoutOf(widget) == Layout::Field && widget->isVisibleTo(m_client)) {
            const QRect rect = widget->property("templateRect").toRect();
            const int needed = widget->heightForWidth(rect.width());
            if (needed > rect.height()) {
                growths.push_back({rect.bottom(), needed - rect.height()});
            }
        }
    }
    // Compares template positions, so the order of the widgets does not matter. If fields ending
    // at 35 and 59 grow by 16 and 32, a control at 40 moves by 16 and one at 64 by 48; a control
    // beside a field keeps its place.
    const auto shiftOf = [&growths](const QRect& rect) {
        int shift = 0;
        for (const Growth& growth : growths) {
            shift += rect.top() > growth.below ? growth.extra : 0;
        }
        return shift;
    };

    const int height = m_scroll->height();
    const int lines = 3 * QFontMetrics(m_client->font()).height() + 8;
    // Where every control goes when the client area is `width` wide; their bounds.
    const auto place = [&](int width) {
        // Starting at the origin makes the bounds count from the client area's corner, and keeps
        // them valid when nothing is placed.
        QRect bounds(0, 0, 1, 1);
        for (QWidget* widget : widgets) {
            const QRect full = widget->property("templateRect").toRect();
            if (!full.isValid()) {
                continue;
            }
            QRect rect = full.translated(0, shiftOf(full));
            switch (LayoutOf(widget)) {
            case Layout::Fixed:
                break;
            case Layout::Label: {
                // A short label is never cut: it keeps one line as wide as its text.
                const QSize text = static_cast<StaticWidget*>(widget)->sizeHint();
                rect.setWidth(std::max(rect.width(), text.width() + 1));
                rect.setHeight(std::max(rect.height(), text.height()));
                break;
            }
            case Layout::Field:
                // The same height that was measured for growths, so the field fills exactly the
                // room that the shift opened below it.
                rect.setHeight(std::max(rect.height(), widget->heightForWidth(rect.width())));
                break;
            case Layout::TextArea:
                // Down to the window's bottom margin, shorter or taller than the template
                // says, but never shorter than a few lines.
                rect.setWidth(std::max(rect.width(), width - margin - rect.left()));
                // In a window 300 high with a margin of 7, an area at 100 gets 193 pixels. At 280
                // just 13 would remain, so it keeps its template height or the few lines,
                // whichever is less, and the client area becomes taller than the window.
                rect.setHeight(
                    std::max(height - margin - rect.top(), std::min(lines, full.height())));
                break;
            }
            widget->setGeometry(rect);
            bounds = bounds.united(rect);
        }
        return bounds;
    };
    int width = m_scroll->width();
    QRect bounds = place(width);
    // QRect's bottom is the last row inside, so the height is one more: a bottom of 299 and a
    // margin of 7 need 307 pixels.
    if (bounds.bottom() + 1 + margin > height) {
        // Taller than the window: the client area scrolls, and its scroll bar takes room.
        width -= style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        bounds = place(width);
    }
    // A margin as wide as the one on the left, so the last control does not touch the edge;
    // where the window is too narrow for it, the margin gives way first.
    const int right = bounds.right() + 1;
    // With controls ending at 200 and a margin of 7, a width of 240 gives 207 and one of 203 gives
    // 203. At 190 the client area stays 200 wide and scrolls sideways, so no control is cut off.
    m_client->resize(std::max(right, std::min(right + margin, width)),
                     bounds.bottom() + 1 + margin);
    m_fitting = false;
}

void DialogWindow::SetBody(QWidget* body) {
    if (body == nullptr) {
        return;
    }
    // The controls are hidden, not deleted, so pointers from Control and Client stay valid.
    m_scroll->hide();
    body->setParent(this);
    static_cast<QVBoxLayout*>(layout())->addWidget(body, 1);
    body->show();
}

void DialogWindow::SetCaption(const QString& caption) {
    m_caption->setText(caption);
    setWindowTitle(caption);
}

QString DialogWindow::Caption() const {
    return m_caption->text();
}

QWidget* DialogWindow::Control(int id) const {
    return m_controls.value(id, nullptr);
}

// Esc and closing the window both arrive here. QDialog::reject is not called, so the window stays
// up until the host ends it.
void DialogWindow::reject() {
    m_owner.HandleCancel();
}

bool DialogWindow::eventFilter(QObject* watched, QEvent* event) {
    // The client area is what lies below the caption strip.
    if (watched == m_scroll && event->type() == QEvent::Resize) {
        // The scroll area already has its new size when the event arrives. Laying out first lets
        // the host find the controls in their new places and adjust them in HandleSize.
        FitClient();
        m_owner.HandleSize(m_scroll->width(), m_scroll->height());
    }
    return QDialog::eventFilter(watched, event);
}
