#pragma once
// Class ids of engine classes that code outside the class's own folder tests
// for, in one place. The class's own code uses its kClassID.

inline constexpr int kGameObjectClassID = 1;
inline constexpr int kComponentClassID = 2;
inline constexpr int kTransformClassID = 4;
inline constexpr int kGlobalGameManagerClassID = 6;
inline constexpr int kGameManagerClassID = 9;
inline constexpr int kCameraClassID = 20;
inline constexpr int kMaterialClassID = 21;
inline constexpr int kTextureClassID = 27;
inline constexpr int kTexture2DClassID = 28;
inline constexpr int kMeshClassID = 43;
inline constexpr int kShaderClassID = 48;
inline constexpr int kRigidbody2DClassID = 50;
inline constexpr int kCollider2DClassID = 53;
inline constexpr int kRigidbodyClassID = 54;
inline constexpr int kAnimationClipClassID = 74;
inline constexpr int kAnimatorClassID = 95;
inline constexpr int kMonoBehaviourClassID = 114;
inline constexpr int kMonoScriptClassID = 115;
inline constexpr int kFontClassID = 128;
inline constexpr int kAssetBundleClassID = 142;
inline constexpr int kSpriteClassID = 213;
inline constexpr int kCanvasClassID = 223;
inline constexpr int kRectTransformClassID = 224;
