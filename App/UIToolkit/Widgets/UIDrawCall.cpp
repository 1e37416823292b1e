/*
 * Turns the vertex lists filled for one batch of interface quads into a mesh, and draws it with a
 * private copy of the base material whose shader variant matches the panel's clipping.
 * UpdateGeometry consumes the lists, keeps the mesh, filter and renderer in step and then calls
 * UpdateMaterials, which rebuilds the copy through CreateMaterial when the shader, base or
 * clipping has changed. When the object is about to be drawn, OnWillRenderObject writes the clip
 * regions into that copy. Draw calls come from Create and go back through Destroy, which in play
 * mode moves them between static active and inactive lists. A disabled draw call keeps its
 * material copy as a spare, so that taking it back for the same base saves making a new one.
 */
#include "App/UIToolkit/Widgets/UIDrawCall.h"
#include "App/UIToolkit/Widgets/UIPanel.h"

#include "App/UIToolkit/Widgets/LoomMath.h"
#include "App/UIToolkit/Widgets/LoomTools.h"
#include "App/UIToolkit/Widgets/ToolkitShaderNames.h"
#include "Platform/ManagedRuntime/ManagedList.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Scripts/EngineApi/Core/Application.h"
#include "Scripts/EngineApi/Core/Debug.h"
#include "Scripts/EngineApi/Core/Transform.h"
#include "Scripts/EngineApi/Math/Mathf.h"

#include <cmath>
#include <string>
#include <utility>

using namespace OrvanEngine;
using Scripting::ArrayRef;
using Scripting::Ref;
using Scripting::StringRef;

namespace
{
    StringRef Text(const std::string& text) { return Scripting::NewString(text); }

    Ref<System::Object> Message(const std::string& text) { return Ref<System::Object>(Text(text).Get()); }

    // Goes through the engine's own object test instead of a plain null comparison, because a
    // reference can outlive the engine object behind it.
    bool Alive(const Ref<Object>& object) { return Object::op_Implicit(object); }

    template <class T>
    Ref<Object> AsObject(const Ref<T>& object)
    {
        return Ref<Object>(static_cast<Object*>(object.Get()));
    }

    // Gives the capacity of the list, not its size. UpdateGeometry compares capacities to decide
    // whether the raw buffers can be handed to the mesh whole.
    template <class T>
    std::int32_t StorageLength(const Ref<FastList<T>>& list)
    {
        return list->buffer.IsNull() ? 0 : list->buffer.Length();
    }

    // Clip range in the shaders' form: position times the scale plus the
    // offset gives -1..1 across the region.
    Vector4 ClipRangeVector(Vector4 cr)
    {
        // The range holds the centre in x, y and half the extent in z, w. With a centre of 100 and
        // a half width of 200 the scale is 0.005 and the offset -0.5, so position 300 gives 1 and
        // position -100 gives -1.
        return Vector4(-cr.x / cr.z, -cr.y / cr.w, 1.0f / cr.z, 1.0f / cr.w);
    }

    // Half the extent divided by the width of the soft edge: a half width of 200 with softness 20
    // gives 10.
    Vector2 Sharpness(Vector4 cr, Vector2 soft)
    {
        // The high default stands for a hard edge and also keeps a softness of zero or less out of
        // the division.
        Vector2 sharpness(1000.0f, 1000.0f);
        if (soft.x > 0.0f)
            sharpness.x = cr.z / soft.x;
        if (soft.y > 0.0f)
            sharpness.y = cr.w / soft.y;
        return sharpness;
    }

    // Works on native text: each material rebuild runs it, and the lookups
    // that follow want native text too.
    std::string BaseShaderName(std::string name)
    {
        if (name == ToolkitNames::kRenamedShader)
            name = ToolkitNames::kRenamedShaderTarget;
        // Strips a clip count of one digit: "Foo 2" becomes "Foo", while "Foo 12" and "Foo 0" stay
        // as they are. It runs before the prefix and suffixes are removed, so only a count at the
        // very end of the incoming name is seen.
        if (name.size() > 2 && name[name.size() - 2] == ' ' && name.back() >= '1' && name.back() <= '9')
            name.resize(name.size() - 2);
        // CreateMaterial puts the prefix on again when it looks for a variant; left in place here
        // it would be doubled.
        if (name.starts_with(ToolkitNames::kHiddenPrefix))
            name.erase(0, ToolkitNames::kHiddenPrefixLength);
        for (const std::string& suffix :
             {std::string(ToolkitNames::kSoftClipSuffix), std::string(ToolkitNames::kTextureClipSuffix)})
        {
            // The search restarts from the beginning after each removal, so repeated suffixes go
            // too, wherever they stand in the name.
            for (std::size_t at = name.find(suffix); at != std::string::npos; at = name.find(suffix))
                name.erase(at, suffix.size());
        }
        return name;
    }
}

void UIDrawCall::Construct()
{
    // An empty depth range: the start lies above the end until real depths are stored.
    depthStart = 2147483647;
    // Written as a subtraction because 2147483648 does not fit a 32-bit int, so the lowest value
    // cannot be spelled as one negated literal.
    depthEnd = -2147483647 - 1;
    verts = FastList<Vector3>::New();
    norms = FastList<Vector3>::New();
    tans = FastList<Vector4>::New();
    uvs = FastList<Vector2>::New();
    cols = FastList<Color32>::New();
    // Makes the first UpdateMaterials build the material copy.
    mRebuildMat = true;
    mRenderQueue = 3000;
    mMadeKnown = false;
}

UIDrawCall::List<Ref<UIDrawCall>> UIDrawCall::get_activeList()
{
    if (mActiveList == nullptr)
        mActiveList = FastList<Ref<UIDrawCall>>::New();
    return mActiveList;
}

UIDrawCall::List<Ref<UIDrawCall>> UIDrawCall::get_inactiveList()
{
    if (mInactiveList == nullptr)
        mInactiveList = FastList<Ref<UIDrawCall>>::New();
    return mInactiveList;
}

// Puts the shared state back to "not made yet". The list getters, BuildIndexBuffer and
// MainTextureID each create their part again on the next use; the clip property ids are filled
// again by the next Awake.
void UIDrawCall::ResetStatics()
{
    mActiveList = nullptr;
    mInactiveList = nullptr;
    mCache = nullptr;
    ClipRange = ArrayRef<std::int32_t>();
    ClipArgs = ArrayRef<std::int32_t>();
    mMainTextureID = -1;
}

std::int32_t UIDrawCall::MainTextureID()
{
    // -1 marks an id that has not been looked up yet.
    if (mMainTextureID == -1)
        mMainTextureID = Shader::PropertyToID(Text(ToolkitNames::kMainTextureProperty));
    return mMainTextureID;
}

void UIDrawCall::set_renderQueue(std::int32_t value)
{
    if (mRenderQueue == value)
        return;
    mRenderQueue = value;
    // Without a copy the value just waits in mRenderQueue; RebuildMaterial applies it to the next
    // copy.
    if (Alive(AsObject(mDynamicMat)))
        mDynamicMat->set_renderQueue(value);
}

// The order is held by the renderer alone, so it reads as 0 until UpdateGeometry has added one.
std::int32_t UIDrawCall::get_sortingOrder()
{
    return Alive(AsObject(mRenderer)) ? mRenderer->get_sortingOrder() : 0;
}

void UIDrawCall::set_sortingOrder(std::int32_t value)
{
    if (Alive(AsObject(mRenderer)) && mRenderer->get_sortingOrder() != value)
        mRenderer->set_sortingOrder(value);
}

// Reads the queue from the copy when there is one, since that is the value drawn with.
std::int32_t UIDrawCall::get_finalRenderQueue()
{
    return Alive(AsObject(mDynamicMat)) ? mDynamicMat->get_renderQueue() : mRenderQueue;
}

Ref<Transform> UIDrawCall::get_cachedTransform()
{
    if (!Alive(AsObject(mTrans)))
        mTrans = get_transform();
    return mTrans;
}

// Only marks the copy as outdated. The new one is made by the next UpdateMaterials, so several
// changes in a row cost one rebuild.
void UIDrawCall::set_baseMaterial(Ref<Material> value)
{
    if (Object::op_Inequality(AsObject(mMaterial), AsObject(value)))
    {
        mMaterial = value;
        mRebuildMat = true;
    }
}

// A texture needs no rebuild and is written straight into the copy. RebuildMaterial writes it
// again, but only when it is alive; otherwise the copy keeps the texture that came with its base.
void UIDrawCall::set_mainTexture(Ref<Texture> value)
{
    mTexture = value;
    if (Alive(AsObject(mDynamicMat)))
        mDynamicMat->set_mainTexture(value);
}

// Also called by CreateMaterial with the variant it has found, so mShader may hold a variant
// instead of the shader asked for, and mRebuildMat may be raised in the middle of a rebuild.
void UIDrawCall::set_shader(Ref<Shader> value)
{
    if (Object::op_Inequality(AsObject(mShader), AsObject(value)))
    {
        mShader = value;
        mRebuildMat = true;
    }
}

std::int32_t UIDrawCall::get_triangles()
{
    return mMesh != nullptr ? mTriangles : 0;
}

StringRef UIDrawCall::NormalizeShaderName(StringRef shaderName)
{
    return Text(BaseShaderName(Scripting::ToUTF8(shaderName)));
}

// Takes the spare back without any shader lookup when everything that decided its variant is
// unchanged: base material, source shader, clip count and texture clipping. On false no field has
// been touched, and CreateMaterial goes the long way.
bool UIDrawCall::TakeBackSpareAsMade(const Ref<Shader>& from, std::int32_t clipCount, bool textureClip)
{
    if (!mMadeKnown || !Alive(AsObject(mSpareMat)) || !Alive(AsObject(mMadeShader)) ||
        Object::op_Inequality(AsObject(mSpareBase), AsObject(mMaterial)) ||
        Object::op_Inequality(AsObject(mMadeFromShader), AsObject(from)) || mMadeClipCount != clipCount ||
        mMadeTextureClip != textureClip)
        return false;
    // The copy is named after its base, so a renamed base needs the full path, which sets the name
    // again.
    const StringRef baseName = mMaterial->get_name();
    if (!System::String::Equals(baseName.Get(), mMadeName.Get()))
        return false;

    // UpdateMaterials compares the clip count and texture clipping with the panel's, so they must
    // describe the copy taken back, or the next call would rebuild it.
    mClipCount = clipCount;
    mTextureClip = textureClip;
    mLegacyShader = mMadeLegacyShader;
    set_shader(mMadeShader);
    mDynamicMat = mSpareMat;
    mSpareMat = nullptr;
    mSpareBase = nullptr;
    mDynamicBase = mMaterial;
    // The base's values and keywords may have been edited since; the
    // engine's copy carries the keywords too, so the copy already has every
    // one the base has.
    mDynamicMat->CopyPropertiesFromMaterial(mMaterial);
    // The copy still has the variant; setting it again only matters where
    // it is not the base's own shader, whose values were just copied over
    // those the variant was built with.
    if (Object::op_Inequality(AsObject(mShader), AsObject(from)) ||
        Object::op_Inequality(AsObject(mShader), AsObject(mMaterial->get_shader())))
        mDynamicMat->set_shader(mShader);
    return true;
}

// Fills mDynamicMat, choosing the shader by name from the clipping of the panel.
// SpareDynamicMaterial must have run before, as RebuildMaterial does, because mDynamicMat is
// overwritten here without being released.
void UIDrawCall::CreateMaterial()
{
    // Without a panel the draw call counts as unclipped.
    const std::int32_t clipCount = panel != nullptr ? panel->get_clipCount() : 0;
    const bool textureClip = panel != nullptr && panel->mClipping == std::int32_t(Clipping::TextureMask);
    Ref<Shader> from;
    // mShader may already be a variant chosen by an earlier call. BaseShaderName reduces its name
    // to the plain one, so a change of clip count still finds the right sibling.
    if (Alive(AsObject(mShader)))
        from = mShader;
    else if (Alive(AsObject(mMaterial)))
        from = mMaterial->get_shader();
    // A full rebuild hands every draw call its copy back: one made from the
    // same base, shader and clipping needs no new lookup of its variant.
    if (Alive(AsObject(mMaterial)) && TakeBackSpareAsMade(from, clipCount, textureClip))
        return;

    // The record of the last copy is void until a new one is complete; it is written again at the
    // end of the base material path only.
    mMadeKnown = false;
    mTextureClip = false;
    mLegacyShader = false;
    mClipCount = clipCount;

    StringRef shaderName;
    if (Alive(AsObject(from)))
        shaderName = from->get_name();
    else
        shaderName = Text(ToolkitNames::kDefaultShader);
    const std::string name = BaseShaderName(Scripting::ToUTF8(shaderName));

    if (textureClip)
    {
        mTextureClip = true;
        set_shader(Shader::Find(Text(ToolkitNames::kHiddenPrefix + name + ToolkitNames::kTextureClipSuffix)));
    }
    else if (mClipCount != 0)
    {
        // With one clip region three names are tried in turn: prefix, name and " 1", then name and
        // " 1", then name with the soft clip suffix. With two or more only the first two are
        // tried.
        const std::string count = " " + std::to_string(mClipCount);
        Ref<Shader> found = Shader::Find(Text(ToolkitNames::kHiddenPrefix + name + count));
        if (!Alive(AsObject(found)))
            found = Shader::Find(Text(name + count));
        if (!Alive(AsObject(found)) && mClipCount == 1)
        {
            // Tells OnWillRenderObject to send the region through the main texture's offset and
            // scale instead of the clip properties.
            mLegacyShader = true;
            found = Shader::Find(Text(name + ToolkitNames::kSoftClipSuffix));
        }
        set_shader(found);
    }
    else
        set_shader(Shader::Find(Text(name)));

    // A variant not found falls back to the default shader; shaders loaded
    // later are looked for when the copy is next made anew.
    if (!Alive(AsObject(mShader)))
        set_shader(Shader::Find(Text(ToolkitNames::kDefaultShader)));

    if (Alive(AsObject(mMaterial)))
    {
        // The spare copy is taken back only for the material it was copied
        // from; the steps below then reset everything a fresh copy would
        // have, so base material edits still reach it.
        if (Alive(AsObject(mSpareMat)) && Object::op_Equality(AsObject(mSpareBase), AsObject(mMaterial)))
        {
            mDynamicMat = mSpareMat;
            mSpareMat = nullptr;
            mSpareBase = nullptr;
        }
        else
        {
            DropSpareMaterial();
            mDynamicMat = Material::New(mMaterial);
        }
        mDynamicBase = mMaterial;
        const StringRef baseName = mMaterial->get_name();
        mDynamicMat->set_name(Text(ToolkitNames::kObjectNamePrefix + Scripting::ToUTF8(baseName)));
        mDynamicMat->set_hideFlags(HideFlags(60));
        mDynamicMat->CopyPropertiesFromMaterial(mMaterial);
        const ArrayRef<StringRef> keywords = mMaterial->get_shaderKeywords();
        for (std::int32_t i = 0; i < keywords.Length(); ++i)
            mDynamicMat->EnableKeyword(keywords[i]);
        // The error is reached only when the default shader could not be found either.
        if (Alive(AsObject(mShader)))
            mDynamicMat->set_shader(mShader);
        else if (mClipCount != 0)
            Debug::LogError(Message(name + " shader doesn't have a clipped shader version for " +
                                    std::to_string(mClipCount) + " clip regions"));
        // Without a live shader there is nothing to take back as it was, so the next rebuild
        // repeats the lookup.
        mMadeKnown = Alive(AsObject(mShader));
        mMadeFromShader = from;
        mMadeShader = mShader;
        mMadeName = baseName;
        mMadeClipCount = mClipCount;
        mMadeTextureClip = mTextureClip;
        mMadeLegacyShader = mLegacyShader;
    }
    else
    {
        // A copy of a bare shader starts from its defaults: a spare one has
        // been written since.
        DropSpareMaterial();
        // No base is recorded, so SpareDynamicMaterial releases this copy instead of keeping it.
        mDynamicBase = nullptr;
        mDynamicMat = Material::New(mShader);
        mDynamicMat->set_name(Text(ToolkitNames::kObjectNamePrefix + Scripting::ToUTF8(mShader->get_name())));
        mDynamicMat->set_hideFlags(HideFlags(60));
    }
}

// Parks the live copy for reuse by CreateMaterial. Only a copy whose base is still alive is kept,
// because the spare is matched by its base.
void UIDrawCall::SpareDynamicMaterial()
{
    // After OnDisable there is no live copy but there may be a spare. This path leaves the spare
    // alone, so the rebuild that follows can still take it back.
    if (!Alive(AsObject(mDynamicMat)) || !Alive(AsObject(mDynamicBase)))
    {
        LoomTools::DestroyImmediateInEditor(AsObject(mDynamicMat));
        mDynamicMat = nullptr;
        mDynamicBase = nullptr;
        return;
    }
    // There is room for one spare, so the older one is released before its reference is
    // overwritten.
    DropSpareMaterial();
    mSpareMat = mDynamicMat;
    mSpareBase = mDynamicBase;
    mDynamicMat = nullptr;
    mDynamicBase = nullptr;
}

void UIDrawCall::DropSpareMaterial()
{
    LoomTools::DestroyImmediateInEditor(AsObject(mSpareMat));
    mSpareMat = nullptr;
    mSpareBase = nullptr;
}

// The order matters: the old copy is parked first so that CreateMaterial can take it back, then
// the values belonging to this draw call are put on the result, and last the renderer is pointed
// at it.
Ref<Material> UIDrawCall::RebuildMaterial()
{
    SpareDynamicMaterial();
    CreateMaterial();
    // The copy carries the values of its base, so the queue and texture of this draw call have to
    // be written again.
    mDynamicMat->set_renderQueue(mRenderQueue);
    if (Alive(AsObject(mTexture)))
        mDynamicMat->set_mainTexture(mTexture);
    if (Alive(AsObject(mRenderer)))
    {
        auto materials = ArrayRef<Ref<Material>>::New(1);
        materials[0] = mDynamicMat;
        mRenderer->set_sharedMaterials(materials);
    }
    return mDynamicMat;
}

// Brings the copy in line with the shader, base and clipping. It runs after each accepted geometry
// update and again before drawing, so a change of the panel's clip count is noticed even when the
// geometry stayed the same.
void UIDrawCall::UpdateMaterials()
{
    const bool textureMask = panel != nullptr && panel->mClipping == std::int32_t(Clipping::TextureMask);
    const std::int32_t clipCount = panel != nullptr ? panel->get_clipCount() : 0;
    if (mRebuildMat || !Alive(AsObject(mDynamicMat)) || mClipCount != clipCount || mTextureClip != textureMask)
    {
        RebuildMaterial();
        // Lowered only after the rebuild, because CreateMaterial raises it through set_shader;
        // lowered before, it would cause another rebuild on the next call.
        mRebuildMat = false;
    }
    else if (Alive(AsObject(mRenderer)) &&
             Object::op_Inequality(AsObject(mRenderer->get_sharedMaterial()), AsObject(mDynamicMat)))
    {
        auto materials = ArrayRef<Ref<Material>>::New(1);
        materials[0] = mDynamicMat;
        mRenderer->set_sharedMaterials(materials);
    }
}

// An array of exactly the used length, for when the spare capacity of a list must not reach the
// mesh.
template <class T>
ArrayRef<T> UIDrawCall::CompactCopy(List<T> list)
{
    ArrayRef<T> copy = ArrayRef<T>::New(list->size);
    for (std::int32_t i = 0; i < list->size; ++i)
        copy.Data()[i] = list->buffer.Data()[i];
    return copy;
}

// Builds the mesh from the filled lists and empties them. Positions, texture coordinates and
// colours must have equal counts that are a multiple of four; normals and tangents are passed on
// only if their buffers exist.
void UIDrawCall::UpdateGeometry(std::int32_t count)
{
    widgetCount = count;
    const std::int32_t vertexCount = verts->size;

    if (vertexCount > 0 && vertexCount == uvs->size && vertexCount == cols->size && vertexCount % 4 == 0)
    {
        if (!Alive(AsObject(mFilter)))
            mFilter = get_gameObject()->GetComponent<MeshFilter>();
        if (!Alive(AsObject(mFilter)))
            mFilter = get_gameObject()->AddComponent<MeshFilter>();

        if (vertexCount < kMaxVertices)
        {
            // Six indices for every four vertices: 8 vertices give 12.
            const std::int32_t indexCount = (vertexCount >> 1) * 3;
            bool setIndices = mIndices.IsNull() || mIndices.Length() != indexCount;

            if (!Alive(AsObject(mMesh)))
            {
                mMesh = Mesh::New();
                mMesh->set_hideFlags(HideFlags::DontSave);
                mMesh->set_name(Alive(AsObject(mMaterial))
                                    ? Text(ToolkitNames::kObjectNamePrefix + Scripting::ToUTF8(mMaterial->get_name()))
                                    : Text(ToolkitNames::kUnnamedMeshName));
                mMesh->MarkDynamic();
                // A new mesh has no triangles, even if mIndices already has the right length from
                // an earlier one.
                setIndices = true;
            }

            // The raw buffers can be handed over without copying when they all have the same
            // capacity. Vertices past the used count then reach the mesh too, but no index refers
            // to them.
            const std::int32_t storage = StorageLength(verts);
            const bool panelOrdersItself =
                panel != nullptr && panel->renderQueue != UIPanel::RenderQueue::Automatic;
            // Asks for exact copies when capacities differ or more than half the capacity is
            // unused: 20 vertices in room for 64 are trimmed, 40 are not. A panel that does not
            // use the automatic render queue is trimmed as well, unless the mesh already has as
            // many vertices as the capacity.
            const bool trim = StorageLength(uvs) != storage || StorageLength(cols) != storage ||
                              (!norms->buffer.IsNull() && norms->buffer.Length() != storage) ||
                              (!tans->buffer.IsNull() && tans->buffer.Length() != storage) ||
                              (panelOrdersItself && (!Alive(AsObject(mMesh)) || mMesh->get_vertexCount() != storage)) ||
                              vertexCount * 2 < storage;

            // Two triangles per quad, so half the vertex count: 8 vertices make 4 triangles.
            mTriangles = vertexCount >> 1;

            // The capacity may exceed the limit although the used count does not; the copies keep
            // the mesh within it.
            if (trim || storage > kMaxVertices)
            {
                // Clearing drops the triangles along with the vertices, so the indices must be set
                // again. With an unchanged vertex count the old triangles stay valid and are left
                // in place.
                if (trim || mMesh->get_vertexCount() != vertexCount)
                {
                    mMesh->Clear();
                    setIndices = true;
                }
                mMesh->set_vertices(CompactCopy(verts));
                mMesh->set_uv(CompactCopy(uvs));
                mMesh->set_colors32(CompactCopy(cols));
                if (!norms->buffer.IsNull())
                    mMesh->set_normals(CompactCopy(norms));
                if (!tans->buffer.IsNull())
                    mMesh->set_tangents(CompactCopy(tans));
            }
            else
            {
                // Here the mesh holds the whole capacity, so its vertex count is compared with
                // that and not with the used count.
                if (mMesh->get_vertexCount() != storage)
                {
                    mMesh->Clear();
                    setIndices = true;
                }
                mMesh->set_vertices(verts->buffer);
                mMesh->set_uv(uvs->buffer);
                mMesh->set_colors32(cols->buffer);
                if (!norms->buffer.IsNull())
                    mMesh->set_normals(norms->buffer);
                if (!tans->buffer.IsNull())
                    mMesh->set_tangents(tans->buffer);
            }

            // The pattern depends on the quad count alone, so indices of the right length are kept
            // until the mesh is new or was cleared.
            if (setIndices)
            {
                mIndices = BuildIndexBuffer(vertexCount, indexCount);
                mMesh->set_triangles(mIndices);
            }
            if (trim || !alwaysOnScreen)
                mMesh->RecalculateBounds();
            mFilter->set_mesh(mMesh);
        }
        else
        {
            // Nothing of an oversized batch is drawn: the previous mesh is emptied too, so that no
            // outdated geometry remains.
            mTriangles = 0;
            if (Alive(AsObject(mFilter->get_mesh())))
                mFilter->get_mesh()->Clear();
            Debug::LogError(Message("Too many vertices on one panel: " + std::to_string(vertexCount)));
        }

        if (!Alive(AsObject(mRenderer)))
            mRenderer = get_gameObject()->GetComponent<MeshRenderer>();
        if (!Alive(AsObject(mRenderer)))
            mRenderer = get_gameObject()->AddComponent<MeshRenderer>();
        UpdateMaterials();
    }
    else
    {
        // Also reached with empty lists, in which case the message reports 0 vertices. The old
        // mesh is cleared so that it does not go on being drawn.
        if (Alive(AsObject(mFilter)) && Alive(AsObject(mFilter->get_mesh())))
            mFilter->get_mesh()->Clear();
        Debug::LogError(Message("Widgets must fill their geometry with four vertices per quad; found " +
                                std::to_string(vertexCount)));
    }

    // Done on both paths, so the next fill starts from nothing even after rejected input.
    verts->Clear();
    uvs->Clear();
    cols->Clear();
    norms->Clear();
    tans->Clear();
}

// Index arrays are shared between draw calls and found by length alone, which is enough because
// equal lengths hold equal patterns. A returned array must therefore not be written to.
ArrayRef<std::int32_t> UIDrawCall::BuildIndexBuffer(std::int32_t vertexCount, std::int32_t indexCount)
{
    if (mCache == nullptr)
        mCache = Scripting::NewList<ArrayRef<std::int32_t>>();
    for (std::int32_t i = 0; i < mCache->Count(); ++i)
    {
        if ((*mCache)[i].Length() == indexCount)
            return (*mCache)[i];
    }
    ArrayRef<std::int32_t> indices = ArrayRef<std::int32_t>::New(indexCount);
    std::int32_t index = 0;
    for (std::int32_t i = 0; i < vertexCount; i += 4)
    {
        // Each quad is split along the diagonal from its first to its third vertex: quad 0 gives
        // 0, 1, 2 and 2, 3, 0, and quad 1 starts at 4.
        indices[index++] = i;
        indices[index++] = i + 1;
        indices[index++] = i + 2;
        indices[index++] = i + 2;
        indices[index++] = i + 3;
        indices[index++] = i;
    }
    // Removes the oldest entry before adding, so the cache holds at most kMaxCachedIndexBuffers
    // plus one. A draw call still using the removed array keeps it through mIndices.
    if (mCache->Count() > kMaxCachedIndexBuffers)
        mCache->RemoveAt(0);
    mCache->Add(indices);
    return indices;
}

// Materials are updated first, so that the callback and the clip values below meet the copy that
// will be drawn.
void UIDrawCall::OnWillRenderObject()
{
    UpdateMaterials();
    if (onRender != nullptr)
        onRender->Invoke(Alive(AsObject(mDynamicMat)) ? mDynamicMat : mMaterial);
    if (!Alive(AsObject(mDynamicMat)) || mClipCount == 0)
        return;

    if (mTextureClip)
    {
        // A texture mask uses the range of this panel alone, in the first slot; parent panels are
        // not walked.
        const Vector4 cr = panel->drawCallClipRange;
        mDynamicMat->SetVector(ClipRange[0], ClipRangeVector(cr));
        mDynamicMat->SetTexture(Text(ToolkitNames::kClipTextureProperty), Ref<Texture>(clipTexture.Get()));
    }
    else if (!mLegacyShader)
    {
        // Counts clipping panels only, starting with this panel and going outward, so parents
        // without clipping leave no gap in the slots.
        std::int32_t i = 0;
        for (Ref<UIPanel> p = panel; Alive(AsObject(p)); p = p->get_parentPanel())
        {
            if (!p->get_hasClipping())
                continue;
            Vector4 cr = p->drawCallClipRange;
            float angle = 0.0f;
            if (Object::op_Inequality(AsObject(p), AsObject(panel)))
            {
                // Moves the parent's range into this panel's space by subtracting the panel's
                // position as seen from the parent: a centre at x 100 with the panel at x 30
                // becomes 70.
                const Vector3 pos = p->get_transform()->InverseTransformPoint(panel->get_transform()->get_position());
                cr.x -= pos.x;
                cr.y -= pos.y;
                const Vector3 v0 = p->get_transform()->get_rotation().get_eulerAngles();
                const Vector3 v1 = panel->get_transform()->get_rotation().get_eulerAngles();
                // The differences are wrapped because Euler angles jump at a full turn: 359 and 1
                // are only 2 degrees apart.
                const Vector3 diff(LoomMath::WrapAngle(v0.x - v1.x), LoomMath::WrapAngle(v0.y - v1.y),
                                   LoomMath::WrapAngle(v0.z - v1.z));
                if (std::fabs(diff.x) > 0.001f || std::fabs(diff.y) > 0.001f)
                    Debug::LogWarning(Message("Panel can only be clipped properly if X and Y rotation is left at 0"),
                                      AsObject(panel));
                // Only the rotation about Z is passed on; tilt about X or Y just causes the
                // warning.
                angle = diff.z;
            }
            SetClipping(i++, cr, p->get_clipSoftness(), angle);
        }
    }
    else
    {
        const Vector4 cr = panel->drawCallClipRange;
        const Vector2 soft = panel->get_clipSoftness();
        // The same offset and scale as in ClipRangeVector, split over two material properties. No
        // rotation is sent on this path.
        mDynamicMat->set_mainTextureOffset(Vector2(-cr.x / cr.z, -cr.y / cr.w));
        mDynamicMat->set_mainTextureScale(Vector2(1.0f / cr.z, 1.0f / cr.w));
        const Vector2 sharpness = Sharpness(cr, soft);
        mDynamicMat->SetVector(Text(ToolkitNames::kLegacySharpnessProperty),
                               Vector4(sharpness.x, sharpness.y, 0.0f, 0.0f));
    }
}

// Writes one region into its pair of shader properties. The angle is in degrees.
void UIDrawCall::SetClipping(std::int32_t index, Vector4 cr, Vector2 soft, float angle)
{
    // Converts to radians and turns the sign round: 90 degrees gives a sine of -1 and a cosine
    // near 0.
    angle *= -0.017453292f;
    const Vector2 sharpness = Sharpness(cr, soft);
    // Regions beyond the available slots are dropped silently.
    if (index < ClipRange.Length())
    {
        mDynamicMat->SetVector(ClipRange[index], ClipRangeVector(cr));
        mDynamicMat->SetVector(ClipArgs[index], Vector4(sharpness.x, sharpness.y, Mathf::Sin(angle), Mathf::Cos(angle)));
    }
}

void UIDrawCall::Awake()
{
    // The property ids are shared by all draw calls, so only the first Awake after a reset looks
    // them up.
    if (ClipRange.IsNull())
    {
        ClipRange = ArrayRef<std::int32_t>::New(kClipRegions);
        ClipArgs = ArrayRef<std::int32_t>::New(kClipRegions);
        for (std::int32_t i = 0; i < kClipRegions; ++i)
        {
            ClipRange[i] = Shader::PropertyToID(Text(ToolkitNames::kClipRangeProperties[i]));
            ClipArgs[i] = Shader::PropertyToID(Text(ToolkitNames::kClipArgsProperties[i]));
        }
    }
}

void UIDrawCall::OnEnable()
{
    // OnDisable took the copy off the renderer, so it has to be assigned again even if nothing
    // else changed.
    mRebuildMat = true;
}

// Lets go of the panel, materials and textures, so that a pooled draw call does not carry its last
// user's state into the next. The mesh, filter and renderer stay for reuse.
void UIDrawCall::OnDisable()
{
    depthStart = 2147483647;
    depthEnd = -2147483647 - 1;
    panel = nullptr;
    manager = nullptr;
    mMaterial = nullptr;
    mTexture = nullptr;
    clipTexture = nullptr;
    if (Alive(AsObject(mRenderer)))
        mRenderer->set_sharedMaterials(ArrayRef<Ref<Material>>::New(0));
    // Works from mDynamicBase, so clearing mMaterial above does not cost the copy its base.
    SpareDynamicMaterial();
}

void UIDrawCall::OnDestroy()
{
    DropSpareMaterial();
    LoomTools::DestroyImmediateInEditor(AsObject(mMesh));
    mMesh = nullptr;
}

// The panel must not be null, since its layer, queue and order are read. Only manager is set here,
// not panel; until panel is set as well, the draw call is treated as unclipped.
Ref<UIDrawCall> UIDrawCall::Create(StringRef name, Ref<UIPanel> pan, Ref<Material> mat, Ref<Texture> tex,
                                   Ref<Shader> shader)
{
    Ref<UIDrawCall> dc = Create(name, mat);
    dc->get_gameObject()->set_layer(pan->get_gameObject()->get_layer());
    dc->set_baseMaterial(mat);
    dc->set_mainTexture(tex);
    dc->set_shader(shader);
    dc->set_renderQueue(pan->startingRenderQueue);
    dc->set_sortingOrder(pan->get_sortingOrder());
    dc->manager = pan;
    return dc;
}

// Takes a draw call from the pool if there is one, else makes a new game object. The material only
// guides the choice and is not assigned here.
Ref<UIDrawCall> UIDrawCall::Create(StringRef name, Ref<Material> mat)
{
    const List<Ref<UIDrawCall>> inactive = get_inactiveList();
    if (inactive->size > 0)
    {
        // A full rebuild returns every draw call to the pool and takes them
        // back in another order: the one holding this material's copy is
        // moved to the top so that the copy is not thrown away.
        if (Alive(AsObject(mat)))
        {
            Ref<UIDrawCall>* pooled = inactive->buffer.Data();
            for (std::int32_t i = inactive->size - 1; i >= 0; --i)
            {
                const Ref<UIDrawCall>& candidate = pooled[i];
                if (candidate != nullptr && Alive(AsObject(candidate->mSpareMat)) &&
                    Object::op_Equality(AsObject(candidate->mSpareBase), AsObject(mat)))
                {
                    // Pop takes the last entry, so a swap is enough; the order of the rest of the
                    // pool does not matter.
                    std::swap(pooled[i], pooled[inactive->size - 1]);
                    break;
                }
            }
        }
        Ref<UIDrawCall> dc = inactive->Pop();
        get_activeList()->Add(dc);
        if (name != nullptr)
            dc->set_name(name);
        LoomTools::SetActiveState(dc->get_gameObject(), true);
        return dc;
    }
    Ref<GameObject> go = GameObject::New(name);
    // The pool is static and outlives a scene, so its objects must survive loading another one.
    Object::DontDestroyOnLoad(AsObject(go));
    Ref<UIDrawCall> dc = go->AddComponent<UIDrawCall>();
    get_activeList()->Add(dc);
    return dc;
}

void UIDrawCall::Destroy(Ref<UIDrawCall> dc)
{
    if (!Alive(AsObject(dc)))
        return;
    dc->onRender = nullptr;
    if (Application::get_isPlaying())
    {
        // The result of the removal guards the pool: a second Destroy of the same draw call finds
        // it gone from the active list and does not add it twice.
        if (get_activeList()->Remove(dc))
        {
            // Deactivating triggers OnDisable, which parks the material copy that a later Create
            // searches for.
            LoomTools::SetActiveState(dc->get_gameObject(), false);
            get_inactiveList()->Add(dc);
        }
    }
    else
    {
        // Nothing is pooled outside play mode; the game object is destroyed instead.
        get_activeList()->Remove(dc);
        LoomTools::DestroyImmediateInEditor(AsObject(dc->get_gameObject()));
    }
}

void UIDrawCall::ClearAll()
{
    const bool playing = Application::get_isPlaying();
    const List<Ref<UIDrawCall>> active = get_activeList();
    for (std::int32_t i = active->size; i > 0;)
    {
        const Ref<UIDrawCall> dc = active->buffer[--i];
        if (!Alive(AsObject(dc)))
            continue;
        if (playing)
            LoomTools::SetActiveState(dc->get_gameObject(), false);
        else
            LoomTools::DestroyImmediateInEditor(AsObject(dc->get_gameObject()));
    }
    active->Clear();
}

void UIDrawCall::ReleaseInactive()
{
    const List<Ref<UIDrawCall>> inactive = get_inactiveList();
    for (std::int32_t i = inactive->size; i > 0;)
    {
        const Ref<UIDrawCall> dc = inactive->buffer[--i];
        if (Alive(AsObject(dc)))
            LoomTools::DestroyImmediateInEditor(AsObject(dc->get_gameObject()));
    }
    inactive->Clear();
}

void UIDrawCall::ReleaseAll()
{
    ClearAll();
    ReleaseInactive();
}

// Counts by manager, the panel given to Create, and not by the panel used for clipping. A linear
// walk over the active list.
std::int32_t UIDrawCall::Count(Ref<UIPanel> pan)
{
    std::int32_t count = 0;
    const List<Ref<UIDrawCall>> active = get_activeList();
    for (std::int32_t i = 0; i < active->size; ++i)
    {
        if (Object::op_Equality(AsObject(active->buffer[i]->manager), AsObject(pan)))
            ++count;
    }
    return count;
}
