#pragma once
// The toolkit's growable array. Its two fields are public because toolkit
// code hands `buffer` with `size` straight to meshes and walks `buffer` up to
// `size`; `Clear` keeps the storage so per-frame buffers allocate nothing
// once they have grown; `Sort` is an in-place stable exchange sort.
//
// One managed class per element type, registered as a constructed class of
// "FastList`1" in "Assembly-CSharp.dll" on first use. Main thread only.

#include "Platform/ManagedRuntime/ManagedArray.h"
#include "Platform/ManagedRuntime/ManagedCorlib.h"
#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"
#include "Scripts/EngineApi/Math/Color.h"
#include "Scripts/EngineApi/Math/ScriptFloat.h"
#include "Scripts/EngineApi/Math/Vectors.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

// The generic definition and the image the toolkit's classes live in.
ScriptingClassPtr GetFastListDefinition();
ScriptingImagePtr GetToolkitImage();

namespace FastListDetail
{
    template <class T>
    struct IsRef : std::false_type
    {
    };
    template <class U>
    struct IsRef<Scripting::Ref<U>> : std::true_type
    {
        using Target = U;
    };

    // The stored element's own test against the item: exact components,
    // NaN equal to NaN.
    inline bool ElementEquals(std::int32_t a, std::int32_t b) { return a == b; }
    inline bool ElementEquals(float a, float b) { return OrvanEngine::FloatEquals(a, b); }
    inline bool ElementEquals(const OrvanEngine::Vector2& a, const OrvanEngine::Vector2& b)
    {
        return ElementEquals(a.x, b.x) && ElementEquals(a.y, b.y);
    }
    inline bool ElementEquals(const OrvanEngine::Vector3& a, const OrvanEngine::Vector3& b)
    {
        return ElementEquals(a.x, b.x) && ElementEquals(a.y, b.y) && ElementEquals(a.z, b.z);
    }
    inline bool ElementEquals(const OrvanEngine::Vector4& a, const OrvanEngine::Vector4& b)
    {
        return ElementEquals(a.x, b.x) && ElementEquals(a.y, b.y) && ElementEquals(a.z, b.z) && ElementEquals(a.w, b.w);
    }
    inline bool ElementEquals(const OrvanEngine::Color& a, const OrvanEngine::Color& b)
    {
        return ElementEquals(a.r, b.r) && ElementEquals(a.g, b.g) && ElementEquals(a.b, b.b) && ElementEquals(a.a, b.a);
    }
    inline bool ElementEquals(const OrvanEngine::Color32& a, const OrvanEngine::Color32& b)
    {
        return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
    }
    // A record with every field equal: the element type supplies operator==.
    template <class T>
        requires(!IsRef<T>::value)
    bool ElementEquals(const T& a, const T& b)
    {
        return a == b;
    }
    // A present stored object asked about the item: engine objects by the
    // engine's rule, texts by content, anything else by identity.
    template <class U>
    bool ElementEquals(const Scripting::Ref<U>& stored, const Scripting::Ref<U>& item)
    {
        if (stored == nullptr)
            ThrowScriptingNullReference();
        if constexpr (std::is_base_of_v<OrvanEngine::Object, U>)
            return static_cast<OrvanEngine::Object*>(stored.Get())
                ->Equals(Scripting::Ref<System::Object>(static_cast<System::Object*>(item.Get())));
        else if constexpr (std::is_same_v<U, System::String>)
            return System::String::Equals(stored.Get(), item.Get());
        else
            return static_cast<const System::Object*>(stored.Get()) == static_cast<const System::Object*>(item.Get());
    }
    // Plain values go as one block: panels append every widget's vertices
    // this way on each rebuild, mostly one quad's four, which a fixed-size
    // copy moves without a call.
    template <class T>
    void CopyValues(T* to, const T* from, std::int32_t count)
    {
        if constexpr (std::is_trivially_copyable_v<T>)
        {
            if (count == 4)
                std::memcpy(to, from, sizeof(T) * 4);
            else
                std::memcpy(to, from, sizeof(T) * std::size_t(count));
        }
        else
        {
            for (std::int32_t i = 0; i < count; ++i)
                to[i] = from[i];
        }
    }

    // The default comparer: an absent entry equals only an absent item.
    template <class T>
    bool DefaultEquals(const T& stored, const T& item)
    {
        if constexpr (IsRef<T>::value)
        {
            if (stored == nullptr)
                return item == nullptr;
        }
        return ElementEquals(stored, item);
    }
}

template <class T>
class FastList final : public System::Object
{
public:
    inline static ScriptingClassPtr s_ScriptingClass = nullptr;
    ScriptingClassPtr GetScriptingClass() const override { return s_ScriptingClass; }

    // Only the sign of the answer matters: above zero puts left after right.
    using OrderFunc = std::int32_t (*)(T left, T right);

    static constexpr std::int32_t kFirstCapacity = 32;

    static Scripting::Ref<FastList> New();

    std::int32_t Capacity() const { return buffer.IsNull() ? 0 : buffer.Length(); }

    // Checked against the capacity only, never against `size`.
    T Get(std::int32_t index) const { return buffer[index]; }
    void Set(std::int32_t index, T value) { buffer[index] = value; }

    void Add(T item)
    {
        if (buffer.IsNull() || size == buffer.Length())
            Grow();
        buffer.Data()[size++] = item;
    }

    // The same as adding each of count items in turn, growing at most once
    // per doubling. items must not point into this list's own buffer.
    void AddRange(const T* items, std::int32_t count)
    {
        if (count <= 0)
            return;
        if (buffer.IsNull() || buffer.Length() - size < count)
            GrowFor(count);
        FastListDetail::CopyValues(buffer.Data() + size, items, count);
        size += count;
    }

    // An index outside 0..size-1 appends without an error.
    void Insert(std::int32_t index, T item)
    {
        if (buffer.IsNull() || size == buffer.Length())
            Grow();
        if (index > -1 && index < size)
        {
            T* data = buffer.Data();
            for (std::int32_t j = size; j > index; --j)
                data[j] = data[j - 1];
            data[index] = item;
            ++size;
        }
        else
            Add(item);
    }

    bool Contains(T item) const { return IndexOf(item) != -1; }

    std::int32_t IndexOf(T item) const
    {
        if (buffer.IsNull())
            return -1;
        const T* data = buffer.Data();
        for (std::int32_t i = 0; i < size; ++i)
        {
            if (FastListDetail::ElementEquals(data[i], item))
                return i;
        }
        return -1;
    }

    bool Remove(T item)
    {
        if (buffer.IsNull())
            return false;
        const T* data = buffer.Data();
        for (std::int32_t i = 0; i < size; ++i)
        {
            if (FastListDetail::DefaultEquals(data[i], item))
            {
                RemoveFrom(i);
                return true;
            }
        }
        return false;
    }

    void RemoveAt(std::int32_t index)
    {
        if (!buffer.IsNull() && index > -1 && index < size)
            RemoveFrom(index);
    }

    T Pop()
    {
        if (buffer.IsNull() || size == 0)
            return T();
        T* data = buffer.Data();
        const T item = data[--size];
        data[size] = T();
        return item;
    }

    void Trim()
    {
        if (size > 0)
        {
            if (size < buffer.Length())
            {
                Scripting::ArrayRef<T> trimmed = Scripting::ArrayRef<T>::New(size);
                for (std::int32_t i = 0; i < size; ++i)
                    trimmed.Data()[i] = buffer.Data()[i];
                buffer = trimmed;
            }
        }
        else
            buffer = Scripting::ArrayRef<T>();
    }

    // The list's own buffer, shared with the caller.
    Scripting::ArrayRef<T> ToArray()
    {
        Trim();
        return buffer;
    }

    void Clear() { size = 0; }

    void Release()
    {
        size = 0;
        buffer = Scripting::ArrayRef<T>();
    }

    // Swaps only on a strictly positive answer, so equal elements keep their
    // order. compare is any callable of (T, T) to int; a null function
    // pointer raises System.NullReferenceException at the first comparison.
    template <class F>
    void Sort(F compare)
    {
        const std::int32_t max = size - 1;
        std::int32_t start = 0;
        bool changed = true;
        while (changed)
        {
            changed = false;
            for (std::int32_t i = start; i < max; ++i)
            {
                if (Compare(compare, buffer[i], buffer[i + 1]) > 0)
                {
                    const T swap = buffer[i];
                    buffer[i] = buffer[i + 1];
                    buffer[i + 1] = swap;
                    changed = true;
                }
                else if (!changed)
                    start = i == 0 ? 0 : i - 1;
            }
        }
    }

    // Rereads `buffer` and `size` on every advance, so changes made while
    // enumerating are seen, never reported. A local object, like the
    // language's struct enumerators.
    class Enumerator
    {
    public:
        explicit Enumerator(Scripting::Ref<FastList> list) : m_List(list) {}
        bool MoveNext()
        {
            if (m_State == kFinished)
                return false;
            if (m_State == kNotStarted)
            {
                if (m_List->buffer.IsNull())
                {
                    m_State = kFinished;
                    return false;
                }
                m_State = kRunning;
                m_Position = 0;
            }
            else
                ++m_Position;
            if (m_Position < m_List->size)
            {
                m_Current = m_List->buffer[m_Position];
                return true;
            }
            m_State = kFinished;
            return false;
        }
        T Current() const { return m_Current; }
        void Dispose() { m_State = kFinished; }
        [[noreturn]] void Reset()
        {
            ThrowScriptingException(NewScriptingException(System::NotSupportedException::s_ScriptingClass, nullptr));
        }

    private:
        enum State
        {
            kNotStarted,
            kRunning,
            kFinished
        };
        Scripting::Ref<FastList> m_List;
        State m_State = kNotStarted;
        std::int32_t m_Position = 0;
        T m_Current{};
    };

    Enumerator Enumerate() { return Enumerator(Scripting::Ref<FastList>(this)); }

    Scripting::ArrayRef<T> buffer;
    std::int32_t size;

private:
    // Growing is rare once a list has been filled: kept out of the appends.
    [[gnu::noinline]] void GrowFor(std::int32_t count)
    {
        while (buffer.IsNull() || buffer.Length() - size < count)
            Grow();
    }

    void Grow()
    {
        const std::int32_t capacity =
            buffer.IsNull() ? kFirstCapacity : (buffer.Length() * 2 > kFirstCapacity ? buffer.Length() * 2 : kFirstCapacity);
        Scripting::ArrayRef<T> grown = Scripting::ArrayRef<T>::New(capacity);
        if (!buffer.IsNull() && size > 0)
        {
            // The whole old array, beyond `size` too.
            for (std::int32_t i = 0; i < buffer.Length(); ++i)
                grown.Data()[i] = buffer.Data()[i];
        }
        buffer = grown;
    }

    void RemoveFrom(std::int32_t position)
    {
        T* data = buffer.Data();
        --size;
        data[position] = T();
        for (std::int32_t j = position; j < size; ++j)
            data[j] = data[j + 1];
        data[size] = T();
    }

    template <class F>
    static std::int32_t Compare(F& compare, T left, T right)
    {
        if constexpr (std::is_pointer_v<F>)
        {
            if (compare == nullptr)
                ThrowScriptingNullReference();
        }
        return compare(left, right);
    }
};

template <class T>
ScriptingClassPtr RegisterFastListClass()
{
    static ScriptingClassPtr klass = [] {
        using ListType = FastList<T>;
        Scripting::ClassBuilder<ListType> builder(GetToolkitImage(), "", "FastList`1",
                                                  GetScriptingCorlibClasses().m_Object);
        builder.GenericInstanceOf(GetFastListDefinition(), {Scripting::ClassOf<T>::Get()});
        builder.Field("buffer", &ListType::buffer);
        builder.Field("size", &ListType::size);
        return builder.Register();
    }();
    return klass;
}

namespace Scripting
{
    template <class T>
    struct ClassOf<FastList<T>>
    {
        static ScriptingClassPtr Get() { return RegisterFastListClass<T>(); }
    };
}

template <class T>
Scripting::Ref<FastList<T>> FastList<T>::New()
{
    return Scripting::Ref<FastList<T>>(
        static_cast<FastList<T>*>(NewScriptingObject(Scripting::ClassOf<FastList<T>>::Get())));
}
