/*
 * Fills a combo box with the network's routes and shows the stop text of the chosen one. Opening
 * the dialog selects the first entry and calls the selection handler directly; later choices reach
 * the same handler through the message map. m_pGraph must be set before the dialog opens, or the
 * list stays empty.
 */
#include "DlgBusPath.h"

#include "resource.h"
#include "route/RouteList.h"

namespace {

const NotifyEntry<DlgBusPath> kMessageMap[] = {
    {IDC_COMBO_ROUTE, Notification::SelChange, &DlgBusPath::OnSelChangeRoute},
};

} // namespace

DlgBusPath::DlgBusPath(QWidget* parent) : CDialog(IDD_DLGBUSPATH, parent) {}

void DlgBusPath::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_COMBO_ROUTE, m_comboRoute);
    DDX_Text(pDX, IDC_STATIC_ROUTE_TEXT, m_routeText);
}

bool DlgBusPath::OnNotify(int id, Notification code) {
    return DispatchNotify<DlgBusPath>(*this, kMessageMap, id, code);
}

bool DlgBusPath::OnInitDialog() {
    CDialog::OnInitDialog();
    if (CWnd* label = GetDlgItem(IDC_STATIC)) {
        label->SetWindowText(u"Tuyến");
    }
    if (m_pGraph != nullptr) {
        // Added in ascending numeric order; the list itself does not sort.
        for (const BUS::RouteEntry& entry : BUS::RouteListEntries(*m_pGraph)) {
            m_comboRoute.AddString(entry.text);
        }
    }
    if (m_comboRoute.GetCount() > 0) {
        m_comboRoute.SetCurSel(0);
        OnSelChangeRoute();
    }
    UpdateData(false);
    return true;
}

void DlgBusPath::OnSelChangeRoute() {
    if (m_pGraph == nullptr) {
        return;
    }
    UpdateData(true);
    CString entry;
    // With nothing selected the lookup fails, and the previous route's text is cleared instead of
    // staying on show.
    if (m_comboRoute.GetLBText(m_comboRoute.GetCurSel(), entry) == CB_ERR) {
        m_routeText.clear();
    } else {
        m_routeText = BUS::RouteText(*m_pGraph, entry);
    }
    UpdateData(false);
}
