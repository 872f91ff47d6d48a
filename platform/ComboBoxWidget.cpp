#include "platform/ComboBoxWidget.h"

#include "platform/Text.h"

#include <QAbstractProxyModel>
#include <QCompleter>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QTimer>
#include <algorithm>

namespace {

// The tint of a field whose text matches nothing: light enough to read black text on.
const QColor kNothingFound(0xff, 0xd6, 0xd6);

// Selects the whole text with the cursor at its start, so that a long name is read from its
// first letter while the next letters typed replace it.
void SelectAllFromStart(QLineEdit* field) {
    const auto length = static_cast<int>(field->text().size());
    field->setSelection(length, -length);
}

bool IsEnter(const QKeyEvent* key) {
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

} // namespace

EntryMatchModel::EntryMatchModel(QComboBox& combo) : QAbstractListModel(&combo), m_combo(combo) {}

int EntryMatchModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_entries.size());
}

QVariant EntryMatchModel::data(const QModelIndex& index, int role) const {
    const int entry = EntryAt(index.row());
    if (!index.isValid() || entry < 0 || (role != Qt::DisplayRole && role != Qt::EditRole)) {
        return {};
    }
    return m_combo.itemText(entry);
}

void EntryMatchModel::SetEntries(std::vector<int> entries) {
    beginResetModel();
    m_entries = std::move(entries);
    endResetModel();
}

int EntryMatchModel::EntryAt(int row) const {
    if (row < 0 || row >= static_cast<int>(m_entries.size())) {
        return -1;
    }
    const int entry = m_entries[static_cast<std::size_t>(row)];
    return entry < m_combo.count() ? entry : -1;
}

ComboBoxWidget::ComboBoxWidget(bool sorted, QWidget* parent) : QComboBox(parent), m_sorted(sorted) {
    setEditable(false);
    // The list may hold thousands of stops: measure no entry to size the box.
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(1);
}

ComboBoxWidget::ComboBoxWidget(bool sorted, const QString& placeholder, QWidget* parent)
    : ComboBoxWidget(sorted, parent) {
    // The list itself stays a drop-down list (its arrow opens every entry); the field lies over
    // the place where it shows the chosen entry, and the program alone decides what typing finds.
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("findField"));
    m_field->setFrame(false);
    m_field->setPlaceholderText(placeholder);
    m_field->installEventFilter(this);
    setFocusProxy(m_field);
    connect(m_field, &QLineEdit::textEdited, this, &ComboBoxWidget::OnTextEdited);
    // Whatever way the user chose an entry (its list, the arrow keys, the wheel), the field shows
    // it.
    connect(this, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_jumping) {
            ShowSelection();
        }
    });
    connect(this, &QComboBox::activated, this, [this] {
        if (!m_jumping) {
            ShowSelection();
        }
    });
    PlaceField();
}

ComboBoxWidget::~ComboBoxWidget() {
    // The field, the popup and the list itself go after this part of the widget: nothing they
    // report on the way may reach it any more.
    disconnect(this, nullptr, this, nullptr);
    if (m_field != nullptr) {
        m_field->removeEventFilter(this);
        disconnect(m_field, nullptr, this, nullptr);
    }
    if (m_completer != nullptr) {
        m_popup->removeEventFilter(this);
        disconnect(m_completer, nullptr, this, nullptr);
    }
}

int ComboBoxWidget::SortedPosition(const QString& text) const {
    // Entries are kept in order, so the place is found by halving.
    int low = 0;
    int high = count();
    while (low < high) {
        const int mid = low + (high - low) / 2;
        const QString entry = itemText(mid);
        int order = QString::compare(entry, text, Qt::CaseInsensitive);
        if (order == 0) {
            order = QString::compare(entry, text, Qt::CaseSensitive);
        }
        if (order <= 0) {
            low = mid + 1;
        } else {
            high = mid;
        }
    }
    return low;
}

void ComboBoxWidget::ChooseByUser(int index) {
    if (index < 0 || index >= count()) {
        return;
    }
    setCurrentIndex(index);
    emit activated(index);
}

void ComboBoxWidget::SetFinder(platform::EntryFinder finder, platform::FindMode mode) {
    if (m_field == nullptr) {
        return;
    }
    m_finder = std::move(finder);
    m_mode = mode;
    HideMatches();
    if (mode != platform::FindMode::Complete || m_completer != nullptr) {
        return;
    }
    m_matches = new EntryMatchModel(*this);
    // The completer only shows and steers the popup: the matches and their order are the
    // finder's, so it filters nothing, and the field never hands it the text itself.
    m_completer = new QCompleter(m_matches, this);
    m_completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    m_popup = new QListView;
    m_popup->setUniformItemSizes(true);
    m_popup->setObjectName(QStringLiteral("matchPopup"));
    m_completer->setPopup(m_popup); // the completer owns it from here
    m_popup->setFont(font());
    m_completer->setWidget(m_field);
    // Installed again after the completer's own, so that they see the keys and the focus first:
    // the completer would keep the field from hearing that it was left while its popup is open.
    m_field->removeEventFilter(this);
    m_field->installEventFilter(this);
    m_popup->installEventFilter(this);
    connect(m_completer, qOverload<const QModelIndex&>(&QCompleter::activated), this,
            [this](const QModelIndex& index) {
                const auto* proxy =
                    qobject_cast<const QAbstractProxyModel*>(m_completer->completionModel());
                const QModelIndex source = proxy != nullptr ? proxy->mapToSource(index) : index;
                const int entry = m_matches->EntryAt(source.row());
                if (entry >= 0) {
                    ChooseFromField(entry);
                }
            });
}

QString ComboBoxWidget::SelectedText() const {
    return currentIndex() < 0 ? QString() : itemText(currentIndex());
}

bool ComboBoxWidget::HasTypedText() const {
    return m_field != nullptr && m_field->text() != SelectedText();
}

void ComboBoxWidget::ShowSelection() {
    if (m_field == nullptr) {
        return;
    }
    HideMatches();
    m_found = {};
    SetFoundNothing(false);
    m_field->setText(SelectedText());
    if (m_field->hasFocus()) {
        // The next letters typed replace the name rather than add to it.
        SelectAllFromStart(m_field);
    } else {
        // A long name is read from its start.
        m_field->home(false);
    }
}

void ComboBoxWidget::OnTextEdited(const QString& text) {
    if (!HasTypedText() || text.trimmed().isEmpty()) {
        HideMatches();
        m_found = {};
        SetFoundNothing(false);
        return;
    }
    m_found = m_finder ? m_finder(platform::FromQString(text)) : platform::FoundEntries{};
    // Only positions of this list are offered, whatever the finder said.
    const int n = count();
    std::erase_if(m_found.entries, [n](int entry) { return entry < 0 || entry >= n; });
    m_found.certain = m_found.certain && !m_found.entries.empty();
    SetFoundNothing(m_found.entries.empty());
    if (m_mode == platform::FindMode::Jump) {
        if (!m_found.entries.empty()) {
            JumpTo(m_found.entries.front());
        }
        return;
    }
    ShowMatches();
}

void ComboBoxWidget::ShowMatches() {
    if (m_completer == nullptr) {
        return;
    }
    m_matches->SetEntries(m_found.entries);
    if (m_found.entries.empty()) {
        HideMatches();
        return;
    }
    // As many rows as fit between the list and the bottom of its window.
    const QWidget* area = window();
    const int below = area->height() - mapTo(area, QPoint(0, height())).y();
    const int row = std::max(1, m_popup->sizeHintForRow(0));
    m_completer->setMaxVisibleItems(std::clamp((below - 8) / row, 3, 12));
    m_completer->complete(PopupRect());
    // The best match is the one Enter takes.
    m_popup->setCurrentIndex(m_completer->completionModel()->index(0, 0));
}

void ComboBoxWidget::HideMatches() {
    if (m_popup != nullptr && m_popup->isVisible()) {
        m_popup->hide();
    }
    if (m_matches != nullptr && m_matches->rowCount() > 0) {
        m_matches->SetEntries({});
    }
}

QRect ComboBoxWidget::PopupRect() const {
    // On a handheld-sized window the matches take its whole width; on a wide one, twice the
    // list's width, ending where the list ends.
    const QWidget* area = window();
    const QPoint topLeft = mapTo(area, QPoint(0, 0));
    QRect inWindow(0, topLeft.y(), area->width(), height());
    if (area->width() > 2 * width()) {
        const int right = topLeft.x() + width();
        inWindow.setLeft(std::max(0, right - 2 * width()));
        inWindow.setRight(right - 1);
    }
    return {m_field->mapFrom(area, inWindow.topLeft()), inWindow.size()};
}

void ComboBoxWidget::ChooseFromField(int index) {
    if (index < 0 || index >= count()) {
        return;
    }
    HideMatches();
    setCurrentIndex(index);
    // Chosen again, the selected entry still notifies, and the field shows its name.
    ShowSelection();
    emit activated(index);
}

void ComboBoxWidget::JumpTo(int index) {
    if (index == currentIndex()) {
        return;
    }
    m_jumping = true;
    setCurrentIndex(index);
    emit activated(index);
    m_jumping = false;
}

void ComboBoxWidget::LeaveField() {
    if (!HasTypedText()) {
        return;
    }
    if (m_mode == platform::FindMode::Complete && m_found.certain) {
        ChooseFromField(m_found.entries.front());
    } else {
        ShowSelection();
    }
}

void ComboBoxWidget::SetFoundNothing(bool nothing) {
    if (m_field == nullptr || m_foundNothing == nothing) {
        return;
    }
    m_foundNothing = nothing;
    QPalette palette = m_field->palette();
    palette.setColor(QPalette::Base,
                     nothing ? kNothingFound : this->palette().color(QPalette::Base));
    m_field->setPalette(palette);
    update();
}

bool ComboBoxWidget::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_popup && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (IsEnter(key)) {
            // The highlighted match, else the best one.
            const QModelIndex current = m_popup->currentIndex();
            const auto* proxy =
                qobject_cast<const QAbstractProxyModel*>(m_completer->completionModel());
            const int row = current.isValid()
                                ? (proxy != nullptr ? proxy->mapToSource(current) : current).row()
                                : 0;
            const int entry = m_matches->EntryAt(row);
            if (entry >= 0) {
                ChooseFromField(entry);
            } else {
                HideMatches();
            }
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            // Closes the matches; the typed text stays to be changed.
            HideMatches();
            return true;
        }
        return false;
    }
    if (watched != m_field) {
        return QComboBox::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (!HasTypedText()) {
            // An untouched field: the keys do what they do on any list of the dialog.
            return false;
        }
        if (IsEnter(key)) {
            if (m_mode == platform::FindMode::Complete && !m_found.entries.empty()) {
                ChooseFromField(m_found.entries.front());
            } else if (m_mode == platform::FindMode::Jump) {
                ShowSelection();
            }
            return true; // a text that matches nothing stays, to be corrected
        }
        if (key->key() == Qt::Key_Escape) {
            ShowSelection();
            return true;
        }
        return false;
    }
    case QEvent::FocusIn:
        if (static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason) {
            // A tap on the field makes ready to type a new name over the old one.
            QTimer::singleShot(0, m_field, [field = m_field] { SelectAllFromStart(field); });
        }
        return false;
    case QEvent::FocusOut: {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // The matches opening, or another window coming up, is no leaving of the field.
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) {
            LeaveField();
        }
        return false;
    }
    default:
        return false;
    }
}

void ComboBoxWidget::paintEvent(QPaintEvent* event) {
    if (m_field == nullptr) {
        QComboBox::paintEvent(event);
        return;
    }
    // Drawn as a field one can type into, with the arrow that opens the whole list; the field
    // widget shows the text.
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.editable = true;
    option.currentText.clear();
    option.currentIcon = QIcon();
    if (m_foundNothing) {
        option.palette.setColor(QPalette::Base, kNothingFound);
    }
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
}

void ComboBoxWidget::resizeEvent(QResizeEvent* event) {
    QComboBox::resizeEvent(event);
    PlaceField();
}

void ComboBoxWidget::PlaceField() {
    if (m_field == nullptr) {
        return;
    }
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.editable = true;
    m_field->setGeometry(
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this));
}
