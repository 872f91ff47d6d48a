#pragma once

#include "platform/Dialog.h"
#include "route/BusGraph.h"

// The route list: one entry per route number in ascending order, and the stops of each line of
// the chosen route.
class DlgBusPath : public CDialog {
public:
    explicit DlgBusPath(QWidget* parent = nullptr);
    ~DlgBusPath() override = default;

    CComboBox m_comboRoute;
    CString m_routeText;
    const BUS::BusGraph* m_pGraph = nullptr; // the view's network, not owned

    void OnSelChangeRoute();

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    bool OnInitDialog() override;
    bool OnNotify(int id, Notification code) override;
};
