#pragma once
// Holder of the user authorization dialog: whether it should show, and its
// game object once created. The object model builds the dialog object and
// hands its script component the GUI events first.

#include <cstdint>

struct UserAuthorizationDialogHolder
{
    bool m_Show = false;
    // Instance id of the dialog's game object (the object model keeps it,
    // see Runtime/Objects/UserAuthorizationDialog.h); 0 while it does not
    // exist.
    std::int32_t m_DialogGameObject = 0;
};
