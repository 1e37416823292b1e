#pragma once
// Shapes swept through the 2D world: the broad-phase proxy query, the cast
// query that keeps one hit per collider with its exact contact point, and
// the circle it sweeps. One query object serves a whole cast. Main thread
// only.

#include "Runtime/Math/Vector2f.h"
#include "Runtime/Physics2D/Physics2DQueries.h"

#include <box2d/b2_circle_shape.h>
#include <box2d/b2_collision.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_time_of_impact.h>

#include <vector>

class b2Body;

// Hears each broad-phase proxy whose box meets the query box; false stops
// the query.
class b2QueryProxyCallback
{
public:
    virtual ~b2QueryProxyCallback() = default;
    virtual bool ReportProxy(b2FixtureProxy* proxy) = 0;
};

// The proxy query the world lacks, over its broad phase.
void QueryProxies2D(b2QueryProxyCallback& callback, const b2AABB& box);

// A fixture child the cast may reach, and where the cast meets it.
struct CastCandidate2D
{
    b2FixtureProxy proxy{};
    float fraction = 0.0f;
    float distance = 0.0f;
    b2Transform castTransform;
    b2Transform bodyTransform;
};

class Cast2DQueryBase : public b2QueryProxyCallback
{
public:
    void Setup(const Vector2f& origin, const Vector2f& end, float angle, int layerMask, float minDepth,
               float maxDepth, const Collider2D* ignored, bool ignoreBody);
    // The hits nearest first, one per collider.
    void Run(std::vector<RaycastHit2D>& results);
    bool ReportProxy(b2FixtureProxy* proxy) override;

protected:
    virtual const b2Shape* GetCastShape() = 0;

private:
    void Initialise();
    // Time of impact against the candidate; false drops it.
    bool KeepCandidate(CastCandidate2D& candidate) const;
    // The impact manifold of a circle cast shape (the only kind swept).
    bool ComputeResult(const CastCandidate2D& candidate, RaycastHit2D& hit) const;

    Vector2f m_Origin{0.0f, 0.0f};
    Vector2f m_End{0.0f, 0.0f};
    float m_Angle = 0.0f;
    int m_LayerMask = -1;
    float m_MinDepth = 0.0f;
    float m_MaxDepth = 0.0f;
    const b2Shape* m_CastShape = nullptr;
    b2AABB m_Box{};
    b2Sweep m_CastSweep{};
    std::vector<CastCandidate2D> m_Candidates;
    const Collider2D* m_Ignored = nullptr;
    b2Body* m_IgnoredBody = nullptr;
    bool m_Initialised = false;
};

class CircleCast2DQuery final : public Cast2DQueryBase
{
public:
    explicit CircleCast2DQuery(float radius) : m_Radius(radius) {}

protected:
    const b2Shape* GetCastShape() override;

private:
    b2CircleShape m_Circle;
    float m_Radius;
};
