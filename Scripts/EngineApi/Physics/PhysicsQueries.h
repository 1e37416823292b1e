#pragma once
// OrvanEngine.Physics and OrvanEngine.Physics2D, the ray and point queries
// scripts make, with OrvanEngine.RaycastHit and OrvanEngine.RaycastHit2D,
// the values the answers come back in. The script side fills in defaults
// and passes value arguments through the addresses of local copies; the
// queries run natively and write the hit records through their addresses,
// so the records keep the native layouts. A direction of length at most
// 1e-5 answers false (3D) or an empty array. Main thread only.

#include "Platform/ManagedRuntime/ManagedArray.h"
#include "Platform/ManagedRuntime/ManagedList.h"
#include "Scripts/EngineApi/Math/Quaternion.h"
#include "Scripts/EngineApi/Physics/Colliders.h"

#include <cstdint>
#include <limits>

namespace OrvanEngine
{
    // Whether a query reports trigger colliders.
    enum class QueryTriggerInteraction : std::int32_t
    {
        UseGlobal = 0,
        Ignore = 1,
        Collide = 2,
    };

    struct RaycastHit
    {
        inline static ScriptingClassPtr s_ScriptingClass = nullptr;

        Vector3 get_point() const { return m_Point; }
        Vector3 get_normal() const { return m_Normal; }
        float get_distance() const { return m_Distance; }
        // The wrapper as written, a destroyed collider's included.
        Scripting::Ref<Collider> get_collider() const { return m_Collider; }

        Vector3 m_Point;
        Vector3 m_Normal;
        std::int32_t m_TriangleIndex;
        float m_Distance;
        Vector2 m_Barycentric;
        Scripting::Ref<Collider> m_Collider;
    };

    struct RaycastHit2D
    {
        inline static ScriptingClassPtr s_ScriptingClass = nullptr;

        Vector2 get_point() const { return m_Point; }
        Vector2 get_normal() const { return m_Normal; }
        float get_fraction() const { return m_Fraction; }
        Scripting::Ref<Collider2D> get_collider() const { return m_Collider; }
        // Null when the collider is null or destroyed.
        Scripting::Ref<Rigidbody2D> get_rigidbody() const;
        // The body's transform, else the collider's; null when neither lives.
        Scripting::Ref<Transform> get_transform() const;

        Vector2 m_Centroid;
        Vector2 m_Point;
        Vector2 m_Normal;
        float m_Distance;
        float m_Fraction;
        Scripting::Ref<Collider2D> m_Collider;
    };

    class Physics : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(Physics)
    public:
        using HitArray = Scripting::ArrayRef<RaycastHit>;

        static bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hitInfo, float maxDistance,
                            std::int32_t layerMask, QueryTriggerInteraction queryTriggerInteraction)
        {
            return Internal_Raycast(origin, direction, hitInfo, maxDistance, layerMask, queryTriggerInteraction);
        }
        static bool Raycast(Ray ray, RaycastHit& hitInfo, float maxDistance, std::int32_t layerMask)
        {
            return Raycast(ray, hitInfo, maxDistance, layerMask, QueryTriggerInteraction::UseGlobal);
        }
        static bool Raycast(Ray ray, RaycastHit& hitInfo, float maxDistance, std::int32_t layerMask,
                            QueryTriggerInteraction queryTriggerInteraction)
        {
            return Raycast(ray.origin, ray.direction, hitInfo, maxDistance, layerMask, queryTriggerInteraction);
        }
        static HitArray RaycastAll(Ray ray, float maxDistance, std::int32_t layerMask)
        {
            return RaycastAll(ray, maxDistance, layerMask, QueryTriggerInteraction::UseGlobal);
        }
        static HitArray RaycastAll(Ray ray, float maxDistance, std::int32_t layerMask,
                                   QueryTriggerInteraction queryTriggerInteraction)
        {
            return RaycastAll(ray.origin, ray.direction, maxDistance, layerMask, queryTriggerInteraction);
        }
        static HitArray RaycastAll(Vector3 origin, Vector3 direction, float maxDistance, std::int32_t layerMask,
                                   QueryTriggerInteraction queryTriggerInteraction);

        static bool Internal_Raycast(Vector3 origin, Vector3 direction, RaycastHit& hitInfo, float maxDistance,
                                     std::int32_t layerMask, QueryTriggerInteraction queryTriggerInteraction);
    };

    class Physics2D : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(Physics2D)
    public:
        using HitArray = Scripting::ArrayRef<RaycastHit2D>;
        using ColliderArray = Scripting::ArrayRef<Scripting::Ref<Collider2D>>;

        static constexpr float kNegativeInfinity = -std::numeric_limits<float>::infinity();
        static constexpr float kPositiveInfinity = std::numeric_limits<float>::infinity();

        // The static initialiser's empty list.
        static void StaticConstructor();

        static RaycastHit2D Raycast(Vector2 origin, Vector2 direction, float distance, std::int32_t layerMask)
        {
            return Raycast(origin, direction, distance, layerMask, kNegativeInfinity, kPositiveInfinity);
        }
        // All zero (null collider) when nothing is hit.
        static RaycastHit2D Raycast(Vector2 origin, Vector2 direction, float distance, std::int32_t layerMask,
                                    float minDepth, float maxDepth)
        {
            RaycastHit2D hit{};
            Internal_Raycast(origin, direction, distance, layerMask, minDepth, maxDepth, hit);
            return hit;
        }
        static void Internal_Raycast(Vector2 origin, Vector2 direction, float distance, std::int32_t layerMask,
                                     float minDepth, float maxDepth, RaycastHit2D& raycastHit);
        static HitArray GetRayIntersectionAll(Ray ray, float distance, std::int32_t layerMask);
        // Any depth: -infinity to +infinity.
        static Scripting::Ref<Collider2D> OverlapPoint(Vector2 point, std::int32_t layerMask);
        static ColliderArray OverlapPointAll(Vector2 point, std::int32_t layerMask);

        static Scripting::Ref<System::Collections::Generic::List<Scripting::Ref<Rigidbody2D>>> m_LastDisabledRigidbody2D;
    };
}
