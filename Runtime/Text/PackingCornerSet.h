#pragma once
// PackingCornerSet: the candidate corners at which a dynamic font tries to
// place newly rendered glyphs in its texture, in the order it tries them:
// nearest the origin first (smaller x + y), ties broken by smaller x.
// Nodes live under label Font.
//
// Not synchronised: the owning font's thread (main).

#include "Runtime/Core/Containers/LabelledContainers.h"

#include <cstdint>
#include <utility>

struct PackingCorner
{
    std::int32_t x = 0;
    std::int32_t y = 0;

    bool operator==(const PackingCorner& other) const = default;
};

struct PackingCornerLess
{
    bool operator()(const PackingCorner& p, const PackingCorner& q) const
    {
        // Sums in 64 bits: corners near the int limits must not wrap.
        const std::int64_t sumP = std::int64_t(p.x) + p.y;
        const std::int64_t sumQ = std::int64_t(q.x) + q.y;
        if (sumP != sumQ)
            return sumP < sumQ;
        return p.x < q.x;
    }
};

class PackingCornerSet
{
public:
    using Set = LabelledSet<PackingCorner, kMemFont, PackingCornerLess>;
    using iterator = Set::iterator;
    using const_iterator = Set::const_iterator;

    // Inserts corner unless present; answers its node and whether it is new.
    std::pair<iterator, bool> Insert(const PackingCorner& corner) { return m_Corners.insert(corner); }
    iterator erase(const_iterator position) { return m_Corners.erase(position); }
    void clear() { m_Corners.clear(); }
    // What a font's packing starts from: the single corner (0, 0).
    void ResetToOrigin()
    {
        m_Corners.clear();
        m_Corners.insert(PackingCorner{0, 0});
    }

    iterator begin() { return m_Corners.begin(); }
    iterator end() { return m_Corners.end(); }
    const_iterator begin() const { return m_Corners.begin(); }
    const_iterator end() const { return m_Corners.end(); }
    std::size_t size() const { return m_Corners.size(); }
    bool empty() const { return m_Corners.empty(); }

private:
    Set m_Corners;
};
