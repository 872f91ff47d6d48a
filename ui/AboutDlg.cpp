#include "ui/AboutDlg.h"

#include "platform/System.h"
#include "ui/resource.h"

CAboutDlg::CAboutDlg() : CDialog(IDD_ABOUTBOX) {}

bool CAboutDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    return true;
}

void CAboutDlg::OnSize(int, int) {
    // Taller than wide: the portrait layout; a square screen counts as wide.
    const bool portrait = platform::GetSystemMetrics(platform::SM_CYSCREEN) >
                          platform::GetSystemMetrics(platform::SM_CXSCREEN);
    RelayoutToTemplate(portrait ? IDD_ABOUTBOX : IDD_ABOUTBOX_WIDE);
}
