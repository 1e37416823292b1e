#pragma once
// What the animation and tween players react to, what they do with an
// inactive target and after which direction of play they deactivate it.
// The deactivation values are compared with PlayDirection values as
// numbers.

#include <cstdint>

enum class ActivationRule : std::int32_t
{
    SkipWhenInactive = 0,
    ActivateThenPlay = 1,
    PlayRegardless = 2,
};

enum class DeactivationRule : std::int32_t
{
    DeactivateAfterReverse = -1,
    DoNotDeactivate = 0,
    DeactivateAfterForward = 1,
};

enum class PlayTrigger : std::int32_t
{
    OnClick = 0,
    OnHover = 1,
    OnPress = 2,
    OnHoverTrue = 3,
    OnHoverFalse = 4,
    OnPressTrue = 5,
    OnPressFalse = 6,
    OnActivate = 7,
    OnActivateTrue = 8,
    OnActivateFalse = 9,
    OnDoubleClick = 10,
    OnSelect = 11,
    OnSelectTrue = 12,
    OnSelectFalse = 13,
};
