#pragma once
// TextAsset (class id 49): a block of text or raw bytes readable from
// scripts, and the base of the script asset and the shader, which keep their
// source text in the same field.
//
// Serialized form after the name: "m_Script" ("string", meta flags
// 0x4000001; any byte values, length-counted) and "m_PathName" ("string",
// meta flags 1), each aligned to 4 bytes after its characters. It holds no
// references. Main thread, like every object.

#include "Runtime/Core/Containers/LabelledString.h"
#include "Runtime/Objects/NamedObject.h"

#include <string>

class TextAsset : public NamedObject
{
    ORVAN_OBJECT_CLASS(TextAsset, NamedObject, 49, "TextAsset", false)
    ORVAN_DECLARE_SERIALIZE(TextAsset)

public:
    // Appended virtual operations, in this slot order.
    // m_Script becomes the text; true.
    virtual bool StoreScriptText(const char* text, std::size_t length);
    // The shader reparses its source here; a TextAsset stores it.
    virtual bool SetScriptText(const char* text, std::size_t length) { return StoreScriptText(text, length); }
    // The name the text defines: empty for a plain TextAsset.
    virtual const std::string& GetDefinedName() const;

    bool StoreScriptText(const std::string& text) { return StoreScriptText(text.data(), text.size()); }
    const LabelledString& GetScript() const { return m_Script; }
    const LabelledString& GetPathName() const { return m_PathName; }
    void SetPathName(const char* path) { m_PathName = path; }

protected:
    explicit TextAsset(MemoryLabel label);
    ~TextAsset() override = default;

    LabelledString m_Script{kMemTextAsset};
    LabelledString m_PathName{kMemTextAsset};
};

// Enters TextAsset into the class registration table (class id 49).
void RegisterTextAssetClass();
