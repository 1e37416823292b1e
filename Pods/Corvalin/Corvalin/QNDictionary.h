#pragma once
// The library's dictionaries of facts and event data: texts and numbers under
// text keys, in key order (which is also the order their JSON form takes).

#include <cstdint>
#include <map>
#include <string>
#include <variant>

using QNValue = std::variant<std::string, std::int64_t>;
using QNDictionary = std::map<std::string, QNValue>;
