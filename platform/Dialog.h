#pragma once

#include "platform/DialogHost.h"
#include "platform/Notification.h"
#include "platform/Resource.h"
#include "platform/Wnd.h"

#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <span>

class CDialog;
class DialogWindow;

// One row of a dialog's message map: (control id, notification) to a member handler.
template <class Dialog>
struct NotifyEntry {
    int id;
    Notification code;
    void (Dialog::*handler)();
};

// Runs the handler that `map` gives for (id, code); false when it has none.
template <class Dialog>
bool DispatchNotify(Dialog& dialog, std::span<const NotifyEntry<Dialog>> map, int id,
                    Notification code) {
    for (const NotifyEntry<Dialog>& entry : map) {
        if (entry.id == id && entry.code == code) {
            (dialog.*entry.handler)();
            return true;
        }
    }
    return false;
}

// The direction and the dialog of one data exchange.
struct CDataExchange {
    CDialog* m_pDlgWnd = nullptr;
    bool m_bSaveAndValidate = false; // true: controls to members
};

// Binds `control` to the dialog's control `id` (the first exchange does it).
void DDX_Control(CDataExchange* pDX, int id, CWnd& control);
// Exchanges the text of control `id` with `value`.
void DDX_Text(CDataExchange* pDX, int id, CString& value);
// Exchanges the state of check box `id` (0 cleared, 1 set) with `value`.
void DDX_Check(CDataExchange* pDX, int id, int& value);

// A dialog built from a dialog template. It opens full screen over the main window, with its
// caption and an OK button in a strip at its top; OK ends it with IDOK, Esc or closing its window
// with IDCANCEL. Controls are placed in dialog units converted with the dialog font's metrics.
class CDialog : public CWnd, public DialogHost {
public:
    explicit CDialog(int templateId, QWidget* parent = nullptr);
    ~CDialog() override;

    // Runs the dialog until it ends; its end code, or -1 when it cannot be built.
    int DoModal();
    // Opens the dialog without waiting for it to end (tests and measurements drive it so).
    bool Create();
    bool IsOpen() const;
    // IDOK or IDCANCEL once the dialog has ended, -1 before.
    int GetEndCode() const { return m_endCode; }
    void EndDialog(int result);

    // The control `id` of the open dialog (the first one for IDC_STATIC), or null.
    CWnd* GetDlgItem(int id);
    bool UpdateData(bool saveAndValidate = true);

    // What a user does: presses the button `id` (IDOK: the OK button of the caption strip), or
    // chooses entry `index` of the drop-down list `id`. False when the dialog has no such control.
    bool PressButton(int id);
    bool ChooseEntry(int id, int index);

    int TemplateId() const { return m_templateId; }
    // The dialog's top-level window and the widget of control `id`, while the dialog is open.
    QWidget* Window() const;
    QWidget* ControlWidget(int id) const;
    // Fills the open dialog below its caption strip with `body` instead of the template's
    // controls (the dialog's window takes it over); false when the dialog is not open.
    bool SetBody(QWidget* body);

    // While set, DoModal hands each dialog it runs to `driver` once the dialog is up, the way a
    // user would meet it; a dialog the driver leaves open is then cancelled.
    using ModalDriver = std::function<void(CDialog&)>;
    static void SetModalDriver(ModalDriver driver);

    // What the dialog window reports to its dialog.
    void HandleNotify(int id, Notification code) override;
    void HandleSize(int cx, int cy) override;
    void HandleOk() override { OnOK(); }
    void HandleCancel() override { OnCancel(); }

protected:
    // Shows the members in the controls; true lets the framework set the focus.
    virtual bool OnInitDialog();
    // Controls to members, then ends the dialog with IDOK.
    virtual void OnOK();
    virtual void OnCancel();
    virtual void DoDataExchange(CDataExchange* pDX);
    // The message map: runs the handler of (id, code); false when there is none.
    virtual bool OnNotify(int id, Notification code);
    // The client area has a new size (pixels).
    virtual void OnSize(int cx, int cy);

    // Moves every control that template `templateId` also has to that template's rectangle and
    // sets the texts and pictures of its buttons and static controls from it again.
    bool RelayoutToTemplate(int templateId);

private:
    bool Build();

    int m_templateId;
    QPointer<QWidget> m_parent;
    // Owned by the dialog; the guard also sees it go when a parent window takes it along.
    QPointer<DialogWindow> m_window;
    std::map<int, std::unique_ptr<CWnd>> m_items;
    int m_endCode = -1;
};
