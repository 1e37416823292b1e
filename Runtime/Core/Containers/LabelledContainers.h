#pragma once
// Standard containers and strings bound to a memory label through
// LabelledStlAllocator. The label is a template argument (kMemSTL unless
// given); an allocator built with another label can still be passed in.
//   LabelledVector<int, kMemFile> offsets;
//   LabelledMap<int, LabelledStdString<>> names(LabelledStlAllocator<...>(kMemTempAlloc));

#include "Runtime/Core/Containers/LabelledStlAllocator.h"

#include <functional>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

template <typename T, MemoryLabel Label = kMemSTL>
using LabelledVector = std::vector<T, LabelledStlAllocator<T, Label>>;

template <typename Key, typename Value, MemoryLabel Label = kMemSTL, typename Compare = std::less<Key>>
using LabelledMap = std::map<Key, Value, Compare, LabelledStlAllocator<std::pair<const Key, Value>, Label>>;

template <typename Key, MemoryLabel Label = kMemSTL, typename Compare = std::less<Key>>
using LabelledSet = std::set<Key, Compare, LabelledStlAllocator<Key, Label>>;

template <typename Key, typename Value, MemoryLabel Label = kMemSTL, typename Hash = std::hash<Key>,
          typename Equal = std::equal_to<Key>>
using LabelledUnorderedMap =
    std::unordered_map<Key, Value, Hash, Equal, LabelledStlAllocator<std::pair<const Key, Value>, Label>>;

template <MemoryLabel Label = kMemSTL>
using LabelledStdString = std::basic_string<char, std::char_traits<char>, LabelledStlAllocator<char, Label>>;
