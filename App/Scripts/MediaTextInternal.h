#pragma once
// How the script side cuts the music-library plug-in's texts apart: as the
// base library splits by a separator text, left to right, with matches that
// never overlap.

#include <string_view>
#include <vector>

namespace AppScripts::MediaText
{
    enum class EmptyPieces
    {
        Keep,
        Drop,
    };

    inline std::vector<std::string_view> Split(std::string_view text, std::string_view separator, EmptyPieces empty)
    {
        std::vector<std::string_view> pieces;
        std::size_t start = 0;
        for (;;)
        {
            const std::size_t found = text.find(separator, start);
            const std::string_view piece =
                text.substr(start, found == std::string_view::npos ? std::string_view::npos : found - start);
            if (empty == EmptyPieces::Keep || !piece.empty())
                pieces.push_back(piece);
            if (found == std::string_view::npos)
                return pieces;
            start = found + separator.size();
        }
    }
}
