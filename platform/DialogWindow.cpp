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
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

using platform::ControlKind;
using platform::ControlTemplate;
using platform::ToQString;
namespace style = platform::style;

namespace {

// a * b / c rounded to the nearest integer, halves away from zero, as dialog units are mapped.
int MulDiv(int a, int b, int c) {
    const long long product = static_cast<long long>(a) * b;
    const long long half = c / 2;
    return static_cast<int>(product >= 0 ? (product + half) / c : (product - half) / c);
}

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

} // namespace

StaticWidget::StaticWidget(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void StaticWidget::SetStaticText(const QString& text) {
    setText(text);
    Fit();
}

void StaticWidget::SetTemplateRect(const QRect& pixels) {
    m_templateRect = pixels;
    Fit();
}

void StaticWidget::SetHeightLimit(int height) {
    m_heightLimit = height;
    Fit();
}

void StaticWidget::Fit() {
    if (m_templateRect.isNull()) {
        return;
    }
    QRect rect = m_templateRect;
    if (m_heightLimit >= 0 && m_heightLimit < rect.height()) {
        rect.setHeight(m_heightLimit);
    }
    const QFontMetrics metrics(font());
    const bool oneLine = rect.height() < 2 * metrics.height() && !text().contains(u'\n');
    setWordWrap(!oneLine);
    if (oneLine && pixmap().isNull()) {
        const QMargins margins = contentsMargins();
        const int needed = metrics.horizontalAdvance(text()) + margins.left() + margins.right() +
                           2 * frameWidth() + 1;
        rect.setWidth(std::max(rect.width(), needed));
        rect.setHeight(std::max(rect.height(), metrics.height() + 2 * frameWidth()));
    }
    setGeometry(rect);
}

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
        m_baseX = std::max(1, (width52 / 26 + 1) / 2);
        m_baseY = std::max(1, metrics.height());
    }

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("captionStrip"));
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
    m_ok->setFocusPolicy(Qt::NoFocus);
    m_ok->setMinimumWidth(QFontMetrics(font).horizontalAdvance(m_ok->text()) + 24);
    stripLayout->addWidget(m_ok);
    outer->addWidget(strip);
    connect(m_ok, &QPushButton::clicked, this, [this] { m_owner.HandleOk(); });

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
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
    m_scroll->setWidget(m_client);
    m_scroll->installEventFilter(this);
    outer->addWidget(m_scroll, 1);
    FitClient();
    SetCaption(ToQString(dlg.caption));
}

QWidget* DialogWindow::CreateControl(const ControlTemplate& control) {
    QWidget* widget = nullptr;
    const int id = control.id;
    switch (control.kind) {
    case ControlKind::Static:
    case ControlKind::Icon: {
        auto* label = new StaticWidget(m_client);
        if ((control.styles & style::Border) != 0) {
            label->setFrameStyle(QFrame::Box | QFrame::Plain);
            label->setMargin(1);
        }
        widget = label;
        break;
    }
    case ControlKind::PushButton: {
        auto* button = new QPushButton(m_client);
        button->setAutoDefault(true);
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
        auto* combo = control.kind == ControlKind::FindComboBox
                          ? new ComboBoxWidget(sorted, ToQString(control.text), m_client)
                          : new ComboBoxWidget(sorted, m_client);
        if (auto* list = qobject_cast<QListView*>(combo->view())) {
            list->setUniformItemSizes(true);
        }
        connect(combo, &QComboBox::activated, this,
                [this, id] { m_owner.HandleNotify(id, Notification::SelChange); });
        widget = combo;
        break;
    }
    case ControlKind::Edit:
        if ((control.styles & style::Multiline) != 0) {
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
    widget->setFocusPolicy((control.styles & style::TabStop) != 0 ? Qt::StrongFocus : Qt::NoFocus);
    return widget;
}

void DialogWindow::ApplyTemplate(const ControlTemplate& control, bool setText) {
    QWidget* widget = Control(control.id);
    if (widget == nullptr) {
        return;
    }
    QRect rect = ToPixels(control.rect);
    if (auto* label = qobject_cast<StaticWidget*>(widget)) {
        if (control.kind == ControlKind::Icon) {
            const QPixmap picture = platform::LoadIcon(IconId(control.text)).pixmap(32, 32);
            label->setPixmap(picture);
            // An icon control takes the size of its icon.
            rect.setSize(picture.isNull() ? rect.size() : picture.deviceIndependentSize().toSize());
        } else if (setText) {
            label->setText(ToQString(control.text));
        }
        label->SetTemplateRect(rect);
        label->setProperty("textArea",
                           (control.styles & style::Border) != 0 &&
                               rect.height() >= 3 * QFontMetrics(label->font()).height());
        return;
    }
    if (auto* combo = qobject_cast<ComboBoxWidget*>(widget)) {
        // The template's height is that of the opened list; the closed box is one line high.
        const int closed = combo->sizeHint().height();
        const int rowHeight = std::max(1, QFontMetrics(combo->font()).height() + 2);
        combo->setMaxVisibleItems(std::max(1, (rect.height() - closed) / rowHeight));
        rect.setHeight(closed);
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget); button && setText) {
        button->setText(ToQString(control.text));
    } else if (qobject_cast<QPlainTextEdit*>(widget) != nullptr) {
        widget->setProperty("textArea", true);
    }
    widget->setProperty("templateRect", rect);
    widget->setGeometry(rect);
}

QRect DialogWindow::ToPixels(const QRect& du) const {
    return {MulDiv(du.x(), m_baseX, 4), MulDiv(du.y(), m_baseY, 8), MulDiv(du.width(), m_baseX, 4),
            MulDiv(du.height(), m_baseY, 8)};
}

void DialogWindow::FitClient() {
    const int margin = MulDiv(4, m_baseX, 4);
    const int available = m_scroll->height();
    const int lines = 3 * QFontMetrics(m_client->font()).height() + 8;
    QRect bounds(0, 0, 1, 1);
    for (QWidget* widget : m_client->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (widget->property("textArea").toBool()) {
            auto* label = qobject_cast<StaticWidget*>(widget);
            const QRect full = label != nullptr ? label->TemplateRect()
                                                : widget->property("templateRect").toRect();
            const int height = std::clamp(available - margin - full.top(),
                                          std::min(lines, full.height()), full.height());
            if (label != nullptr) {
                label->SetHeightLimit(height);
            } else {
                widget->setGeometry(QRect(full.topLeft(), QSize(full.width(), height)));
            }
        }
        bounds = bounds.united(widget->geometry());
    }
    // A margin as wide as the one on the left, so the last control does not touch the edge.
    m_client->resize(bounds.right() + 1 + margin, bounds.bottom() + 1 + margin);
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

void DialogWindow::reject() {
    m_owner.HandleCancel();
}

bool DialogWindow::eventFilter(QObject* watched, QEvent* event) {
    // The client area is what lies below the caption strip.
    if (watched == m_scroll && event->type() == QEvent::Resize) {
        FitClient();
        m_owner.HandleSize(m_scroll->width(), m_scroll->height());
    }
    return QDialog::eventFilter(watched, event);
}
