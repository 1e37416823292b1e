#pragma once
// Reads text line by line out of a byte buffer (a text asset's bytes, a byte
// array or a whole file), decoded as UTF-8, with two record formats on top:
// key = value lines into a dictionary, and comma-separated rows with quoted
// fields that may run over several lines. The reader only moves forward.
//
// Reading past the end gives none; nothing is reported. ReadCSV fills one
// class-wide list and returns it: copy the fields before the next row. Main
// thread only.

#include "App/UIToolkit/Widgets/FastList.h"
#include "Platform/ManagedRuntime/ManagedArray.h"
#include "Platform/ManagedRuntime/ManagedCollections.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Scripts/EngineApi/Core/SystemClasses.h"

#include <cstdint>

class TextAssetReader : public System::Object
{
    ORVAN_SCRIPTING_CLASS(TextAssetReader)
public:
    using Fields = FastList<Scripting::StringRef>;

    // A line starting with this is skipped by ReadDictionary.
    static constexpr char kCommentPrefix[] = "//";
    // Written in place of a line break inside a value or field.
    static constexpr char kEscapedLineBreak[] = "\\n";
    static constexpr char kLineBreak[] = "\n";
    // A doubled quote inside a quoted field stands for one quote.
    static constexpr char kEscapedQuote[] = "\"\"";
    static constexpr char kQuote[] = "\"";

    void Construct(Scripting::ArrayRef<std::uint8_t> bytes) { mBuffer = bytes; }
    void Construct(Scripting::Ref<OrvanEngine::TextAsset> asset) { mBuffer = asset->get_bytes(); }
    static Scripting::Ref<TextAssetReader> New(Scripting::ArrayRef<std::uint8_t> bytes);
    static Scripting::Ref<TextAssetReader> New(Scripting::Ref<OrvanEngine::TextAsset> asset);
    // The whole file, read until every byte has arrived. A file that cannot
    // be opened or read raises System.SystemException with the reason.
    static Scripting::Ref<TextAssetReader> Open(Scripting::StringRef path);

    bool get_canRead();
    static Scripting::StringRef DecodeLine(Scripting::ArrayRef<std::uint8_t> bytes, std::int32_t start,
                                           std::int32_t count);
    Scripting::StringRef ReadLine() { return ReadLine(true); }
    // With skipEmptyLines, control bytes (below 32) before the line are
    // passed over; spaces are kept.
    Scripting::StringRef ReadLine(bool skipEmptyLines);
    // The remaining key = value lines; a later key replaces an earlier one.
    Scripting::Ref<System::Collections::Hashtable> ReadDictionary();
    // The fields of the next row, or none when no line is left.
    Scripting::Ref<Fields> ReadCSV();

    // Forgets the field list; for a fresh start of the runtime.
    static void ResetStatics() { mTemp = nullptr; }

    Scripting::ArrayRef<std::uint8_t> mBuffer;
    std::int32_t mOffset;

    // Class-wide: the row ReadCSV hands out.
    inline static Scripting::Ref<Fields> mTemp;
};

// Registers the classes of this folder into the app's script assembly.
void RegisterToolkitTextClasses(ScriptingImagePtr image);
