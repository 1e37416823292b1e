#include "Runtime/Mono/InternalCallBindings.h"

#include "Runtime/Math/Vector4f.h"
#include "Runtime/Mono/InternalCallConventions.h"
#include "Runtime/Textures/Sprite.h"

void DataUtility_INTERNAL_CALL_GetInnerUV(ScriptingObjectPtr sprite, Vector4f* result)
{
    *result = ResolveScriptingReceiver<Sprite>(sprite)->GetInnerUV();
}

void DataUtility_INTERNAL_CALL_GetOuterUV(ScriptingObjectPtr sprite, Vector4f* result)
{
    *result = ResolveScriptingReceiver<Sprite>(sprite)->GetOuterUV();
}

void DataUtility_INTERNAL_CALL_GetPadding(ScriptingObjectPtr sprite, Vector4f* result)
{
    *result = ResolveScriptingReceiver<Sprite>(sprite)->GetPadding();
}
