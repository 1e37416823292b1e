#pragma once
// The data builder's procedural-texture packages: a SubstanceArchive's
// optional "substanceGraphs" is a list of graphs that the builder writes
// with the kit's package writer into the archive's package bytes:
//   {"name": prototype name,
//    "inputs": [{"uid": number, "name": text, "type": kit value type (0 to
//               5, 8 to 10), "value": optional list of up to 4 numbers}],
//    "outputs": [{"uid": number, "usage": number, "generator": "solid",
//                "gradient", "checker", "noise" or "tinted image",
//                "operands": up to 3 of {"input": uid} or
//                {"constant": list of up to 4 numbers}}]}
// The package must pass the kit's own checks (Platform/SubstanceKit).

#include <rapidjson/document.h>

#include <cstdint>
#include <string>
#include <vector>

// The package bytes, or false with reason set (": ..." after the path the
// caller names).
[[nodiscard]] bool MakeSubstancePackage(const rapidjson::Value& graphs, std::vector<std::uint8_t>* bytes,
                                        std::string* reason);
