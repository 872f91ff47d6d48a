#pragma once

#include "base/CString.h"
#include "platform/EntryFinder.h"

#include <QPointer>
#include <QWidget>
#include <vector>

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDC_STATIC = -1;
inline constexpr int CB_ERR = -1;

// A window or control as the dialogs see it: a handle on a widget that the dialog owns.
class CWnd {
public:
    CWnd() = default;
    virtual ~CWnd() = default;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    // Binds the object to a control (once); false when `widget` is null or it is bound elsewhere.
    bool Attach(QWidget* widget, int id);
    void Detach();
    QWidget* GetSafeHwnd() const { return m_hWnd.data(); }
    int GetDlgCtrlID() const { return m_id; }

    // Replaces the control's text: the label, the button's text, the edit box's content, the
    // window's caption. Line ends "\r\n" of an edit box are shown as line breaks.
    virtual void SetWindowText(const CString& text);
    // The control's text as the program wrote it; an edit box gives its lines joined by "\r\n".
    virtual CString GetWindowText() const;

protected:
    QPointer<QWidget> m_hWnd;
    int m_id = 0;
};

class ComboBoxWidget;

// The drop-down list operations the dialogs call on. Indexes count from 0; CB_ERR stands for no
// entry. Selecting by program sends no selection-change notification.
class CComboBox : public CWnd {
public:
    // Appends the entry, or inserts it in order when the list sorts; its index, or CB_ERR.
    int AddString(const CString& text);
    // Adds every text of `texts` as AddString would, one after the other, in one step however
    // many there are; entry i gets item data itemData[i] (0 beyond its end).
    void AddStrings(const std::vector<CString>& texts, const std::vector<int>& itemData = {});
    // Makes the list show the same entries as `other`, filled once for both (each list keeps its
    // own selection; adding to either gives it entries of its own first).
    void ShareEntriesOf(const CComboBox& other);
    int GetCount() const;
    int GetCurSel() const;
    // Selects entry `index`; -1 or an index outside the list clears the selection and gives
    // CB_ERR.
    int SetCurSel(int index);
    int GetLBTextLen(int index) const;
    // Copies entry `index` into `text` and gives its length; CB_ERR (text unchanged) when there is
    // no such entry.
    int GetLBText(int index, CString& text) const;
    // The number kept with entry `index` (0 until set), or CB_ERR when there is no such entry.
    int GetItemData(int index) const;
    int SetItemData(int index, int data);
    void ResetContent();
    // What the field of a list the user may type into shows (the selected entry's text, or what
    // was typed over it), and whether that text matches no entry.
    CString GetFieldText() const;
    bool FieldFindsNothing() const;
    // A list the user may type into (its template says so) finds its entries with `finder`.
    void SetFinder(platform::EntryFinder finder, platform::FindMode mode);

private:
    ComboBoxWidget* Combo() const;
};
