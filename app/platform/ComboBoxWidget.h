#pragma once

#include <QComboBox>

// The widget behind a drop-down list of a dialog. A sorted list keeps its entries in a fixed
// order (letter case ignored first, then code units); adding entries never selects one.
class ComboBoxWidget : public QComboBox {
    Q_OBJECT
public:
    ComboBoxWidget(bool sorted, QWidget* parent);

    bool IsSorted() const { return m_sorted; }
    // Where a sorted list puts `text`: after every entry that does not order after it.
    int SortedPosition(const QString& text) const;
    // Chooses entry `index` the way the user does, with the user's notification.
    void ChooseByUser(int index);

private:
    bool m_sorted;
};
