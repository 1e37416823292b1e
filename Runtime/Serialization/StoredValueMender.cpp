/*
 * Repairs stored floats and vectors in place and gathers the names of those it changed into a
 * single warning. On each thread the outermost live instance collects the names, and instances
 * created while it lives pass theirs on to it. The warning is logged by the collector's
 * destructor, so nested instances must be destroyed before it, as scoped locals are.
 */
#include "Runtime/Serialization/StoredValueMender.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Math/Vector3f.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr float kLargest = std::numeric_limits<float>::max();

// False when value had to change.
bool Mend(float& value, float low, float high, float fallback)
{
    // Tested before the clamp, which would let NaN through and turn infinity into a bound. The
    // fallback is stored as given, without clamping.
    if (!std::isfinite(value))
    {
        value = fallback;
        return false;
    }
    const float kept = std::clamp(value, low, high);
    const bool same = kept == value;
    value = kept;
    return same;
}

thread_local StoredValueMender* t_Outermost = nullptr;
} // namespace

StoredValueMender::StoredValueMender(const char* className, int instanceID)
    : m_ClassName(className), m_InstanceID(instanceID), m_Outer(t_Outermost)
{
    if (m_Outer == nullptr)
        t_Outermost = this;
}

StoredValueMender::~StoredValueMender()
{
    if (m_Outer != nullptr)
        return;
    // Cleared before logging, so an instance created during the log call starts its own collection
    // instead of joining this one.
    t_Outermost = nullptr;
    if (m_Mended.empty())
        return;
    const std::string text = std::string(m_ClassName) + " held stored values it cannot use (" + m_Mended +
                             "): NaN and infinity read as the default, others as the nearest allowed value.";
    ReportLogEntry(text.c_str(), 0, __FILE__, __LINE__, kLogModeWarning, m_InstanceID);
}

void StoredValueMender::Note(const char* name)
{
    // m_Outer is the collector itself, so a name takes one hop however deep the nesting.
    if (m_Outer != nullptr)
        return m_Outer->Note(name);
    if (!m_Mended.empty())
        m_Mended += ", ";
    m_Mended += name;
}

void StoredValueMender::InRange(float& value, float low, float high, float fallback, const char* name)
{
    if (!Mend(value, low, high, fallback))
        Note(name);
}

// A vector with any component not a number is taken as a whole default:
// its other components are no better than noise.
void StoredValueMender::InRange(Vector2f& value, float low, float high, const Vector2f& fallback, const char* name)
{
    // The single & below runs Mend on both components, where && would stop after the first change.
    // With bounds 0 and 1, (2, -1) becomes (1, 0) and is noted once.
    if (!std::isfinite(value.x) || !std::isfinite(value.y))
        value = fallback;
    else if (Mend(value.x, low, high, fallback.x) & Mend(value.y, low, high, fallback.y))
        return;
    Note(name);
}

void StoredValueMender::InRange(Vector3f& value, float low, float high, const Vector3f& fallback, const char* name)
{
    if (!std::isfinite(value.x) || !std::isfinite(value.y) || !std::isfinite(value.z))
        value = fallback;
    else if (Mend(value.x, low, high, fallback.x) & Mend(value.y, low, high, fallback.y) &
             Mend(value.z, low, high, fallback.z))
        return;
    Note(name);
}

void StoredValueMender::Finite(float& value, float fallback, const char* name)
{
    // These bounds span every finite float, so only NaN and infinity are replaced.
    InRange(value, -kLargest, kLargest, fallback, name);
}

void StoredValueMender::Finite(Vector2f& value, const Vector2f& fallback, const char* name)
{
    InRange(value, -kLargest, kLargest, fallback, name);
}

void StoredValueMender::Finite(Vector3f& value, const Vector3f& fallback, const char* name)
{
    InRange(value, -kLargest, kLargest, fallback, name);
}
