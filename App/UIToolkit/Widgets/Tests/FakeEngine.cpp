/*
 * Keeps an in-memory engine behind the script API: each engine object is a record in one list, and
 * its script wrapper stores the record's number in place of a native pointer. Script calls arrive
 * at the small functions below, which turn the wrapper into its record through IndexOf and At and
 * then read or change it. Draw calls also get their script messages from here when they are added,
 * switched on or off, or destroyed. Records are marked destroyed but not removed, so numbers stay
 * valid until Reset. RegisterStandIns connects the functions to the names scripts call.
 */
#include "App/UIToolkit/Widgets/Tests/FakeEngine.h"

#include "App/UIToolkit/Widgets/UIDrawCall.h"
#include "Platform/ManagedRuntime/ManagedCorlib.h"
#include "Platform/ManagedRuntime/ManagedList.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"
#include "Scripts/EngineApi/Core/Transform.h"
#include "Scripts/EngineApi/Rendering/Mesh.h"
#include "Scripts/EngineApi/Rendering/RenderingApi.h"

#include <algorithm>

namespace FakeEngine
{
    namespace
    {
        using namespace OrvanEngine;

        // Adding a record can move the whole vector. Code that creates objects therefore holds on
        // to indexes and looks the record up again, since a Record reference taken earlier may
        // dangle.
        World s_World;
        // Everything the records point at stays reachable through here.
        Scripting::Ref<System::Collections::Generic::List<Scripting::Ref<System::Object>>> s_KeepAlive;

        // Records hold raw pointers in ordinary C++ memory, so this managed list is what keeps
        // their targets from being collected. Entries are not removed one by one, and an array
        // handed over twice is simply listed twice.
        void Keep(System::Object* object)
        {
            // Made on first use, and made again after Reset has dropped it.
            if (s_KeepAlive == nullptr)
                s_KeepAlive = Scripting::NewList<Scripting::Ref<System::Object>>();
            s_KeepAlive->Add(Scripting::Ref<System::Object>(object));
        }

        // A record bound to the wrapper, which must be an engine object.
        std::size_t Bind(System::Object* wrapper, ScriptingClassPtr klass)
        {
            Record record;
            record.klass = klass;
            record.wrapper = wrapper;
            s_World.records.push_back(std::move(record));
            // The size after the push is the new record's number, so numbering starts at 1. The
            // first object gets 1 and lives in records[0]; 0 is left free to mean null or
            // destroyed.
            static_cast<Object*>(wrapper)->m_NativePointer.m_Value = std::intptr_t(s_World.records.size());
            Keep(wrapper);
            return s_World.records.size();
        }

        // Allocates and binds but runs no script constructor. AddComponent runs one itself
        // afterwards; transforms and shaders do without.
        System::Object* NewBound(ScriptingClassPtr klass)
        {
            System::Object* wrapper = NewScriptingObject(klass);
            Bind(wrapper, klass);
            return wrapper;
        }

        Record& Self(ScriptingObjectPtr self) { return Get(self); }

        bool IsA(const Record& record, ScriptingClassPtr klass)
        {
            return ScriptingClassIsSubclassOf(record.klass, klass);
        }

        // Gives null for any other kind of component, so callers can use the result as the test
        // for whether script messages are due.
        UIDrawCall* AsDrawCall(const Record& record)
        {
            return IsA(record, UIDrawCall::s_ScriptingClass) ? static_cast<UIDrawCall*>(record.wrapper) : nullptr;
        }

        // The script messages the engine sends a draw call on activation
        // changes and destruction.
        void SetActiveState(std::size_t gameObject, bool active)
        {
            Record& go = At(gameObject);
            // Setting the state it already has sends nothing, so switching an active object on
            // twice gives one OnEnable at most.
            if (go.active == active)
                return;
            // Stored before the messages go out, so a handler that asks for activeSelf already
            // sees the new state.
            go.active = active;
            for (const std::size_t component : go.components)
            {
                // A component destroyed on its own stays in the list of its game object, so it has
                // to be skipped here.
                if (UIDrawCall* dc = AsDrawCall(At(component)); dc != nullptr && !At(component).destroyed)
                    active ? dc->OnEnable() : dc->OnDisable();
            }
        }

        // Destroys a record and, for a game object, its components with it. The script messages
        // come first, while the wrapper still has its number and can call the engine; only then is
        // the record marked and the wrapper cut off.
        void DestroyRecord(std::size_t index)
        {
            Record& record = At(index);
            // A component destroyed earlier is still listed by its game object. This stops it from
            // getting OnDestroy again when the game object goes too.
            if (record.destroyed)
                return;
            if (UIDrawCall* dc = AsDrawCall(record); dc != nullptr)
            {
                // OnDisable pairs with an earlier OnEnable, so an inactive object skips it and
                // gets only OnDestroy. The owner is found by number, which still works when the
                // owner was destroyed first and its wrapper already holds 0.
                if (At(record.gameObject).active)
                    dc->OnDisable();
                dc->OnDestroy();
            }
            record.destroyed = true;
            // From now on IndexOf gives 0 for this wrapper, the same as for null.
            static_cast<Object*>(record.wrapper)->m_NativePointer.m_Value = 0;
            // Walks a copy, because destroying a component runs script code, and a record created
            // there could move the vector this list lives in. Ordinary components have an empty
            // list, so the recursion ends with them.
            const std::vector<std::size_t> components = record.components;
            for (const std::size_t component : components)
                DestroyRecord(component);
        }

        // Game objects and components.
        void CreateGameObject(ScriptingObjectPtr self, ScriptingStringPtr name)
        {
            const std::size_t go = Bind(self, GameObject::s_ScriptingClass);
            // A null name is allowed and gives the default one.
            At(go).name = name != nullptr ? ScriptingStringToUTF8(name) : "New Game Object";
            // Every game object gets its transform at once. In an empty world the game object is
            // record 1 and the transform record 2, so record 2 points back to 1, and record 1 has
            // transform 2 and the component list {2}.
            System::Object* transform = NewBound(Transform::s_ScriptingClass);
            const std::size_t t = IndexOf(transform);
            At(t).gameObject = go;
            At(go).transform = t;
            // Listed as a component as well, so that a component lookup finds the transform and
            // destroying the game object takes it along.
            At(go).components.push_back(t);
        }
        // Creates, links, constructs and then wakes the component, in that order. Only draw calls
        // receive Awake and OnEnable; other component types get their constructor and nothing
        // more.
        ScriptingObjectPtr AddComponent(ScriptingObjectPtr self, ScriptingObjectPtr type)
        {
            const ScriptingClassPtr klass = reinterpret_cast<ScriptingClassPtr>(static_cast<System::Type*>(type)->m_Class.m_Value);
            System::Object* component = NewBound(klass);
            const std::size_t go = IndexOf(self);
            // Linked before the constructor and Awake run, so both can already reach the game
            // object and the components beside them.
            At(IndexOf(component)).gameObject = go;
            At(go).components.push_back(IndexOf(component));
            RunScriptingDefaultConstructor(component);
            if (UIDrawCall* dc = AsDrawCall(At(IndexOf(component))); dc != nullptr)
            {
                // Awake runs even on an inactive game object, while OnEnable waits until SetActive
                // switches it on.
                dc->Awake();
                if (At(go).active)
                    dc->OnEnable();
            }
            return component;
        }
        // Returns its result through memory: the caller passes the address just after a
        // pointer-sized slot, and the match is written into that slot. With 8-byte pointers, an
        // address of 0x1008 means a write at 0x1000. When nothing matches, null is written, so the
        // slot never keeps an old value.
        void GetComponentFastPath(ScriptingObjectPtr self, ScriptingObjectPtr type, std::intptr_t after)
        {
            const ScriptingClassPtr klass = reinterpret_cast<ScriptingClassPtr>(static_cast<System::Type*>(type)->m_Class.m_Value);
            Record& record = Self(self);
            // Serves both GameObject and Component callers. A component first steps to its owner,
            // so the search covers everything beside it.
            const Record& go = IsA(record, GameObject::s_ScriptingClass) ? record : At(record.gameObject);
            System::Object* found = nullptr;
            for (const std::size_t component : go.components)
            {
                // The list is in the order of adding, so the earliest live match wins and the
                // transform is looked at first.
                if (!At(component).destroyed && IsA(At(component), klass))
                {
                    found = At(component).wrapper;
                    break;
                }
            }
            *reinterpret_cast<System::Object**>(after - std::intptr_t(sizeof(void*))) = found;
        }
        ScriptingObjectPtr ComponentGameObject(ScriptingObjectPtr self) { return At(Self(self).gameObject).wrapper; }
        ScriptingObjectPtr ComponentTransform(ScriptingObjectPtr self)
        {
            // Two steps: from the component to its game object, then to the transform recorded
            // there. Asked of a transform, it leads back to the same transform.
            return At(At(Self(self).gameObject).transform).wrapper;
        }
        ScriptingObjectPtr GameObjectTransform(ScriptingObjectPtr self) { return At(Self(self).transform).wrapper; }
        void SetLayer(ScriptingObjectPtr self, std::int32_t layer) { Self(self).layer = layer; }
        std::int32_t GetLayer(ScriptingObjectPtr self) { return Self(self).layer; }
        void SetActive(ScriptingObjectPtr self, std::int32_t value) { SetActiveState(IndexOf(self), value != 0); }
        std::int32_t ActiveSelf(ScriptingObjectPtr self) { return Self(self).active ? 1 : 0; }

        // Objects.
        void SetName(ScriptingObjectPtr self, ScriptingStringPtr name) { Self(self).name = ScriptingStringToUTF8(name); }
        ScriptingStringPtr GetName(ScriptingObjectPtr self) { return Scripting::NewString(Self(self).name).Get(); }
        void SetHideFlags(ScriptingObjectPtr self, std::int32_t flags) { Self(self).hideFlags = flags; }
        // Only noted for tests to read; nothing else here acts on the flag.
        void DontDestroyOnLoad(ScriptingObjectPtr object) { Self(object).keptOnLoad = true; }
        // The delay is ignored and the object is gone when the call returns, so Destroy and
        // DestroyImmediate behave alike in this world.
        void Destroy(ScriptingObjectPtr object, float) { DestroyRecord(IndexOf(object)); }
        void DestroyImmediate(ScriptingObjectPtr object, std::int32_t) { DestroyRecord(IndexOf(object)); }
        // Tests can switch this through GetWorld, and Reset puts it back to true.
        std::int32_t IsPlaying() { return s_World.playing ? 1 : 0; }
        std::int32_t IsEditor() { return 0; }

        // Transforms: no rotation is applied to points.
        void GetPosition(ScriptingObjectPtr self, Vector3* value) { *value = At(Self(self).gameObject).position; }
        // Position and rotation are stored on the game object's record, not on the transform's, so
        // tests set them there.
        void GetRotation(ScriptingObjectPtr self, Quaternion* value) { *value = At(Self(self).gameObject).rotation; }
        // Transforms here never have children.
        std::int32_t ChildCount(ScriptingObjectPtr) { return 0; }
        // Subtracts the position and nothing else: the point (5, 2, 0) seen from a transform at
        // (1, 2, 0) gives (4, 0, 0), whatever rotation is stored.
        void InverseTransformPoint(ScriptingObjectPtr self, Vector3* point, Vector3* result)
        {
            *result = Vector3::op_Subtraction(*point, At(Self(self).gameObject).position);
        }

        // Meshes.
        void MeshCreate(ScriptingObjectPtr self) { Bind(self, Mesh::s_ScriptingClass); }
        std::int32_t MeshCanAccess(ScriptingObjectPtr) { return 1; }
        // Drops the geometry but keeps the counters and the dynamic flag, so tests can count
        // clears over the life of a mesh. A channel that is not set again afterwards is missing
        // from the map.
        void MeshClear(ScriptingObjectPtr self, std::int32_t)
        {
            Record& mesh = Self(self);
            mesh.channels.clear();
            mesh.channelCounts.clear();
            mesh.vertexCount = 0;
            mesh.triangles = nullptr;
            ++mesh.clears;
        }
        std::int32_t MeshVertexCount(ScriptingObjectPtr self) { return Self(self).vertexCount; }
        void MeshMarkDynamic(ScriptingObjectPtr self) { Self(self).dynamic = true; }
        void MeshRecalculateBounds(ScriptingObjectPtr self) { ++Self(self).boundsRecalculated; }
        // Keeps the very array the script handed over, not a copy, so later writes to that array
        // show up in the record. The unnamed arguments are ignored.
        void MeshSetChannel(ScriptingObjectPtr self, std::int32_t channel, std::int32_t, std::int32_t,
                            System::Array* values, std::int32_t count)
        {
            Record& mesh = Self(self);
            mesh.channels[channel] = values;
            mesh.channelCounts[channel] = count;
            if (values != nullptr)
                Keep(values);
            // Channel 0 alone decides the vertex count. Setting it with count 4 and another
            // channel with count 6 leaves the mesh at 4 vertices.
            if (channel == 0)
                mesh.vertexCount = count;
        }
        // The integer arguments are dropped, so each call replaces the stored list as a whole.
        void MeshSetTriangles(ScriptingObjectPtr self, std::int32_t, System::Array* values, std::int32_t, std::int32_t)
        {
            Self(self).triangles = values;
            if (values != nullptr)
                Keep(values);
        }
        ScriptingObjectPtr FilterGetMesh(ScriptingObjectPtr self)
        {
            const std::size_t mesh = Self(self).mesh;
            // The test for 0 must come first, because At(0) throws. A filter still holds the
            // number of a destroyed mesh, and the second test turns that into null for the script.
            return mesh == 0 || At(mesh).destroyed ? nullptr : At(mesh).wrapper;
        }
        // A null mesh is stored as 0, which the getter reports as null again.
        void FilterSetMesh(ScriptingObjectPtr self, ScriptingObjectPtr mesh) { Self(self).mesh = IndexOf(mesh); }

        // Renderers.
        void SetSharedMaterials(ScriptingObjectPtr self, System::Array* materials)
        {
            Record& renderer = Self(self);
            // The new list replaces the old one completely. Null entries are kept as 0, so slot
            // numbers still match the script's array.
            renderer.materials.clear();
            auto list = Scripting::ArrayRef<Scripting::Ref<Material>>(materials);
            for (std::int32_t i = 0; i < list.Length(); ++i)
                renderer.materials.push_back(IndexOf(list[i].Get()));
        }
        ScriptingObjectPtr GetSharedMaterial(ScriptingObjectPtr self)
        {
            const Record& renderer = Self(self);
            // Looks at the first slot only. An empty list and a null first entry both come back as
            // null.
            return renderer.materials.empty() || renderer.materials[0] == 0 ? nullptr : At(renderer.materials[0]).wrapper;
        }
        std::int32_t GetSortingOrder(ScriptingObjectPtr self) { return Self(self).sortingOrder; }
        void SetSortingOrder(ScriptingObjectPtr self, std::int32_t value) { Self(self).sortingOrder = value; }

        // Materials and shaders.
        void MaterialWithShader(ScriptingObjectPtr self, ScriptingObjectPtr shader)
        {
            const std::size_t material = Bind(self, Material::s_ScriptingClass);
            At(material).shader = IndexOf(shader);
        }
        void MaterialWithMaterial(ScriptingObjectPtr self, ScriptingObjectPtr source)
        {
            // Copied by value on purpose: Bind adds a record, which may move the vector and would
            // leave a reference to the source dangling.
            const Record copy = Get(source);
            const std::size_t material = Bind(self, Material::s_ScriptingClass);
            // Takes over only the shader and the render queue. Colours, textures and keywords
            // travel through MaterialCopy.
            At(material).shader = copy.shader;
            At(material).renderQueue = copy.renderQueue;
        }
        ScriptingObjectPtr MaterialGetShader(ScriptingObjectPtr self)
        {
            const std::size_t shader = Self(self).shader;
            return shader == 0 ? nullptr : At(shader).wrapper;
        }
        void MaterialSetShader(ScriptingObjectPtr self, ScriptingObjectPtr shader) { Self(self).shader = IndexOf(shader); }
        std::int32_t MaterialGetQueue(ScriptingObjectPtr self) { return Self(self).renderQueue; }
        void MaterialSetQueue(ScriptingObjectPtr self, std::int32_t value) { Self(self).renderQueue = value; }
        // Replaces the colours, textures and keywords of the target. What was set there before is
        // lost, while its shader, render queue, texture offsets and scales stay as they are.
        void MaterialCopy(ScriptingObjectPtr self, ScriptingObjectPtr other)
        {
            const Record source = Get(other);
            Self(self).vectors = source.vectors;
            Self(self).textures = source.textures;
            // The engine's copy takes the keywords along.
            Self(self).keywords = source.keywords;
        }
        // Builds a new array on each call, so a script that changes it does not touch the record.
        // Without keywords the result is an array of length 0, not null.
        System::Array* MaterialKeywords(ScriptingObjectPtr self)
        {
            const std::vector<std::string> keywords = Self(self).keywords;
            auto array = Scripting::ArrayRef<Scripting::StringRef>::New(std::intptr_t(keywords.size()));
            for (std::size_t i = 0; i < keywords.size(); ++i)
                array[std::int32_t(i)] = Scripting::NewString(keywords[i]);
            return array.Get();
        }
        void MaterialEnableKeyword(ScriptingObjectPtr self, ScriptingStringPtr keyword)
        {
            // Enabling an enabled keyword changes nothing, as in the engine.
            std::vector<std::string>& keywords = Self(self).keywords;
            const std::string name = ScriptingStringToUTF8(keyword);
            // Keywords stay in the order they were first enabled, which is also the order
            // MaterialKeywords returns.
            if (std::find(keywords.begin(), keywords.end(), name) == keywords.end())
                keywords.push_back(name);
        }
        void MaterialSetColor(ScriptingObjectPtr self, std::int32_t id, Color* value) { Self(self).vectors[id] = *value; }
        void MaterialGetColor(ScriptingObjectPtr self, std::int32_t id, Color* value)
        {
            // Uses find because operator[] would insert an entry. Reading an unset colour gives a
            // default Color and leaves the map showing only what was really set.
            const auto& vectors = Self(self).vectors;
            const auto it = vectors.find(id);
            *value = it == vectors.end() ? Color{} : it->second;
        }
        void MaterialSetTexture(ScriptingObjectPtr self, std::int32_t id, ScriptingObjectPtr texture)
        {
            // A null texture is kept as an entry with value 0, so tests can tell a texture set to
            // null from one never set.
            Self(self).textures[id] = IndexOf(texture);
        }
        void MaterialSetOffset(ScriptingObjectPtr self, ScriptingStringPtr name, Vector2* value)
        {
            // Offsets and scales are stored under the property name itself, while colours and
            // textures use the number from PropertyId.
            Self(self).textureOffsets[ScriptingStringToUTF8(name)] = *value;
        }
        void MaterialSetScale(ScriptingObjectPtr self, ScriptingStringPtr name, Vector2* value)
        {
            Self(self).textureScales[ScriptingStringToUTF8(name)] = *value;
        }
        ScriptingObjectPtr ShaderFind(ScriptingStringPtr name)
        {
            const std::string text = ScriptingStringToUTF8(name);
            // Logged before the search, so failed lookups are recorded too, and repeated ones
            // appear once per call.
            s_World.shaderLookups.push_back(text);
            for (const Record& record : s_World.records)
            {
                // Only live shaders of exactly this class count. If two share a name, the one
                // added first is returned.
                if (!record.destroyed && record.klass == Shader::s_ScriptingClass && record.name == text)
                    return record.wrapper;
            }
            return nullptr;
        }
        std::int32_t PropertyToID(ScriptingStringPtr name) { return PropertyId(ScriptingStringToUTF8(name)); }

        template <class F>
        void StandIn(const char* name, F* function)
        {
            RegisterInternalCall(name, reinterpret_cast<InternalCallFunction>(function));
        }
    }

    // Gives the live world, not a snapshot. A reference to one of its records may dangle once
    // another object is created.
    World& GetWorld() { return s_World; }

    void Reset()
    {
        // Wrappers may outlive the world in script hands. Their numbers are cleared first, since
        // an old wrapper still holding 3 would otherwise act on the third record of the next
        // world.
        for (Record& record : s_World.records)
        {
            if (record.wrapper != nullptr)
                static_cast<Object*>(record.wrapper)->m_NativePointer.m_Value = 0;
        }
        // Also puts the playing flag back to true, empties the log of shader lookups and starts
        // property ids again at 1.
        s_World = World{};
        s_KeepAlive = nullptr;
    }

    // Null and destroyed wrappers both give 0. The cast is unchecked, so the argument has to be an
    // engine object.
    std::size_t IndexOf(const System::Object* wrapper)
    {
        return wrapper == nullptr ? 0 : std::size_t(static_cast<const Object*>(wrapper)->m_NativePointer.m_Value);
    }

    Record& Get(const System::Object* wrapper) { return At(IndexOf(wrapper)); }

    // Numbers start at 1, so At(1) is records[0]. For 0 the subtraction wraps round to the largest
    // value and at() throws std::out_of_range, which stops a call on a null or destroyed object
    // instead of letting it hit some other record.
    Record& At(std::size_t index) { return s_World.records.at(index - 1); }

    // A shader has to be added here before ShaderFind can return it, and again after each Reset.
    System::Object* AddShader(const std::string& name)
    {
        System::Object* shader = NewBound(Shader::s_ScriptingClass);
        Get(shader).name = name;
        return shader;
    }

    std::int32_t PropertyId(const std::string& name)
    {
        // The size is read before the insertion, so the first name gets 1 and the second 2. For a
        // known name emplace inserts nothing and returns the existing entry, so its id never
        // changes within a world.
        const auto [it, added] = s_World.propertyIds.emplace(name, std::int32_t(s_World.propertyIds.size()) + 1);
        return it->second;
    }

    // Each string must match the script method's full name exactly, in the form namespace, class,
    // two colons, method.
    void RegisterStandIns()
    {
        RegisterEngineInternalCalls();
        StandIn("OrvanEngine.GameObject::Internal_CreateGameObject", &CreateGameObject);
        StandIn("OrvanEngine.GameObject::Internal_AddComponentWithType", &AddComponent);
        // One function serves this name and the Component one below, because it checks for itself
        // which kind of object it was called on.
        StandIn("OrvanEngine.GameObject::GetComponentFastPath", &GetComponentFastPath);
        StandIn("OrvanEngine.Component::GetComponentFastPath", &GetComponentFastPath);
        StandIn("OrvanEngine.Component::get_gameObject", &ComponentGameObject);
        StandIn("OrvanEngine.Component::get_transform", &ComponentTransform);
        StandIn("OrvanEngine.GameObject::get_transform", &GameObjectTransform);
        StandIn("OrvanEngine.GameObject::set_layer", &SetLayer);
        StandIn("OrvanEngine.GameObject::get_layer", &GetLayer);
        StandIn("OrvanEngine.GameObject::SetActive", &SetActive);
        StandIn("OrvanEngine.GameObject::get_activeSelf", &ActiveSelf);
        StandIn("OrvanEngine.Object::set_name", &SetName);
        StandIn("OrvanEngine.Object::get_name", &GetName);
        StandIn("OrvanEngine.Object::set_hideFlags", &SetHideFlags);
        StandIn("OrvanEngine.Object::DontDestroyOnLoad", &DontDestroyOnLoad);
        StandIn("OrvanEngine.Object::Destroy", &Destroy);
        StandIn("OrvanEngine.Object::DestroyImmediate", &DestroyImmediate);
        StandIn("OrvanEngine.Application::get_isPlaying", &IsPlaying);
        StandIn("OrvanEngine.Application::get_isEditor", &IsEditor);
        StandIn("OrvanEngine.Transform::INTERNAL_get_position", &GetPosition);
        StandIn("OrvanEngine.Transform::INTERNAL_get_rotation", &GetRotation);
        StandIn("OrvanEngine.Transform::INTERNAL_CALL_InverseTransformPoint", &InverseTransformPoint);
        StandIn("OrvanEngine.Transform::get_childCount", &ChildCount);
        StandIn("OrvanEngine.Mesh::Internal_Create", &MeshCreate);
        StandIn("OrvanEngine.Mesh::get_canAccess", &MeshCanAccess);
        StandIn("OrvanEngine.Mesh::Clear", &MeshClear);
        StandIn("OrvanEngine.Mesh::get_vertexCount", &MeshVertexCount);
        StandIn("OrvanEngine.Mesh::MarkDynamic", &MeshMarkDynamic);
        StandIn("OrvanEngine.Mesh::RecalculateBounds", &MeshRecalculateBounds);
        StandIn("OrvanEngine.Mesh::SetArrayForChannelImpl", &MeshSetChannel);
        StandIn("OrvanEngine.Mesh::SetTrianglesImpl", &MeshSetTriangles);
        StandIn("OrvanEngine.MeshFilter::get_mesh", &FilterGetMesh);
        StandIn("OrvanEngine.MeshFilter::set_mesh", &FilterSetMesh);
        StandIn("OrvanEngine.Renderer::set_sharedMaterials", &SetSharedMaterials);
        StandIn("OrvanEngine.Renderer::get_sharedMaterial", &GetSharedMaterial);
        StandIn("OrvanEngine.Renderer::get_sortingOrder", &GetSortingOrder);
        StandIn("OrvanEngine.Renderer::set_sortingOrder", &SetSortingOrder);
        StandIn("OrvanEngine.Material::Internal_CreateWithShader", &MaterialWithShader);
        StandIn("OrvanEngine.Material::Internal_CreateWithMaterial", &MaterialWithMaterial);
        StandIn("OrvanEngine.Material::get_shader", &MaterialGetShader);
        StandIn("OrvanEngine.Material::set_shader", &MaterialSetShader);
        StandIn("OrvanEngine.Material::get_renderQueue", &MaterialGetQueue);
        StandIn("OrvanEngine.Material::set_renderQueue", &MaterialSetQueue);
        StandIn("OrvanEngine.Material::CopyPropertiesFromMaterial", &MaterialCopy);
        StandIn("OrvanEngine.Material::get_shaderKeywords", &MaterialKeywords);
        StandIn("OrvanEngine.Material::EnableKeyword", &MaterialEnableKeyword);
        StandIn("OrvanEngine.Material::INTERNAL_CALL_SetColor", &MaterialSetColor);
        StandIn("OrvanEngine.Material::INTERNAL_CALL_GetColor", &MaterialGetColor);
        StandIn("OrvanEngine.Material::SetTexture", &MaterialSetTexture);
        StandIn("OrvanEngine.Material::INTERNAL_CALL_SetTextureOffset", &MaterialSetOffset);
        StandIn("OrvanEngine.Material::INTERNAL_CALL_SetTextureScale", &MaterialSetScale);
        StandIn("OrvanEngine.Shader::Find", &ShaderFind);
        StandIn("OrvanEngine.Shader::PropertyToID", &PropertyToID);
    }
}
