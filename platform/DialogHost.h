#pragma once

#include "platform/Notification.h"

// What a dialog window reports back to the dialog it shows: the window knows this much of
// its dialog and no more.
class DialogHost {
public:
    virtual void HandleNotify(int id, Notification code) = 0;
    virtual void HandleSize(int cx, int cy) = 0;
    virtual void HandleOk() = 0;
    virtual void HandleCancel() = 0;

protected:
    DialogHost() = default;
    DialogHost(const DialogHost&) = default;
    DialogHost& operator=(const DialogHost&) = default;
    ~DialogHost() = default;
};
