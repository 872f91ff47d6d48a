#pragma once

#include "platform/Dialog.h"

#include <vector>

// The choice of a city among the route files found: a sorted list of their file names.
class DlgCity : public CDialog {
public:
    explicit DlgCity(QWidget* parent = nullptr);
    ~DlgCity() override = default;

    std::vector<CString> m_cities; // file names to offer, filled before the dialog runs
    CString m_current;             // the file name of the city loaded, selected first; may be empty
    CString m_city;                // the file name chosen, set by OK
    CComboBox m_comboCity;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    bool OnInitDialog() override;
    void OnOK() override;
};
