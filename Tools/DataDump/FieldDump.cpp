/*
 * Turns one object's raw bytes into readable text or JSON by walking them in step with the type
 * tree. DumpFields builds a walker for a single run, and Run visits the root's children in order,
 * since a field's position is known only after everything before it has been read. Field picks the
 * string, array, scalar or nested form of a node, and all of them move one shared read position
 * and append to one output string. The first failure is kept and stops the walk, but lists already
 * opened are still closed, so the JSON stays well formed and ends with an error record. JsonString
 * does the quoting for both styles.
 */
#include "Tools/DataDump/FieldDump.h"

#include "Runtime/Serialization/TypeTree.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
enum class ScalarKind
{
    None,
    Bool,
    Signed,
    Unsigned,
    Float,
    Double,
};

struct Scalar
{
    const char* type;
    ScalarKind kind;
    int size;
};

// Names are matched exactly and more than one may map to the same form. The size is checked
// against the tree's own byte size before a value is read, so an entry with a wrong size makes its
// fields fail rather than shift the ones after them.
constexpr Scalar kScalars[] = {
    {"bool", ScalarKind::Bool, 1},           {"char", ScalarKind::Signed, 1},
    {"SInt8", ScalarKind::Signed, 1},        {"UInt8", ScalarKind::Unsigned, 1},
    {"SInt16", ScalarKind::Signed, 2},       {"short", ScalarKind::Signed, 2},
    {"UInt16", ScalarKind::Unsigned, 2},     {"unsigned short", ScalarKind::Unsigned, 2},
    {"int", ScalarKind::Signed, 4},          {"SInt32", ScalarKind::Signed, 4},
    {"unsigned int", ScalarKind::Unsigned, 4}, {"UInt32", ScalarKind::Unsigned, 4},
    {"SInt64", ScalarKind::Signed, 8},       {"long long", ScalarKind::Signed, 8},
    {"UInt64", ScalarKind::Unsigned, 8},     {"unsigned long long", ScalarKind::Unsigned, 8},
    {"float", ScalarKind::Float, 4},         {"double", ScalarKind::Double, 8},
};

// Returns a pointer into the static table, or null for a name it does not hold. The callers turn
// null into a failure, because a field of unknown size cannot be stepped over.
const Scalar* FindScalar(const char* type)
{
    for (const Scalar& scalar : kScalars)
    {
        if (std::strcmp(scalar.type, type) == 0)
            return &scalar;
    }
    return nullptr;
}

// Holds the state of one walk. m_Position never passes m_Size: Take, Align and ArrayCount check
// before anything moves it, so the subtraction m_Size - m_Position cannot wrap around. The data is
// borrowed and must outlive the walker.
class FieldWalker
{
public:
    FieldWalker(const std::uint8_t* data, std::size_t size, std::uint64_t filePosition, bool swap,
                FieldDumpStyle style)
        : m_Data(data), m_Size(size), m_FilePosition(filePosition), m_Swap(swap), m_Json(style == FieldDumpStyle::Json)
    {
    }

    std::string Run(const TypeTree& tree)
    {
        // The root is the object itself: its children are the fields.
        const TypeTreeIterator root = tree.Root();
        if (m_Json)
            OpenList("[");
        // Depth 2 indents the fields by four spaces in text style, the same indent the error line
        // below uses.
        for (TypeTreeIterator child = root.Children(); !child.IsNull() && !m_Failed; child = child.Next())
            Field(child, 2, true);
        if (!m_Failed && (root.GetNode().m_MetaFlag & kAlignBytesFlag) != 0)
            Align();
        if (m_Json)
        {
            if (m_Failed)
            {
                // By now the nested lists have been closed, so the error becomes the last element
                // of the outermost list, with a comma if fields came before it.
                Separator();
                m_Out += "{\"error\":" + JsonString(m_Error) + "}";
            }
            CloseList("]");
        }
        else if (m_Failed)
            m_Out += "    (" + m_Error + ")\n";
        return m_Out;
    }

private:
    void Fail(const std::string& why)
    {
        // Only the first reason is kept; later failures are consequences of it and would hide
        // where the walk really stopped.
        if (!m_Failed)
            m_Error = why;
        m_Failed = true;
    }

    bool Take(void* out, std::size_t size)
    {
        // Compares with the bytes left instead of adding size to the position, so a large size
        // cannot overflow the sum. On failure neither the position nor *out changes.
        if (m_Failed || size > m_Size - m_Position)
        {
            Fail("data ends early");
            return false;
        }
        std::memcpy(out, m_Data + m_Position, size);
        // Reverses the whole value, so size must be that of a single number, never of a run of
        // elements. The bytes 00 00 00 07 become 07 00 00 00, which a little-endian machine reads
        // as 7.
        if (m_Swap && size > 1)
        {
            auto* bytes = static_cast<std::uint8_t*>(out);
            for (std::size_t i = 0; i < size / 2; ++i)
                std::swap(bytes[i], bytes[size - 1 - i]);
        }
        m_Position += size;
        return true;
    }

    // Alignment is to the absolute file position, as the reader aligns,
    // not to the object's start.
    void Align()
    {
        const std::uint64_t absolute = m_FilePosition + m_Position;
        // Rounds the file position up to a multiple of 4 and moves by the same distance. With the
        // object at file position 101 and one byte read, the absolute position is 102, it rounds
        // to 104, and m_Position goes from 1 to 3.
        const std::size_t aligned = m_Position + std::size_t(((absolute + 3) & ~std::uint64_t(3)) - absolute);
        if (aligned > m_Size)
            Fail("data ends early");
        else
            m_Position = aligned;
    }

    // JSON lists get their commas only when an element is really written,
    // so a field that fails before writing leaves no empty element.
    void Separator()
    {
        // The stack is empty in text style, where nothing opens a list, so the call then does
        // nothing.
        if (!m_ListHasElement.empty())
        {
            if (m_ListHasElement.back())
                m_Out += ",";
            m_ListHasElement.back() = true;
        }
    }
    void OpenList(const char* text)
    {
        m_Out += text;
        // The parent's flag must be set before this push, which is why JsonOpen calls Separator
        // first. Afterwards the top of the stack belongs to the new list.
        m_ListHasElement.push_back(false);
    }
    void CloseList(const char* text)
    {
        m_Out += text;
        m_ListHasElement.pop_back();
    }

    // The value of a scalar as text (JSON-compatible).
    std::string ScalarValue(const Scalar& scalar)
    {
        std::uint8_t raw[8] = {};
        // The "null" returned here is only a placeholder: callers test m_Failed before they write
        // the value.
        if (!Take(raw, std::size_t(scalar.size)))
            return "null";
        char text[64];
        switch (scalar.kind)
        {
        case ScalarKind::Bool:
            return raw[0] != 0 ? "true" : "false";
        case ScalarKind::Signed:
        {
            std::int64_t value = 0;
            if (scalar.size == 1) value = std::int8_t(raw[0]);
            // Small sizes go through a variable of their own width so that the sign carries over:
            // the two bytes FD FF give -3 and not 65533. Copying with memcpy also avoids an
            // unaligned or wrongly typed read.
            if (scalar.size == 2) { std::int16_t v; std::memcpy(&v, raw, 2); value = v; }
            if (scalar.size == 4) { std::int32_t v; std::memcpy(&v, raw, 4); value = v; }
            if (scalar.size == 8) std::memcpy(&value, raw, 8);
            std::snprintf(text, sizeof(text), "%" PRId64, value);
            return text;
        }
        case ScalarKind::Unsigned:
        {
            std::uint64_t value = 0;
            if (scalar.size == 1) value = raw[0];
            if (scalar.size == 2) { std::uint16_t v; std::memcpy(&v, raw, 2); value = v; }
            if (scalar.size == 4) { std::uint32_t v; std::memcpy(&v, raw, 4); value = v; }
            if (scalar.size == 8) std::memcpy(&value, raw, 8);
            std::snprintf(text, sizeof(text), "%" PRIu64, value);
            return text;
        }
        case ScalarKind::Float:
        {
            float value;
            std::memcpy(&value, raw, 4);
            // Nine significant digits are enough to get the same float back from the text, and
            // seventeen do the same for a double. Both leave out trailing zeros, so 3.5 prints as
            // 3.5.
            std::snprintf(text, sizeof(text), "%.9g", double(value));
            break;
        }
        case ScalarKind::Double:
        {
            double value;
            std::memcpy(&value, raw, 8);
            std::snprintf(text, sizeof(text), "%.17g", value);
            break;
        }
        case ScalarKind::None:
            return "null";
        }
        // Not-a-number and infinities are no JSON numbers.
        if (std::strpbrk(text, "ni") != nullptr)
            return m_Json ? JsonString(text) : text;
        // A real keeps its point, so -0 stays a negative zero and a whole
        // value does not read back as an integer.
        if (std::strpbrk(text, ".e") == nullptr)
            return std::string(text) + ".0";
        return text;
    }

    // The "Array" child of a string or container node, if it has exactly that shape.
    static TypeTreeIterator ArrayChild(const TypeTreeIterator& node)
    {
        const TypeTreeIterator child = node.Children();
        // The array must be the only child. A node with an array and further fields is walked as a
        // plain structure, so that those further fields are read too.
        if (child.IsNull() || child.GetNode().m_IsArray == 0 || !child.Next().IsNull())
            return TypeTreeIterator();
        return child;
    }

    // Reads an array's count and checks it against the bytes left.
    bool ArrayCount(const TypeTreeIterator& array, std::uint32_t* count)
    {
        const TypeTreeIterator sizeNode = array.Children();
        // An array node needs two children, the count and the element. This check is what lets the
        // callers use array.Children().Next() without testing it again.
        if (sizeNode.IsNull() || sizeNode.Next().IsNull())
        {
            Fail(std::string("array without size and data in ") + array.Name());
            return false;
        }
        std::int32_t stored = 0;
        if (!Take(&stored, 4))
            return false;
        const std::int32_t elementSize = sizeNode.Next().GetNode().m_ByteSize;
        // Measured after the count has been taken, so it covers the elements alone. A count of 3
        // with 4-byte elements needs 12 bytes here. Elements without a fixed positive size are
        // assumed to take at least one byte each, which still bounds the loop. The product is
        // formed in 64 bits and cannot overflow.
        const std::size_t left = m_Size - m_Position;
        // A count the remaining data cannot hold is damage, not a reason to loop.
        if (stored < 0 || (elementSize > 0 && std::uint64_t(stored) * std::uint64_t(elementSize) > left) ||
            (elementSize <= 0 && std::uint64_t(stored) > left))
        {
            Fail("array count " + std::to_string(stored) + " exceeds the data");
            return false;
        }
        *count = std::uint32_t(stored);
        return true;
    }

    void Line(int depth, const TypeTreeIterator& node, const std::string& value)
    {
        m_Out += std::string(std::size_t(depth) * 2, ' ') + node.Name() + " (" + node.Type() + ")";
        if (!value.empty())
            m_Out += " = " + value;
        m_Out += "\n";
    }

    void JsonOpen(const TypeTreeIterator& node)
    {
        Separator();
        m_Out += "{\"name\":" + JsonString(node.Name()) + ",\"type\":" + JsonString(node.Type());
    }

    // Walks one field; shown false only advances over it.
    void Field(const TypeTreeIterator& node, int depth, bool shown)
    {
        if (m_Failed)
            return;
        const TypeTreeNode& info = node.GetNode();
        const TypeTreeIterator array = ArrayChild(node);
        // The type name alone is not enough: a "string" without the array shape falls through to
        // the other forms.
        const bool isString = std::strcmp(node.Type(), "string") == 0 && !array.IsNull();
        if (isString)
            StringField(node, array, depth, shown);
        else if (info.m_IsArray != 0)
            ArrayField(node, node, depth, shown);
        else if (!array.IsNull())
            ArrayField(node, array, depth, shown);
        else if (node.Children().IsNull())
        {
            const Scalar* scalar = FindScalar(node.Type());
            // If the tree's size differs from the table's, reading either size could put every
            // later field at the wrong place, so the walk stops instead.
            if (scalar == nullptr || scalar->size != info.m_ByteSize)
            {
                Fail(std::string("unknown field type ") + node.Type());
                return;
            }
            const std::string value = ScalarValue(*scalar);
            if (shown && !m_Failed)
            {
                if (m_Json)
                {
                    JsonOpen(node);
                    m_Out += ",\"value\":" + value + "}";
                }
                else
                    Line(depth, node, value);
            }
        }
        else
        {
            if (shown)
            {
                if (m_Json)
                {
                    JsonOpen(node);
                    OpenList(",\"fields\":[");
                }
                else
                    Line(depth, node, "");
            }
            for (TypeTreeIterator child = node.Children(); !child.IsNull() && !m_Failed; child = child.Next())
                Field(child, depth + 1, shown);
            // Runs after a failed child as well, since the list opened above has to be closed for
            // the output to parse.
            if (shown && m_Json)
                CloseList("]}");
        }
        // Alignment follows the field's data and applies to hidden fields too, otherwise the next
        // visible one would start inside the padding.
        if ((info.m_MetaFlag & kAlignBytesFlag) != 0 && !m_Failed)
            Align();
    }

    void StringField(const TypeTreeIterator& node, const TypeTreeIterator& array, int depth, bool shown)
    {
        std::uint32_t count = 0;
        if (!ArrayCount(array, &count))
            return;
        // ArrayCount has shown that at least count bytes are left, so this copy stays inside the
        // data. Elements are taken as single bytes, hence no swapping.
        std::string text(reinterpret_cast<const char*>(m_Data + m_Position), count);
        m_Position += count;
        if ((array.GetNode().m_MetaFlag & kAlignBytesFlag) != 0)
            Align();
        if (!shown || m_Failed)
            return;
        const bool cut = text.size() > kFieldDumpShownTextLength;
        if (cut)
            text.resize(kFieldDumpShownTextLength);
        if (m_Json)
        {
            JsonOpen(node);
            // The cut is at 200 bytes, and the full length is added only then; a text of exactly
            // 200 bytes is shown whole and without a length.
            m_Out += ",\"value\":" + JsonString(text) + (cut ? ",\"length\":" + std::to_string(count) : "") +
                     "}";
        }
        else
            Line(depth, node, JsonString(text) + (cut ? " ... (" + std::to_string(count) + " bytes)" : ""));
    }

    // An array field: the count, the first elements, then the rest skipped.
    void ArrayField(const TypeTreeIterator& node, const TypeTreeIterator& array, int depth, bool shown)
    {
        std::uint32_t count = 0;
        if (!ArrayCount(array, &count))
            return;
        const TypeTreeIterator element = array.Children().Next();
        const bool scalarElements = element.Children().IsNull();
        if (shown)
        {
            if (m_Json)
            {
                JsonOpen(node);
                OpenList((",\"count\":" + std::to_string(count) + ",\"items\":[").c_str());
            }
            else
                m_Out += std::string(std::size_t(depth) * 2, ' ') + node.Name() + " (" + node.Type() + ") [" +
                         std::to_string(count) + "]" + (scalarElements ? ":" : "\n");
        }
        // Elements past the shown eight are still read one by one. Their sizes may vary and each
        // may be aligned, so the end of the array cannot be computed from the count.
        for (std::uint32_t i = 0; i < count && !m_Failed; ++i)
        {
            const bool show = shown && i < kFieldDumpShownElements;
            if (scalarElements)
            {
                const Scalar* scalar = FindScalar(element.Type());
                if (scalar == nullptr || scalar->size != element.GetNode().m_ByteSize)
                {
                    Fail(std::string("unknown element type ") + element.Type());
                    break;
                }
                // The separator is written only after the read succeeded, so data that ends in the
                // middle of a list leaves no dangling comma.
                const std::string value = ScalarValue(*scalar);
                if (show && !m_Failed)
                {
                    if (m_Json)
                        Separator();
                    else
                        m_Out += " ";
                    m_Out += value;
                }
            }
            else
                Field(element, depth + 1, show);
            // Elements that are not scalars went through Field, which has already aligned them.
            if ((element.GetNode().m_MetaFlag & kAlignBytesFlag) != 0 && !m_Failed && scalarElements)
                Align();
        }
        if (shown)
        {
            if (m_Json)
                CloseList("]}");
            else
            {
                if (count > kFieldDumpShownElements)
                    m_Out += scalarElements ? " ..." : std::string(std::size_t(depth + 1) * 2, ' ') + "...\n";
                if (scalarElements)
                    m_Out += "\n";
            }
        }
        // When the field is itself the array, array and node are the same and Field aligns
        // afterwards, so it is left out here.
        if ((array.GetNode().m_MetaFlag & kAlignBytesFlag) != 0 && array != node && !m_Failed)
            Align();
    }

    const std::uint8_t* m_Data;
    std::size_t m_Size;
    std::size_t m_Position = 0;
    std::uint64_t m_FilePosition;
    bool m_Swap;
    bool m_Json;
    bool m_Failed = false;
    std::string m_Error;
    std::string m_Out;
    std::vector<bool> m_ListHasElement;
};
} // namespace

std::string DumpFields(const TypeTree& tree, const std::uint8_t* data, std::size_t size, std::uint64_t filePosition,
                       bool bigEndian, FieldDumpStyle style)
{
    // The flag becomes the swap flag, which fits a little-endian host: big-endian data is reversed
    // and the rest is copied as it stands.
    return FieldWalker(data, size, filePosition, bigEndian, style).Run(tree);
}

std::string JsonString(std::string_view text)
{
    std::string out = "\"";
    for (const char character : text)
    {
        // Where char is signed, bytes from 0x80 up would be negative and be taken for control
        // characters below; the cast prevents that. Those bytes pass through unchanged.
        const unsigned char c = static_cast<unsigned char>(character);
        if (c == '"' || c == '\\')
        {
            out += '\\';
            out += char(c);
        }
        else if (c < 0x20)
        {
            char escape[8];
            std::snprintf(escape, sizeof(escape), "\\u%04x", c);
            out += escape;
        }
        else
            out += char(c);
    }
    return out + "\"";
}
