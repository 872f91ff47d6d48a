#pragma once

// Notifications a control sends to its dialog.
enum class Notification {
    Clicked,   // a button was pressed
    SelChange, // the user chose an entry of a drop-down list
};
