#pragma once
// Numbers read from a file that a physics library asserts on, or that would
// poison its solver, are mended where they are read: NaN and infinity take
// the field's default, a finite value outside its range the nearest bound.
// The fields mended are named in one warning when the mender goes out of
// scope, so a bad file says once what it held and plays on. A mender made
// while another is alive on the thread (a base class's part read inside the
// class's own transfer) reports into that one: one warning per object.

#include <string>

struct Vector2f;
struct Vector3f;

class StoredValueMender
{
public:
    StoredValueMender(const char* className, int instanceID);
    ~StoredValueMender();
    StoredValueMender(const StoredValueMender&) = delete;
    StoredValueMender& operator=(const StoredValueMender&) = delete;

    void InRange(float& value, float low, float high, float fallback, const char* name);
    void InRange(Vector2f& value, float low, float high, const Vector2f& fallback, const char* name);
    void InRange(Vector3f& value, float low, float high, const Vector3f& fallback, const char* name);
    void Finite(float& value, float fallback, const char* name);
    void Finite(Vector2f& value, const Vector2f& fallback, const char* name);
    void Finite(Vector3f& value, const Vector3f& fallback, const char* name);

private:
    void Note(const char* name);

    const char* m_ClassName;
    int m_InstanceID;
    StoredValueMender* m_Outer;
    std::string m_Mended;
};
