/*
 * Recomputes where each registered field should lie and compares that with the recorded offsets
 * and the class's native size. CheckRegisteredLayouts walks the registered classes and passes the
 * accepted ones to CheckRegisteredLayout, which follows the base chain through RegisteredDataEnd.
 * Mismatches are gathered as text in one shared string, so a run reports all of them instead of
 * stopping at the first.
 */
#include "Platform/ManagedRuntime/Tests/ClassLayoutCheck.h"

#include "Platform/ManagedRuntime/ManagedObject.h"

#include <algorithm>

namespace RuntimeTests
{
    namespace
    {
        // Rounds up by integer division, so 13 with alignment 4 becomes 16 / 4 * 4 = 16. The
        // alignment must not be 0.
        std::size_t AlignUp(std::size_t value, std::size_t alignment)
        {
            return (value + alignment - 1) / alignment * alignment;
        }

        // End of the registered data of klass (its own and its bases'
        // fields), laid out as the C++ compiler lays out a class with a
        // vtable: fields in order at their natural alignment, a derived
        // class continuing right after its base's last field.
        std::size_t RegisteredDataEnd(ScriptingClassPtr klass, std::string& problems)
        {
            std::size_t position = kScriptingObjectHeaderSize;
            // A base without a native size has no layout to continue from, so the fields then
            // start right after the object header.
            if (!klass->m_IsValueType && klass->m_Parent != nullptr && klass->m_Parent->m_NativeSize != 0)
                position = RegisteredDataEnd(klass->m_Parent, problems);
            for (ScriptingFieldPtr field : klass->m_Fields)
            {
                position = AlignUp(position, field->m_Alignment);
                if (field->m_Offset != position)
                {
                    problems += klass->m_Namespace + "." + klass->m_Name + "." + field->m_Name + " at " +
                                std::to_string(field->m_Offset) + ", expected " + std::to_string(position) + "; ";
                }
                // Goes on from the recorded offset, not the expected one, so a single gap is
                // reported once and does not make every later field look wrong.
                position = field->m_Offset + field->m_Size;
            }
            return position;
        }
    }

    bool CheckRegisteredLayout(ScriptingClassPtr klass, std::string& problems)
    {
        if (klass->m_NativeSize == 0 || klass->m_FieldsUnlisted || klass->m_ElementClass != nullptr)
            return false;
        // An empty value type still takes the one byte the language gives every object.
        if (klass->m_IsValueType && klass->m_NativeSize == 1 && klass->m_Fields.empty())
            return false;
        std::size_t end = RegisteredDataEnd(klass, problems);
        // Keeps AlignUp from dividing by zero when no alignment was recorded.
        std::size_t alignment = std::max<std::size_t>(klass->m_NativeAlignment, 1);
        // Field offsets of a value type count from the start of its boxed form, header included,
        // but m_NativeSize leaves the header out. With a 16-byte header, two floats end at 24,
        // which matches 16 + 8.
        std::size_t expected = klass->m_IsValueType ? kScriptingObjectHeaderSize + klass->m_NativeSize : klass->m_NativeSize;
        std::size_t covered = klass->m_IsValueType
                                  ? kScriptingObjectHeaderSize + AlignUp(end - kScriptingObjectHeaderSize, alignment)
                                  : AlignUp(end, alignment);
        // Catches a field missing at the end, which shifts no later offset, unless it would fit in
        // the tail padding.
        if (covered != expected)
        {
            problems += klass->m_Namespace + "." + klass->m_Name + " covers " + std::to_string(covered) + " of " +
                        std::to_string(expected) + " bytes; ";
        }
        // True means the class was checked, not that it matched; only the text in problems tells
        // that.
        return true;
    }

    int CheckRegisteredLayouts(bool (*accept)(ScriptingClassPtr), std::string& problems)
    {
        // The walk takes a plain function and a user pointer, so the lambda can capture nothing
        // and its state travels in this struct.
        struct Walk
        {
            bool (*accept)(ScriptingClassPtr);
            std::string* problems;
            int checked;
        } walk{accept, &problems, 0};
        ForEachScriptingClass(
            [](ScriptingClassPtr klass, void* userData) {
                auto& w = *static_cast<Walk*>(userData);
                if ((w.accept == nullptr || w.accept(klass)) && CheckRegisteredLayout(klass, *w.problems))
                    ++w.checked;
            },
            &walk);
        return walk.checked;
    }
}
