/*
 * Runs a dialog from its template: builds the window, moves values between variables and controls,
 * passes notifications to overridable handlers and keeps the end code. Create and DoModal both go
 * through Build, which calls OnInitDialog before the window is shown; a click then arrives through
 * HandleNotify and may lead to EndDialog. An end code of -1 means the dialog has not ended, and
 * IsOpen rests on that together with the window pointer.
 */
#include "platform/Dialog.h"

#include "platform/ComboBoxWidget.h"
#include "platform/DialogWindow.h"
#include "platform/System.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QTimer>
#include <QtDebug>

namespace {

CDialog::ModalDriver& Driver() {
    static CDialog::ModalDriver driver;
    return driver;
}

} // namespace

// A control that already has its widget is passed over, so the same exchange can run again on
// every UpdateData.
void DDX_Control(CDataExchange* pDX, int id, CWnd& control) {
    if (pDX == nullptr || pDX->m_pDlgWnd == nullptr || control.GetSafeHwnd() != nullptr) {
        return;
    }
    if (!control.Attach(pDX->m_pDlgWnd->ControlWidget(id), id)) {
        qWarning("DDX_Control: dialog %d has no control %d", pDX->m_pDlgWnd->TemplateId(), id);
    }
}

// Saving copies the control's text into `value`, the other direction writes `value` to the
// control; when the control is missing, `value` stays as it was.
void DDX_Text(CDataExchange* pDX, int id, CString& value) {
    CWnd* item =
        pDX == nullptr || pDX->m_pDlgWnd == nullptr ? nullptr : pDX->m_pDlgWnd->GetDlgItem(id);
    if (item == nullptr) {
        return;
    }
    if (pDX->m_bSaveAndValidate) {
        value = item->GetWindowText();
    } else {
        item->SetWindowText(value);
    }
}

void DDX_Check(CDataExchange* pDX, int id, int& value) {
    auto* box = pDX == nullptr || pDX->m_pDlgWnd == nullptr
                    ? nullptr
                    : qobject_cast<QAbstractButton*>(pDX->m_pDlgWnd->ControlWidget(id));
    if (box == nullptr) {
        return;
    }
    if (pDX->m_bSaveAndValidate) {
        // Saving gives only 0 or 1, while any nonzero value checks the box: a 5 written out comes
        // back as 1.
        value = box->isChecked() ? 1 : 0;
    } else {
        box->setChecked(value != 0);
    }
}

CDialog::CDialog(int templateId, QWidget* parent) : m_templateId(templateId), m_parent(parent) {}

CDialog::~CDialog() {
    // The window goes first, while the dialog it reports to is still whole.
    if (DialogWindow* window = m_window.data()) {
        platform::PopScreenWindow(window);
        // With the pointer cleared before the delete, IsOpen is already false, and HandleNotify
        // drops whatever the dying window still reports.
        m_window = nullptr;
        delete window;
    }
}

void CDialog::SetModalDriver(ModalDriver driver) {
    Driver() = std::move(driver);
}

bool CDialog::Build() {
    // An open dialog is reused and reports true; one that has ended reports false, so a second
    // DoModal on the same object returns -1.
    if (!m_window.isNull() || m_endCode != -1) {
        return IsOpen();
    }
    const platform::DialogTemplate* dlg = platform::FindDialogTemplate(m_templateId);
    if (dlg == nullptr) {
        qWarning("CDialog: no dialog template %d", m_templateId);
        return false;
    }
    QWidget* over = m_parent ? m_parent.data() : platform::MainWindow();
    m_window = new DialogWindow(*this, *dlg, over);
    Attach(m_window, m_templateId);
    m_endCode = -1;
    // Full screen over the main window: the same place and size.
    if (over != nullptr) {
        m_window->setGeometry(over->geometry());
    } else {
        m_window->resize(platform::kHandheldWidth, platform::kHandheldHeight);
    }
    platform::PushScreenWindow(m_window);
    OnInitDialog();
    return true;
}

bool CDialog::Create() {
    if (!Build()) {
        return false;
    }
    m_window->show();
    return true;
}

int CDialog::DoModal() {
    if (!Build()) {
        return -1;
    }
    if (const ModalDriver driver = Driver()) {
        // The zero timer fires only once exec() below runs its event loop, so the driver meets a
        // dialog that is already running. It works on a copy of the driver, which a later
        // SetModalDriver does not touch.
        QTimer::singleShot(0, m_window, [this, driver] {
            driver(*this);
            // A driver that leaves the dialog open would keep exec() from returning, so the dialog
            // is cancelled for it.
            if (IsOpen()) {
                EndDialog(IDCANCEL);
            }
        });
    }
    m_window->exec();
    return m_endCode;
}

bool CDialog::IsOpen() const {
    return !m_window.isNull() && m_endCode == -1;
}

void CDialog::EndDialog(int result) {
    if (!IsOpen()) {
        return;
    }
    // The code is set before the window closes: notifications and further EndDialog calls that
    // arrive meanwhile find the dialog ended and do nothing, so the first result stands.
    m_endCode = result;
    platform::PopScreenWindow(m_window);
    m_window->done(result);
}

CWnd* CDialog::GetDlgItem(int id) {
    QWidget* widget = ControlWidget(id);
    if (widget == nullptr) {
        return nullptr;
    }
    // The dialog owns one wrapper per id and makes a new one when the widget behind the id has
    // changed. The old wrapper is destroyed then, so callers should not keep the pointer.
    std::unique_ptr<CWnd>& item = m_items[id];
    if (!item || item->GetSafeHwnd() != widget) {
        item = std::make_unique<CWnd>();
        item->Attach(widget, id);
    }
    return item.get();
}

bool CDialog::UpdateData(bool saveAndValidate) {
    if (m_window.isNull()) {
        return false;
    }
    CDataExchange dx{this, saveAndValidate};
    DoDataExchange(&dx);
    return true;
}

QWidget* CDialog::Window() const {
    return m_window;
}

QWidget* CDialog::ControlWidget(int id) const {
    return m_window.isNull() ? nullptr : m_window->Control(id);
}

bool CDialog::SetBody(QWidget* body) {
    if (m_window.isNull() || body == nullptr) {
        return false;
    }
    m_window->SetBody(body);
    return true;
}

bool CDialog::PressButton(int id) {
    if (!IsOpen()) {
        return false;
    }
    // A template may have no control with the id IDOK; the window's own OK button stands in for
    // it.
    if (id == IDOK && ControlWidget(IDOK) == nullptr) {
        m_window->OkButton()->click();
        return true;
    }
    auto* button = qobject_cast<QAbstractButton*>(ControlWidget(id));
    if (button == nullptr) {
        return false;
    }
    button->click();
    return true;
}

// The choice carries the user's notification, so the dialog reacts as it would to a choice made by
// hand.
bool CDialog::ChooseEntry(int id, int index) {
    auto* combo = qobject_cast<ComboBoxWidget*>(ControlWidget(id));
    if (!IsOpen() || combo == nullptr || index < 0 || index >= combo->count()) {
        return false;
    }
    combo->ChooseByUser(index);
    return true;
}

void CDialog::HandleNotify(int id, Notification code) {
    // OnNotify is asked first, and a true result stops the standard handling of OK and Cancel
    // below.
    if (!IsOpen() || OnNotify(id, code)) {
        return;
    }
    // Buttons that carry the standard ids end the dialog as its own OK and Cancel do.
    if (code == Notification::Clicked && id == IDOK) {
        OnOK();
    } else if (code == Notification::Clicked && id == IDCANCEL) {
        OnCancel();
    }
}

void CDialog::HandleSize(int cx, int cy) {
    OnSize(cx, cy);
}

bool CDialog::OnInitDialog() {
    UpdateData(false);
    return true;
}

void CDialog::OnOK() {
    // The values are saved while the window and its controls still exist, and before the caller of
    // DoModal gets its result.
    if (!UpdateData(true)) {
        return;
    }
    EndDialog(IDOK);
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

void CDialog::DoDataExchange(CDataExchange*) {}

bool CDialog::OnNotify(int, Notification) {
    return false;
}

void CDialog::OnSize(int, int) {}

// Applies another template to the controls of the existing window and calls FitClient once, after
// the last of them. The dialog keeps its own template id, and OnInitDialog does not run again.
bool CDialog::RelayoutToTemplate(int templateId) {
    const platform::DialogTemplate* dlg = platform::FindDialogTemplate(templateId);
    if (dlg == nullptr || m_window.isNull()) {
        return false;
    }
    for (const platform::ControlTemplate& control : dlg->controls) {
        m_window->ApplyTemplate(control, true);
    }
    m_window->FitClient();
    return true;
}
