#pragma once
// The toolkit's fixed texts that the shader assets and the tools share: the
// names the draw calls look shaders up by, the properties they write clip
// regions into, and the names they give their meshes and materials. The
// shader sources in Data/Shaders carry the same names; a test reads them
// back from there.

namespace ToolkitNames
{
    // The shader a draw call falls back to when none is found.
    inline constexpr char kDefaultShader[] = "Loom/Transparent Colored";
    // Shaders of one clip-region count are hidden variants of their base:
    // prefix + base + a space + the count (1 to 4).
    inline constexpr char kHiddenPrefix[] = "Hidden/";
    inline constexpr int kHiddenPrefixLength = 7;
    static_assert(sizeof(kHiddenPrefix) == kHiddenPrefixLength + 1);
    // The single-region variant of the older naming, and the texture-mask one.
    inline constexpr char kSoftClipSuffix[] = " (SoftClip)";
    inline constexpr char kTextureClipSuffix[] = " (TextureClip)";
    // An earlier name of the packed-font shader, read as the current one.
    inline constexpr char kRenamedShader[] = "Loom/Text (Packed)";
    inline constexpr char kRenamedShaderTarget[] = "Loom/Text Packed";
    // The other shaders the toolkit ships.
    inline constexpr char kPremultipliedShader[] = "Loom/Premultiplied Colored";
    // A shader whose name holds this draws premultiplied colours.
    inline constexpr char16_t kPremultipliedMarker[] = u"Premultiplied";
    // A font shader whose name holds this reads one glyph per colour channel.
    inline constexpr char16_t kPackedMarker[] = u"Packed";

    // Clip regions 0 to 3: (-centre / half size, 1 / half size) and
    // (sharpness x, sharpness y, sin, cos of the rotation).
    inline constexpr const char* kClipRangeProperties[4] = {"_ClipRange0", "_ClipRange1", "_ClipRange2",
                                                             "_ClipRange3"};
    inline constexpr const char* kClipArgsProperties[4] = {"_ClipArgs0", "_ClipArgs1", "_ClipArgs2", "_ClipArgs3"};
    inline constexpr char kClipTextureProperty[] = "_ClipTex";
    // The engine's main texture of a material.
    inline constexpr char kMainTextureProperty[] = "_MainTex";
    inline constexpr char kLegacySharpnessProperty[] = "_ClipSharpness";

    // Marker of the meshes and materials a draw call makes.
    inline constexpr char kObjectNamePrefix[] = "[Loom] ";
    inline constexpr char kUnnamedMeshName[] = "[Loom] Mesh";
    inline constexpr char kDrawCallMenu[] = "Loom/Internal/Draw Call";
    inline constexpr char kRootMenu[] = "Loom/UI/Root";
    inline constexpr char kWidgetMenu[] = "Loom/UI/Loom Widget";
    inline constexpr char kPanelMenu[] = "Loom/UI/Loom Panel";
    inline constexpr char kAtlasMenu[] = "Loom/UI/Atlas";
    inline constexpr char kOrthographicCameraMenu[] = "Loom/UI/Orthographic Camera";
    inline constexpr char kSpriteMenu[] = "Loom/UI/Loom Sprite";
    inline constexpr char kTextureMenu[] = "Loom/UI/Loom Texture";
    inline constexpr char kNativeSpriteMenu[] = "Loom/UI/Loom Orvan2D Sprite";
    inline constexpr char kWidgetContainerMenu[] = "Loom/Interaction/Widget Container";
    inline constexpr char kGridMenu[] = "Loom/Interaction/Grid";
    inline constexpr char kTableMenu[] = "Loom/Interaction/Table";
    inline constexpr char kWrapContentMenu[] = "Loom/Interaction/Wrap Content";
    inline constexpr char kStretchMenu[] = "Loom/UI/Stretch";
    inline constexpr char kViewportCameraMenu[] = "Loom/UI/Viewport Camera";
    inline constexpr char kAnchorMenu[] = "Loom/UI/Anchor";
    inline constexpr char kDebugMenu[] = "Loom/Internal/Debug";
    inline constexpr char kTextListMenu[] = "Loom/UI/Text List";
}
