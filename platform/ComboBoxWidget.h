#pragma once

#include "platform/EntryFinder.h"

#include <QAbstractListModel>
#include <QComboBox>

class QCompleter;
class QLineEdit;
class QListView;

// The matches of a list's field as rows of entry texts, for the popup below the field.
class EntryMatchModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit EntryMatchModel(QComboBox& combo);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    void SetEntries(std::vector<int> entries);
    // The list position shown in `row`, or -1.
    int EntryAt(int row) const;

private:
    QComboBox& m_combo;
    std::vector<int> m_entries;
};

// The widget behind a drop-down list of a dialog. A sorted list keeps its entries in a fixed
// order (letter case ignored first, then code units); adding entries never selects one.
//
// A typeable list also has a field in place of the chosen entry's text. What the user types there
// goes to the program's finder; the matches open below the field (or, in jump mode, the best one
// is chosen at once). Choosing a match selects that entry with the user's notification, so that
// the dialog cannot tell it from a choice made in the list. Until then the selection stays as it
// was, and a text that matches nothing tints the field red. Leaving the field, Enter or Esc
// brings the field back to the selected entry's text.
class ComboBoxWidget : public QComboBox {
    Q_OBJECT
public:
    ComboBoxWidget(bool sorted, QWidget* parent);
    // A typeable list; `placeholder` is shown in its empty field.
    ComboBoxWidget(bool sorted, const QString& placeholder, QWidget* parent);
    ~ComboBoxWidget() override;

    bool IsSorted() const { return m_sorted; }
    // Where a sorted list puts `text`: after every entry that does not order after it.
    int SortedPosition(const QString& text) const;
    // Chooses entry `index` the way the user does, with the user's notification.
    void ChooseByUser(int index);

    // The field of a typeable list, or null.
    QLineEdit* Field() const { return m_field; }
    void SetFinder(platform::EntryFinder finder, platform::FindMode mode);
    // The field shows the selected entry's text again (after the program changed the list).
    void ShowSelection();
    // The typed text matches no entry.
    bool FoundNothing() const { return m_foundNothing; }
    // The popup of matches (null in jump mode or for a list without a field) and the list
    // positions it shows, best first.
    QListView* MatchPopup() const { return m_popup; }
    const std::vector<int>& Matches() const { return m_found.entries; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QString SelectedText() const;
    bool HasTypedText() const;
    void OnTextEdited(const QString& text);
    void ShowMatches();
    void HideMatches();
    // The user's choice of entry `index` from the field.
    void ChooseFromField(int index);
    // Jump mode: selects `index` with the user's notification, keeping the typed text.
    void JumpTo(int index);
    void LeaveField();
    void SetFoundNothing(bool nothing);
    void PlaceField();
    // Where the popup opens, in the field's coordinates: below the list, and wider than it, so
    // that long names are read whole.
    QRect PopupRect() const;

    bool m_sorted;
    QLineEdit* m_field = nullptr;
    platform::EntryFinder m_finder;
    platform::FindMode m_mode = platform::FindMode::Complete;
    platform::FoundEntries m_found;
    EntryMatchModel* m_matches = nullptr;
    QCompleter* m_completer = nullptr;
    QListView* m_popup = nullptr;
    bool m_foundNothing = false;
    bool m_jumping = false;
};
