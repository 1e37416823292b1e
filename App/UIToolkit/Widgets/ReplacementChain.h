#pragma once
// The walks along an asset's replacement chain (atlases and fonts): each
// asset may name another that stands in for it. Every walk is bounded by
// maxLinks so that a cycle stored in asset data cannot hang it. T answers
// get_replacement(); a replacement that is gone ends the chain.

#include "Scripts/EngineApi/Core/EngineObjects.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace ReplacementChain
{
    template <class T>
    T* Next(T* asset)
    {
        T* next = asset->get_replacement().Get();
        return OrvanEngine::Object::IsAlive(next) ? next : nullptr;
    }

    // The last asset reached within maxLinks steps.
    template <class T>
    T* Final(T* asset, std::int32_t maxLinks)
    {
        for (std::int32_t i = 0; i < maxLinks; ++i)
        {
            T* next = Next(asset);
            if (next == nullptr)
                break;
            asset = next;
        }
        return asset;
    }

    // Whether target is asset or lies on its chain within maxLinks steps.
    template <class T>
    bool Reaches(T* asset, T* target, std::int32_t maxLinks)
    {
        for (std::int32_t i = 0; i <= maxLinks && asset != nullptr; ++i)
        {
            if (asset == target)
                return true;
            asset = Next(asset);
        }
        return false;
    }

    // Calls visit on the chain from its far end back to asset, as a
    // recursion down the replacements would; a link back into the chain
    // ends it.
    template <class T, class Visit>
    void VisitFromFarEnd(T* asset, std::int32_t maxLinks, Visit visit)
    {
        std::vector<T*> chain{asset};
        while (std::int32_t(chain.size()) <= maxLinks)
        {
            T* next = Next(chain.back());
            if (next == nullptr || std::find(chain.begin(), chain.end(), next) != chain.end())
                break;
            chain.push_back(next);
        }
        for (auto it = chain.rbegin(); it != chain.rend(); ++it)
            visit(**it);
    }
}
