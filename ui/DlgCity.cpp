/*
 * Offers the file names in m_cities in a combo box, preselects the one equal to m_current, and on
 * OK copies the chosen entry's text into m_city.
 */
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
    // The city loaded, so that OK alone changes nothing; entry 0 when none is.
    int selected = 0;
    CString entry;
    // Searched by text because the list's order may differ from that of m_cities, so an index
    // there would not fit here; without a match, entry 0 stays selected.
    for (int i = 0; i < m_comboCity.GetCount(); ++i) {
        if (!m_current.empty() && m_comboCity.GetLBText(i, entry) != CB_ERR && entry == m_current) {
            selected = i;
            break;
        }
    }
    if (m_comboCity.GetCount() > 0) {
        m_comboCity.SetCurSel(selected);
    }
    UpdateData(false);
    return true;
}

void DlgCity::OnOK() {
    UpdateData(true);
    CString city;
    // When no entry can be read, m_city keeps its earlier value and OK still goes through.
    if (m_comboCity.GetLBText(m_comboCity.GetCurSel(), city) != CB_ERR) {
        m_city = city;
    }
    CDialog::OnOK();
}
