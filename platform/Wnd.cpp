/*
 * Translates the dialogs' window and combo box calls into calls on Qt widgets. CWnd holds a
 * QPointer to a widget it does not own, so after the widget is destroyed the text calls do nothing
 * or give an empty text. They find the widget's kind by trying casts in turn and convert between
 * UTF-16 text and QString on the way. The CComboBox operations go through Combo() and handle a
 * null result themselves, so they may be called before Attach, though whatever they were given to
 * store is then dropped.
 */
#include "platform/Wnd.h"

#include "platform/ComboBoxWidget.h"
#include "platform/DialogWindow.h"
#include "platform/Text.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

using platform::FromQString;
using platform::ToQString;

namespace {

// An edit box shows "\r\n" as one line break and gives it back the same way.
QString ToEditText(const CString& text) {
    QString s = ToQString(text);
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return s;
}

CString FromEditText(QString s) {
    // A lone "\n" is widened too, so text set as "a\nb" reads back as "a\r\nb".
    s.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return FromQString(s);
}

} // namespace

bool CWnd::Attach(QWidget* widget, int id) {
    // m_hWnd turns null when its widget is destroyed, so the object can then be bound again
    // without Detach. Attaching the same widget twice succeeds and takes the new id.
    if (widget == nullptr || (m_hWnd && m_hWnd != widget)) {
        return false;
    }
    m_hWnd = widget;
    m_id = id;
    return true;
}

void CWnd::Detach() {
    // Only the binding is dropped; the widget itself is left as it is.
    m_hWnd = nullptr;
    m_id = 0;
}

void CWnd::SetWindowText(const CString& text) {
    QWidget* w = m_hWnd.data();
    if (w == nullptr) {
        return;
    }
    // The first cast that succeeds decides, so a specific class must stay ahead of any base class
    // it may derive from.
    if (auto* label = qobject_cast<StaticWidget*>(w)) {
        label->SetStaticText(ToQString(text));
    } else if (auto* area = qobject_cast<ScrollTextWidget*>(w)) {
        area->SetText(ToQString(text));
    } else if (auto* label2 = qobject_cast<QLabel*>(w)) {
        label2->setText(ToQString(text));
    } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        button->setText(ToQString(text));
    } else if (auto* edit = qobject_cast<QPlainTextEdit*>(w)) {
        edit->setPlainText(ToEditText(text));
    } else if (auto* line = qobject_cast<QLineEdit*>(w)) {
        line->setText(ToQString(text));
    } else if (auto* dialog = qobject_cast<DialogWindow*>(w)) {
        dialog->SetCaption(ToQString(text));
    } else if (qobject_cast<QComboBox*>(w) == nullptr) {
        // A drop-down list has no text of its own to replace.
        w->setWindowTitle(ToQString(text));
    }
}

CString CWnd::GetWindowText() const {
    QWidget* w = m_hWnd.data();
    if (w == nullptr) {
        return {};
    }
    // Keep these casts in the order SetWindowText uses, so that a widget is read through the same
    // class it was written through.
    if (auto* label = qobject_cast<StaticWidget*>(w)) {
        return FromQString(label->StaticText());
    }
    if (auto* area = qobject_cast<ScrollTextWidget*>(w)) {
        return FromQString(area->Text());
    }
    if (auto* label2 = qobject_cast<QLabel*>(w)) {
        return FromQString(label2->text());
    }
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        return FromQString(button->text());
    }
    if (auto* edit = qobject_cast<QPlainTextEdit*>(w)) {
        return FromEditText(edit->toPlainText());
    }
    if (auto* line = qobject_cast<QLineEdit*>(w)) {
        return FromQString(line->text());
    }
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
        // The selected entry's text, whatever a field over it shows while the user types.
        return combo->currentIndex() < 0 ? CString()
                                         : FromQString(combo->itemText(combo->currentIndex()));
    }
    if (auto* dialog = qobject_cast<DialogWindow*>(w)) {
        return FromQString(dialog->Caption());
    }
    return FromQString(w->windowTitle());
}

ComboBoxWidget* CComboBox::Combo() const {
    // qobject_cast passes null through, so an unbound handle, a destroyed widget and a widget of
    // another class all end in the same null check in the callers.
    return qobject_cast<ComboBoxWidget*>(m_hWnd.data());
}

int CComboBox::AddString(const CString& text) {
    ComboBoxWidget* combo = Combo();
    if (combo == nullptr) {
        return CB_ERR;
    }
    const QString entry = ToQString(text);
    // The index is worked out before the entry goes in, because adding changes count(). In an
    // unsorted list of three entries, count() is 3, which is the index the new entry gets.
    const int index = combo->IsSorted() ? combo->SortedPosition(entry) : combo->count();
    std::vector<QString> one;
    one.push_back(entry);
    combo->AddEntries(std::move(one), {});
    return index;
}

void CComboBox::AddStrings(const std::vector<CString>& texts, const std::vector<int>& itemData) {
    ComboBoxWidget* combo = Combo();
    if (combo == nullptr) {
        return;
    }
    std::vector<QString> entries;
    entries.reserve(texts.size());
    for (const CString& text : texts) {
        entries.push_back(ToQString(text));
    }
    // The whole batch is handed over in one call, with the item data still matched to the texts by
    // position.
    combo->AddEntries(std::move(entries), itemData);
}

void CComboBox::ShareEntriesOf(const CComboBox& other) {
    ComboBoxWidget* combo = Combo();
    const ComboBoxWidget* from = other.Combo();
    // Both lists must already be bound; otherwise nothing is shared and this list keeps what it
    // has.
    if (combo != nullptr && from != nullptr) {
        combo->ShareEntries(*from);
    }
}

int CComboBox::GetCount() const {
    const ComboBoxWidget* combo = Combo();
    return combo == nullptr ? 0 : combo->count();
}

int CComboBox::GetCurSel() const {
    const ComboBoxWidget* combo = Combo();
    return combo == nullptr ? CB_ERR : combo->currentIndex();
}

int CComboBox::SetCurSel(int index) {
    ComboBoxWidget* combo = Combo();
    if (combo == nullptr) {
        return CB_ERR;
    }
    // Blocks the combo's signals until return, so that a selection made by the program does not
    // look like one made by the user. Whatever listens to those signals misses the change, which
    // is why ShowSelection is called directly on both paths.
    const QSignalBlocker quiet(combo);
    // With five entries, 0 to 4 select; -1 and 5 both clear the selection.
    if (index < 0 || index >= combo->count()) {
        combo->setCurrentIndex(-1);
        combo->ShowSelection();
        return CB_ERR;
    }
    combo->setCurrentIndex(index);
    combo->ShowSelection();
    return index;
}

int CComboBox::GetLBTextLen(int index) const {
    const ComboBoxWidget* combo = Combo();
    if (combo == nullptr || index < 0 || index >= combo->count()) {
        return CB_ERR;
    }
    return static_cast<int>(combo->Entries().Text(index).size());
}

int CComboBox::GetLBText(int index, CString& text) const {
    const ComboBoxWidget* combo = Combo();
    if (combo == nullptr || index < 0 || index >= combo->count()) {
        return CB_ERR;
    }
    text = FromQString(combo->Entries().Text(index));
    // The length counts UTF-16 code units, so a letter followed by a separate combining mark
    // counts as two.
    return static_cast<int>(text.size());
}

int CComboBox::GetItemData(int index) const {
    const ComboBoxWidget* combo = Combo();
    if (combo == nullptr || index < 0 || index >= combo->count()) {
        return CB_ERR;
    }
    return combo->Entries().ItemData(index);
}

int CComboBox::SetItemData(int index, int data) {
    ComboBoxWidget* combo = Combo();
    if (combo == nullptr || index < 0 || index >= combo->count()) {
        return CB_ERR;
    }
    // The entries may be shared with another list through ShareEntriesOf. Taking a copy of its own
    // must come before the write, or the new data would show up in the other list as well.
    combo->OwnEntries();
    combo->Entries().SetItemData(index, data);
    return 0;
}

void CComboBox::ResetContent() {
    if (ComboBoxWidget* combo = Combo()) {
        combo->ClearEntries();
    }
}

CString CComboBox::GetFieldText() const {
    const ComboBoxWidget* combo = Combo();
    // Unlike GetWindowText, which gives the selected entry, this gives what the field shows,
    // including text typed over it.
    return combo == nullptr ? CString() : FromQString(combo->FieldText());
}

bool CComboBox::FieldFindsNothing() const {
    const ComboBoxWidget* combo = Combo();
    // An unbound list answers false, the same as a field whose text does match.
    return combo != nullptr && combo->FoundNothing();
}

void CComboBox::SetFinder(platform::EntryFinder finder, platform::FindMode mode) {
    if (ComboBoxWidget* combo = Combo()) {
        combo->SetFinder(std::move(finder), mode);
    }
}
