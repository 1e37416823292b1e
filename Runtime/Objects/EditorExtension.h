#pragma once
// EditorExtension: the base of every serialized scene and asset object. It
// adds nothing to Object but its class id (18); its factory makes a plain
// instance.
//
// Main thread, like every object.

#include "Runtime/Objects/ClassRegistry.h"

class EditorExtension : public Object
{
    ORVAN_OBJECT_CLASS(EditorExtension, Object, 18, "EditorExtension", false)

protected:
    explicit EditorExtension(MemoryLabel label) : Object(label) {}
    ~EditorExtension() override = default;
};
