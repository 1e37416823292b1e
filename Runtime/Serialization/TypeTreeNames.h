#pragma once
// How the names of type trees compare, shared by the type-tree reader and
// the readers of trees built in memory: two pointers into the common names
// are equal only when they are the same pointer, any other pair by content;
// null equals only null. Any thread.

bool IsTypeTreeNameEqual(const char* a, const char* b);
