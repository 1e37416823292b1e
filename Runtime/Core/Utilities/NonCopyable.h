#pragma once
// A base that forbids copying and assignment, for objects whose identity
// matters (module interfaces, owners of threads or native handles).

class NonCopyable
{
public:
    NonCopyable(const NonCopyable&) = delete;
    NonCopyable& operator=(const NonCopyable&) = delete;

protected:
    NonCopyable() = default;
    ~NonCopyable() = default;
};
