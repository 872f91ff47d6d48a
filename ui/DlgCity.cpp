#include "ui/DlgCity.h"

#include "ui/resource.h"

DlgCity::DlgCity(QWidget* parent) : CDialog(IDD_DLGCITY, parent) {}

void DlgCity::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_COMBO_CITY, m_comboCity);
}

bool DlgCity::OnInitDialog() {
    CDialog::OnInitDialog();
    if (CWnd* label = GetDlgItem(IDC_STATIC)) {
        label->SetWindowText(u"Thành phố");
    }
    for (const CString& city : m_cities) {
        m_comboCity.AddString(city); // the list puts it in its order
    }
    if (m_comboCity.GetCount() > 0) {
        m_comboCity.SetCurSel(0);
    }
    UpdateData(false);
    return true;
}

void DlgCity::OnOK() {
    UpdateData(true);
    CString city;
    if (m_comboCity.GetLBText(m_comboCity.GetCurSel(), city) != CB_ERR) {
        m_city = city;
    }
    CDialog::OnOK();
}
