#pragma once
// Forward declarations of the math value types.

struct Vector2f;
struct Vector3f;
struct Vector4f;
struct Quaternionf;
class Matrix3x3;
class Matrix4x4f;
struct Rectf;
struct AABB;
struct ColorRGBAf;
struct ColorRGBA32;
struct SphericalHarmonicsL2;
struct HalfConversionTable;
enum class RotationOrder : int;
