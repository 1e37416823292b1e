/*
 * Declares the script API's types without defining them, so headers can use them in pointers,
 * references and function signatures without including their full headers.
 */
#pragma once
// The public types of the script-facing engine API.

namespace OrvanEngine
{
    struct Vector2;
    struct Vector3;
    struct Vector4;
    struct Matrix4x4;
    struct Quaternion;
    struct Plane;
    struct Ray;
    struct Rect;
    struct Color;
    struct Color32;
    struct Hash128;
    struct Keyframe;
    struct LayerMask;
    struct HumanLimit;
    struct HumanBone;
    class HostData;
    struct Mathf;
    struct MathfInternal;
    class FormatHelper;
}
