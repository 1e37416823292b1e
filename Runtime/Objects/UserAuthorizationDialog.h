#pragma once
// The user authorization dialog's game object, kept by its holder: created
// while the holder's show flag is set, destroyed when it is cleared. Main
// thread only.

#include "Runtime/Core/Utilities/UserAuthorizationDialog.h"
#include "Runtime/Objects/Forward.h"

// With the show flag set: makes sure the dialog exists (a game object with a
// Transform and the "UserAuthorizationDialog" script, hide flags 1) and
// returns its script behaviour, null while the script cannot be added. With
// the flag clear: destroys the dialog when it exists and returns null.
Orvan::Component* ShowUserAuthorizationDialog(UserAuthorizationDialogHolder& holder);
