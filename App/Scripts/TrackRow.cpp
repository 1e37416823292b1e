/*
 * Shows a row's selection by giving its select button one of two normal sprites by name.
 */
#include "App/Scripts/TrackRow.h"

#include "App/UIToolkit/Interaction/UIButton.h"
#include "Platform/ManagedRuntime/ManagedString.h"

namespace AppScripts
{
    void TrackRow::setSelected(bool selected)
    {
        selectButton->set_normalSpriteName(Scripting::NewString(selected ? kSelectedSprite : kUnselectedSprite));
    }
}
