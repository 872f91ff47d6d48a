#pragma once

#include "platform/Dialog.h"

// The About box: the icon and the version, laid out for a portrait screen or for a wide one.
class CAboutDlg : public CDialog {
public:
    CAboutDlg();
    ~CAboutDlg() override = default;

protected:
    bool OnInitDialog() override;
    void OnSize(int cx, int cy) override;
};
