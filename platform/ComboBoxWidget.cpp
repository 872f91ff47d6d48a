#include "platform/ComboBoxWidget.h"

#include "platform/Text.h"

#include <QAbstractProxyModel>
#include <QCompleter>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QStandardItemModel>
#include <QTimer>
#include <algorithm>

namespace {

// The tint of a field whose text matches nothing: light enough to read black text on.
const QColor kNothingFound(0xff, 0xd6, 0xd6);

// The most rows a popup of matches shows at once.
constexpr int kMostMatchRows = 12;

// Selects the whole text with the cursor at its start, so that a long name is read from its
// first letter while the next letters typed replace it.
void SelectAllFromStart(QLineEdit* field) {
    const auto length = static_cast<int>(field->text().size());
    field->setSelection(length, -length);
}

bool IsEnter(const QKeyEvent* key) {
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

// The window's area on the screen.
QRect GlobalRect(const QWidget* widget) {
    return {widget->mapToGlobal(QPoint(0, 0)), widget->size()};
}

// `rect` moved and, if need be, shrunk so that it lies inside `area`.
QRect Inside(QRect rect, const QRect& area) {
    rect.setWidth(std::min(rect.width(), area.width()));
    rect.setHeight(std::min(rect.height(), area.height()));
    rect.moveLeft(std::clamp(rect.left(), area.left(), area.right() + 1 - rect.width()));
    rect.moveTop(std::clamp(rect.top(), area.top(), area.bottom() + 1 - rect.height()));
    return rect;
}

// Where a popup of `rows` rows of `rowHeight` (plus `frame`) opens for a list at `list` inside
// `area`: below the list when that many rows fit there, or when there is more room below than
// above; else above it. Fewer rows are shown when the room is short, never fewer than one.
QRect PlaceBesideList(const QRect& list, const QRect& area, int width, int rows, int rowHeight,
                      int frame, int* shownRows) {
    const int below = area.bottom() - list.bottom();
    const int above = list.top() - area.top();
    const int wanted = rows * rowHeight + frame;
    const bool down = below >= wanted || below >= above;
    const int room = down ? below : above;
    const int fit = std::clamp((room - frame) / std::max(1, rowHeight), 1, std::max(1, rows));
    *shownRows = fit;
    const int height = fit * rowHeight + frame;
    const QRect rect(list.left(), down ? list.bottom() + 1 : list.top() - height, width, height);
    return Inside(rect, area);
}

// The row a popup of a list takes across the window, so that long names are read whole: on a
// handheld-sized window its whole width; on a wide one, twice the list's width, ending where the
// list ends.
QRect PopupRow(const QRect& list, const QRect& area) {
    if (area.width() <= 2 * list.width()) {
        return {area.left(), list.top(), area.width(), list.height()};
    }
    const int left = std::max(area.left(), list.right() + 1 - 2 * list.width());
    return {left, list.top(), list.right() + 1 - left, list.height()};
}

} // namespace

int EntryListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : Count();
}

QVariant EntryListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= Count()) {
        return {};
    }
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        return Text(index.row());
    }
    if (role == Qt::UserRole) {
        return ItemData(index.row());
    }
    return {};
}

void EntryListModel::Insert(int row, QString text, int itemData) {
    row = std::clamp(row, 0, Count());
    beginInsertRows(QModelIndex(), row, row);
    m_texts.insert(m_texts.begin() + row, std::move(text));
    m_data.insert(m_data.begin() + row, itemData);
    endInsertRows();
}

void EntryListModel::Append(std::vector<QString> texts, const std::vector<int>& itemData) {
    if (texts.empty()) {
        return;
    }
    const int first = Count();
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(texts.size()) - 1);
    // Grown as vectors grow (not to the exact size): one entry at a time stays linear.
    for (std::size_t i = 0; i < texts.size(); ++i) {
        m_texts.push_back(std::move(texts[i]));
        m_data.push_back(i < itemData.size() ? itemData[i] : 0);
    }
    endInsertRows();
}

void EntryListModel::Clear() {
    beginResetModel();
    m_texts.clear();
    m_data.clear();
    endResetModel();
}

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
    m_lastModel = new QStandardItemModel(this);
    UseModel(std::make_shared<EntryListModel>());
    if (auto* list = qobject_cast<QListView*>(view())) {
        list->setUniformItemSizes(true);
    }
}

ComboBoxWidget::ComboBoxWidget(bool sorted, const QString& placeholder, QWidget* parent)
    : ComboBoxWidget(sorted, parent) {
    m_typeable = true;
    // The field is the combo box's own; it inserts nothing, and the program alone decides what
    // typing finds (the box's own completer would filter by the first letters).
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);
    lineEdit()->setObjectName(QStringLiteral("findField"));
    lineEdit()->setPlaceholderText(placeholder);
    connect(lineEdit(), &QLineEdit::textEdited, this, &ComboBoxWidget::OnTextEdited);
    // Leaving the field decides what its typed text chooses; a tap on it, what it selects.
    installEventFilter(this);
    lineEdit()->installEventFilter(this);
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
}

ComboBoxWidget::~ComboBoxWidget() {
    // Nothing reported on the way out may reach this part of the widget any more.
    disconnect(this, nullptr, this, nullptr);
    if (QLineEdit* field = lineEdit()) {
        disconnect(field, nullptr, this, nullptr);
    }
    removeEventFilter(this);
    if (QLineEdit* field = lineEdit()) {
        field->removeEventFilter(this);
    }
    if (m_completer != nullptr) {
        disconnect(m_completer, nullptr, this, nullptr);
    }
    // The box outlives its entries, which other lists may still show: it is left with a model of
    // its own to let go of.
    setModel(m_lastModel);
}

void ComboBoxWidget::UseModel(std::shared_ptr<EntryListModel> model) {
    const QSignalBlocker quiet(this);
    setModel(model.get());
    m_entries = std::move(model);
    setCurrentIndex(-1);
}

EntryListModel& ComboBoxWidget::Entries() {
    return *m_entries;
}

const EntryListModel& ComboBoxWidget::Entries() const {
    return *m_entries;
}

void ComboBoxWidget::OwnEntries() {
    if (m_entries.use_count() == 1) {
        return;
    }
    auto own = std::make_shared<EntryListModel>();
    std::vector<QString> texts;
    std::vector<int> numbers;
    texts.reserve(static_cast<std::size_t>(m_entries->Count()));
    numbers.reserve(texts.capacity());
    for (int row = 0; row < m_entries->Count(); ++row) {
        texts.push_back(m_entries->Text(row));
        numbers.push_back(m_entries->ItemData(row));
    }
    own->Append(std::move(texts), numbers);
    const int selected = currentIndex();
    UseModel(std::move(own));
    const QSignalBlocker quiet(this);
    setCurrentIndex(selected);
}

void ComboBoxWidget::ClearEntries() {
    HideMatches();
    if (m_entries.use_count() == 1) {
        const QSignalBlocker quiet(this);
        m_entries->Clear();
        setCurrentIndex(-1);
    } else {
        UseModel(std::make_shared<EntryListModel>());
    }
    ShowSelection();
}

void ComboBoxWidget::ShareEntries(const ComboBoxWidget& other) {
    if (other.m_entries == m_entries) {
        return;
    }
    HideMatches();
    UseModel(other.m_entries);
    ShowSelection();
}

void ComboBoxWidget::AddEntries(std::vector<QString> texts, const std::vector<int>& itemData) {
    OwnEntries();
    const int selected = currentIndex();
    const QSignalBlocker quiet(this);
    if (m_sorted) {
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const int at = SortedPosition(texts[i]);
            m_entries->Insert(at, std::move(texts[i]), i < itemData.size() ? itemData[i] : 0);
        }
    } else {
        m_entries->Append(std::move(texts), itemData);
    }
    // The widget selects the first entry it gets; a list only selects when told to.
    if (selected < 0) {
        setCurrentIndex(-1);
    }
}

int ComboBoxWidget::SortedPosition(const QString& text) const {
    // Entries are kept in order, so the place is found by halving.
    int low = 0;
    int high = count();
    while (low < high) {
        const int mid = low + (high - low) / 2;
        const QString& entry = m_entries->Text(mid);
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

QLineEdit* ComboBoxWidget::Field() const {
    return m_typeable ? lineEdit() : nullptr;
}

void ComboBoxWidget::SetFinder(platform::EntryFinder finder, platform::FindMode mode) {
    if (!m_typeable) {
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
    // The popup hands the keys it does not use to this box, where Enter and Esc are decided.
    m_completer->setWidget(this);
    // Watched again after the completer, so that leaving the box is heard first: the completer
    // keeps the box from hearing it while its popup is open.
    removeEventFilter(this);
    installEventFilter(this);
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
    return m_typeable && lineEdit()->text() != SelectedText();
}

void ComboBoxWidget::ShowSelection() {
    if (!m_typeable) {
        return;
    }
    HideMatches();
    m_found = {};
    SetFoundNothing(false);
    QLineEdit* field = lineEdit();
    field->setText(SelectedText());
    if (hasFocus()) {
        // The next letters typed replace the name rather than add to it.
        SelectAllFromStart(field);
    } else {
        // A long name is read from its start.
        field->home(false);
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
    const QRect area = GlobalRect(window());
    const QRect list = GlobalRect(this);
    const QRect row = PopupRow(list, area);
    const int rowHeight = std::max(1, m_popup->sizeHintForRow(0));
    const int frame = 2 * m_popup->frameWidth();
    const int rows = std::min(static_cast<int>(m_found.entries.size()), kMostMatchRows);
    int shown = rows;
    const QRect place = PlaceBesideList(row, area, row.width(), rows, rowHeight, frame, &shown);
    m_completer->setMaxVisibleItems(shown);
    m_completer->complete(QRect(mapFromGlobal(list.topLeft()), list.size()));
    // The completer places its popup on the screen; it stays inside the window.
    m_popup->setGeometry(place);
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

bool ComboBoxWidget::MatchesShown() const {
    return m_popup != nullptr && m_popup->isVisible();
}

int ComboBoxWidget::HighlightedMatch() const {
    if (m_matches == nullptr) {
        return -1;
    }
    int row = 0;
    if (MatchesShown()) {
        const QModelIndex current = m_popup->currentIndex();
        const auto* proxy =
            qobject_cast<const QAbstractProxyModel*>(m_completer->completionModel());
        if (current.isValid()) {
            row = (proxy != nullptr ? proxy->mapToSource(current) : current).row();
        }
    }
    return m_matches->EntryAt(row);
}

void ComboBoxWidget::showPopup() {
    HideMatches();
    QComboBox::showPopup();
    // Qt places the list on the screen, as wide as the box or its longest entry; it stays inside
    // the window, as wide as the popup of matches.
    QWidget* container = view()->window();
    if (container == nullptr || container == window()) {
        return;
    }
    const QRect area = GlobalRect(window());
    const QRect list = GlobalRect(this);
    const int rowHeight = std::max(1, view()->sizeHintForRow(0));
    const int frame = container->height() - view()->viewport()->height();
    const int rows = std::min(count(), maxVisibleItems());
    int shown = rows;
    const QRect row = PopupRow(list, area);
    const QRect place = PlaceBesideList(row, area, row.width(), rows, rowHeight, frame, &shown);
    container->setGeometry(place);
    if (currentIndex() >= 0) {
        view()->scrollTo(view()->currentIndex(), QAbstractItemView::PositionAtCenter);
    }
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
    // The box shows the entry's text on a new selection; the typed text stays instead.
    QLineEdit* field = lineEdit();
    const QString typed = field->text();
    const int cursor = field->cursorPosition();
    m_jumping = true;
    setCurrentIndex(index);
    field->setText(typed);
    field->setCursorPosition(cursor);
    emit activated(index);
    m_jumping = false;
}

void ComboBoxWidget::LeaveField() {
    if (!HasTypedText()) {
        return;
    }
    if (m_mode == platform::FindMode::Jump) {
        // The typing has chosen its entry already; the field shows it whole.
        ShowSelection();
        return;
    }
    if (m_found.certain) {
        ChooseFromField(m_found.entries.front());
        return;
    }
    // A text that names no entry beyond doubt chooses none: the field keeps it (red when it
    // matches nothing) and the list gives up its selection, so that nothing beside the field
    // goes on showing, or using, an entry the field no longer names.
    HideMatches();
    ClearSelectionKeepingText();
    m_jumping = true; // the field keeps the text while the dialog hears of it
    emit activated(-1);
    m_jumping = false;
}

void ComboBoxWidget::ClearSelectionKeepingText() {
    QLineEdit* field = lineEdit();
    const QString typed = field->text();
    m_jumping = true;
    setCurrentIndex(-1);
    field->setText(typed);
    field->home(false);
    m_jumping = false;
}

QString ComboBoxWidget::FieldText() const {
    return m_typeable ? lineEdit()->text() : SelectedText();
}

void ComboBoxWidget::SetFoundNothing(bool nothing) {
    if (!m_typeable || m_foundNothing == nothing) {
        return;
    }
    m_foundNothing = nothing;
    QLineEdit* field = lineEdit();
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base,
                     nothing ? kNothingFound : this->palette().color(QPalette::Base));
    field->setPalette(palette);
    update();
}

void ComboBoxWidget::keyPressEvent(QKeyEvent* event) {
    if (!m_typeable) {
        QComboBox::keyPressEvent(event);
        return;
    }
    if (IsEnter(event) || event->key() == Qt::Key_Escape) {
        if (!HasTypedText()) {
            // The field shows the selected entry: the key is the dialog's.
            event->ignore();
            return;
        }
        event->accept();
        if (event->key() == Qt::Key_Escape) {
            // Closes the matches and leaves the typed text to be changed; a second Esc gives the
            // field back its entry.
            if (MatchesShown()) {
                HideMatches();
            } else {
                ShowSelection();
            }
            return;
        }
        if (m_mode == platform::FindMode::Jump) {
            ShowSelection();
        } else if (const int entry = HighlightedMatch(); entry >= 0 && !m_found.entries.empty()) {
            ChooseFromField(entry);
        }
        return; // a text that matches nothing stays, to be corrected
    }
    QComboBox::keyPressEvent(event);
}

bool ComboBoxWidget::eventFilter(QObject* watched, QEvent* event) {
    if (m_typeable && watched == lineEdit() && event->type() == QEvent::MouseButtonRelease) {
        // A tap on a field that shows its entry makes ready to type a new name over it, whether
        // the tap gave it the keyboard or it had it already; on typed text, a tap places the
        // cursor to correct it, and a stroke over the text selects what it covers.
        QLineEdit* field = lineEdit();
        if (!HasTypedText() && !field->hasSelectedText()) {
            QTimer::singleShot(0, field, [field] { SelectAllFromStart(field); });
        }
        return false;
    }
    if (watched == this && event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // The matches opening, or another window coming up, is no leaving of the field.
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) {
            LeaveField();
        }
        return false;
    }
    return QComboBox::eventFilter(watched, event);
}
