#pragma once

#include "platform/EntryFinder.h"

#include <QAbstractListModel>
#include <QComboBox>
#include <memory>
#include <vector>

class QCompleter;
class QLineEdit;
class QListView;
class QStandardItemModel;

// The entries of a drop-down list: their texts and the number the program keeps with each (its
// item data). A list of tens of thousands of stops is filled in one step, and two lists that
// show the same entries may share one model.
class EntryListModel : public QAbstractListModel {
    Q_OBJECT
public:
    EntryListModel() = default;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    int Count() const { return static_cast<int>(m_texts.size()); }
    const QString& Text(int row) const { return m_texts[static_cast<std::size_t>(row)]; }
    int ItemData(int row) const { return m_data[static_cast<std::size_t>(row)]; }
    void SetItemData(int row, int value) { m_data[static_cast<std::size_t>(row)] = value; }

    void Insert(int row, QString text, int itemData);
    // Appends every text, in order, with its item data (0 for those `itemData` does not reach).
    void Append(std::vector<QString> texts, const std::vector<int>& itemData);
    void Clear();

private:
    std::vector<QString> m_texts;
    std::vector<int> m_data;
};

// The matches of a list's field, as rows of entry texts, for the popup below the field.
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
// A typeable list is an editable combo box that inserts nothing: what the user types goes to the
// program's finder, and the matches open below the field (or, in jump mode, the best one is
// chosen at once). Choosing a match selects that entry with the user's notification, so that the
// dialog cannot tell it from a choice made in the list. Until then the selection stays as it
// was, and a text that matches nothing tints the field red. Leaving the field chooses the entry
// that the text names beyond doubt; any other text stays in the field and the list is left
// without a selection (the user's notification tells the dialog). Enter chooses the highlighted
// match; Esc closes the matches, a second Esc gives the field back the selected entry's text. The
// keys of a field showing the selected entry are those of any list of the dialog (Enter and Esc go
// on to the dialog).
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

    // The entries, for the list operations of the program.
    EntryListModel& Entries();
    const EntryListModel& Entries() const;
    // Shows the entries of `other` (the same model: filled once for both).
    void ShareEntries(const ComboBoxWidget& other);
    // Adds entries, in a sorted list in their place; nothing is selected that was not.
    void AddEntries(std::vector<QString> texts, const std::vector<int>& itemData);
    // Takes a model of its own before the entries change, when another list shows the same one.
    void OwnEntries();
    // No entries and no selection.
    void ClearEntries();

    // The field of a typeable list, or null.
    QLineEdit* Field() const;
    void SetFinder(platform::EntryFinder finder, platform::FindMode mode);
    // The field shows the selected entry's text again (after the program changed the list).
    void ShowSelection();
    // The typed text matches no entry.
    bool FoundNothing() const { return m_foundNothing; }
    // What the field shows: the selected entry's text, or what the user typed over it.
    QString FieldText() const;
    // The popup of matches (null in jump mode or for a list without a field) and the list
    // positions it shows, best first.
    QListView* MatchPopup() const { return m_popup; }
    const std::vector<int>& Matches() const { return m_found.entries; }

    // The drop-down list opens inside the window of the list, never past its edges.
    void showPopup() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Makes this widget show `model` (owned with the other lists that show it).
    void UseModel(std::shared_ptr<EntryListModel> model);
    QString SelectedText() const;
    bool HasTypedText() const;
    void OnTextEdited(const QString& text);
    void ShowMatches();
    void HideMatches();
    bool MatchesShown() const;
    // The user's choice of entry `index` from the field.
    void ChooseFromField(int index);
    // The highlighted match of the open popup, else the best one; -1 when there is none.
    int HighlightedMatch() const;
    // Jump mode: selects `index` with the user's notification, keeping the typed text.
    void JumpTo(int index);
    void LeaveField();
    // No entry selected, and the field goes on showing what was typed.
    void ClearSelectionKeepingText();
    void SetFoundNothing(bool nothing);

    bool m_sorted;
    bool m_typeable = false;
    std::shared_ptr<EntryListModel> m_entries;
    platform::EntryFinder m_finder;
    platform::FindMode m_mode = platform::FindMode::Complete;
    platform::FoundEntries m_found;
    EntryMatchModel* m_matches = nullptr;
    QCompleter* m_completer = nullptr;
    QListView* m_popup = nullptr;
    // The model the box is left with when it goes (see the destructor), made with the box rather
    // than in the destructor, where a failed allocation could only end the program.
    QStandardItemModel* m_lastModel = nullptr;
    bool m_foundNothing = false;
    bool m_jumping = false;
};
