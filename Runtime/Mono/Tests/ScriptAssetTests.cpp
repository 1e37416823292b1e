/*
 * Tests how text and script assets are stored and read back, and how scripts find their managed
 * class and are found by it. The fixture's helpers write an object to bytes and read them back in
 * three ways: directly, with swapped byte order, and through a type tree that describes the stored
 * layout. Each read also checks that all the bytes were consumed, so a wrong field size fails even
 * when the values look right. The later tests work with the MonoManager that the base fixture
 * loads, and with the script support interface.
 */
#include "Runtime/Mono/MonoScript.h"

#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Runtime/Mono/ScriptBehaviourSupport.h"
#include "Runtime/Mono/ScriptingMethodCache.h"
#include "Runtime/Mono/Tests/MonoTestSupport.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Serialization/Tests/TransferTestSupport.h"

#include <string>

namespace
{
    class ScriptAssetTest : public MonoManagerTest
    {
    protected:
        // Looks in the "Scripts" namespace, where the test scripts are registered.
        static ScriptingClassPtr Script(const char* name) { return MonoTests::FindTestClass("Scripts", name); }

        // Creates and names the script but does not call FinishLoad; a test that needs the managed
        // class resolved has to do so itself.
        static MonoScript* NewScript(const char* className, const char* nameSpace,
                                     const char* assembly = "Assembly-CSharp.dll")
        {
            auto* script = ProduceObject<MonoScript>();
            script->Init("", className, nameSpace, assembly, false);
            return script;
        }

        // Streams the object through a cached writer. The bytes are copied out after FinishWrite,
        // because until then some may still sit in the writer's cache.
        static Bytes Write(Object& object)
        {
            dynamic_array<std::uint8_t> buffer(kMemTempAlloc);
            MemoryCacheWriter cache(buffer);
            StreamWriteTransfer transfer(kNoTransferInstructionFlags);
            transfer.GetCachedWriter().BeginWrite(&cache);
            object.TransferStreamedWrite(transfer);
            (void)transfer.GetCachedWriter().FinishWrite();
            return Bytes(buffer.begin(), buffer.end());
        }

        // The transfer type selects the byte order. Objects have a separate entry point for each,
        // and the constexpr branch compiles just the one that accepts the given transfer.
        template <class Transfer>
        static void Read(const Bytes& bytes, Object& object)
        {
            dynamic_array<std::uint8_t> buffer(kMemTempAlloc);
            buffer.assign(bytes.begin(), bytes.end());
            MemoryCacheReader cache(buffer);
            Transfer transfer(kNoTransferInstructionFlags, kMemSerialization);
            transfer.GetCachedReader().BeginRead(&cache, 0, buffer.size());
            if constexpr (std::is_same_v<Transfer, StreamReadSwapTransfer>)
                object.TransferStreamedSwapRead(transfer);
            else
                object.TransferStreamedRead(transfer);
            // Catches a layout mismatch: reading a field too few or too many ends at another
            // position than the size of the data.
            EXPECT_EQ(transfer.GetCachedReader().EndRead(), bytes.size());
        }

        // Records the layout that the object has now, for use as the stored layout in
        // SafeReadObject.
        static void BuildObjectTree(Object& object, TypeTree& tree)
        {
            TypeTreeBuildTransfer transfer(tree, kNoTransferInstructionFlags);
            object.TransferTypeTree(transfer);
        }

        // Reads by the given tree instead of the object's own layout, so the two may differ. That
        // is how data of an older version gets into a current object.
        static void SafeReadObject(const TypeTree& tree, const Bytes& bytes, Object& object)
        {
            dynamic_array<std::uint8_t> buffer(kMemTempAlloc);
            buffer.assign(bytes.begin(), bytes.end());
            MemoryCacheReader cache(buffer);
            TypeTreeReadTransfer transfer;
            // BeginReading ties the transfer to the tree and yields its reader, so it has to come
            // before BeginRead attaches the bytes.
            CachedReader& reader = transfer.BeginReading(tree.Root(), 0, std::int64_t(bytes.size()),
                                                         kNoTransferInstructionFlags, kMemSerialization);
            reader.BeginRead(&cache, 0, bytes.size());
            object.TransferSafeRead(transfer);
            EXPECT_EQ(reader.EndRead(), bytes.size());
        }

        // Builds the string from pointer and size, since going by a terminator would cut the text
        // at its first zero.
        static std::string ScriptText(const TextAsset& asset)
        {
            return std::string(asset.GetScript().data(), asset.GetScript().size());
        }
    };

    // A script asset as version 1 stored it: the assembly by identifier.
    struct ScriptVersion1
    {
        // Uses the real class's type name, because the data is read into a MonoScript.
        static const char* GetTypeString() { return "MonoScript"; }
        std::string m_Name = "Mover";
        int m_ExecutionOrder = 5;
        std::string m_ClassName = "Mover";
        std::string m_AssemblyIdentifier;

        template <class TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            // Marks the layout as version 1. It holds no namespace and no assembly file name; the
            // reader has to derive both from the identifier.
            transfer.SetVersion(1);
            transfer.Transfer(m_Name, "m_Name");
            transfer.Transfer(m_ExecutionOrder, "m_ExecutionOrder");
            transfer.Transfer(m_ClassName, "m_ClassName");
            transfer.Transfer(m_AssemblyIdentifier, "m_AssemblyIdentifier");
        }
    };
}

// Checks that length-prefixed text is not cut at a zero byte, in the raw bytes and after each of
// the three reads.
TEST_F(ScriptAssetTest, TextWithZerosSurvivesEveryTransfer)
{
    auto* asset = ProduceObject<TextAsset>();
    // The explicit length is needed: without it the string would end at the zero and hold just
    // "ab".
    const std::string text("ab\0cd", 5);
    asset->StoreScriptText(text);
    asset->SetPathName("abcdefgh");
    // No name was set, so the stored name is a bare length of zero.
    EXPECT_EQ(asset->GetDefinedName(), "");

    const Bytes bytes = Write(*asset);
    // The text's length sits at bytes 4 to 7 and its five characters at 8 to 12. Three bytes of
    // padding bring the path's length to offset 16, a multiple of four.
    const Bytes expected = {0, 0, 0, 0,                         // name
                            5, 0, 0, 0, 'a', 'b', 0, 'c', 'd', 0, 0, 0, // text, 3 bytes pad
                            8, 0, 0, 0, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
    EXPECT_EQ(bytes, expected);

    auto* streamed = ProduceObject<TextAsset>();
    Read<StreamReadTransfer>(bytes, *streamed);
    EXPECT_EQ(ScriptText(*streamed), text);
    EXPECT_STREQ(streamed->GetPathName().c_str(), "abcdefgh");

    Bytes swappedBytes = bytes;
    // Swapping the outer bytes reverses these lengths, as the inner two are zero: 5, 0, 0, 0
    // becomes 0, 0, 0, 5. The name's length is zero and reads the same either way.
    std::swap(swappedBytes[4], swappedBytes[7]);
    std::swap(swappedBytes[16], swappedBytes[19]);
    auto* swapped = ProduceObject<TextAsset>();
    Read<StreamReadSwapTransfer>(swappedBytes, *swapped);
    EXPECT_EQ(ScriptText(*swapped), text);

    TypeTree tree;
    BuildObjectTree(*asset, tree);
    auto* safe = ProduceObject<TextAsset>();
    SafeReadObject(tree, bytes, *safe);
    EXPECT_EQ(ScriptText(*safe), text);
    EXPECT_STREQ(safe->GetPathName().c_str(), "abcdefgh");
}

// Stores each identifier in the old layout and reads it into a current script. "Game" has to give
// the assembly "Assembly - Game.dll" and an empty namespace, while the two special identifiers
// give an engine or editor assembly with its namespace.
TEST_F(ScriptAssetTest, Version1IdentifiersNameTheAssembly)
{
    struct Case
    {
        const char* identifier;
        const char* assembly;
        const char* nameSpace;
    };
    const Case kCases[] = {
        {"Orvan Engine Special", "OrvanEngine.dll", "OrvanEngine"},
        {"Orvan Editor Special", "OrvanEditor.dll", "OrvanEditor"},
        {"Game", "Assembly - Game.dll", ""},
    };
    for (const Case& c : kCases)
    {
        ScriptVersion1 stored;
        stored.m_AssemblyIdentifier = c.identifier;
        TypeTree tree;
        // Tree and bytes come from the same struct, so the tree describes exactly what was stored.
        BuildTree(stored, tree);
        auto* script = ProduceObject<MonoScript>();
        SafeReadObject(tree, WriteToBytes(stored), *script);
        EXPECT_EQ(script->GetAssemblyName(), c.assembly);
        EXPECT_EQ(script->GetNameSpace(), c.nameSpace);
        EXPECT_EQ(script->GetScriptClassName(), "Mover");
        EXPECT_EQ(script->GetExecutionOrder(), 5);
    }
}

// Writes one script and reads it back in all three forms, checking the values that identify the
// class and its order.
TEST_F(ScriptAssetTest, ScriptFieldsRoundTripInEveryForm)
{
    MonoScript* script = NewScript("Mover", "Game", "Game.dll");
    script->SetExecutionOrder(1);
    script->SetName("Mover");
    // The total is 65 bytes. "Mover" takes 4 bytes of length and 8 with padding, both as name and
    // as class name; "Game" takes 4 + 4 and "Game.dll" 4 + 8.
    const Bytes bytes = Write(*script);
    // Name, order, sixteen hash bytes, three strings, the flag byte.
    EXPECT_EQ(bytes.size(), 4u + 8u + 4u + 16u + 12u + 8u + 12u + 1u);

    auto* streamed = ProduceObject<MonoScript>();
    Read<StreamReadTransfer>(bytes, *streamed);
    EXPECT_EQ(streamed->GetScriptFullClassName(), "Game.Mover");
    EXPECT_EQ(streamed->GetAssemblyName(), "Game.dll");
    EXPECT_EQ(streamed->GetExecutionOrder(), 1);

    // The execution order is the only field whose bytes swap.
    Bytes swappedBytes = bytes;
    // The order follows the name, which fills bytes 0 to 11.
    std::reverse(swappedBytes.begin() + 12, swappedBytes.begin() + 16);
    // These are the length fields of the name, class name, namespace and assembly. The class name
    // starts at 32, after the sixteen hash bytes at 16 to 31, which stay as written; 32 + 12 gives
    // 44, and 44 + 8 gives 52. A change to the strings above moves these offsets.
    for (std::size_t at : {std::size_t(0), std::size_t(32), std::size_t(44), std::size_t(52)})
        std::reverse(swappedBytes.begin() + std::ptrdiff_t(at), swappedBytes.begin() + std::ptrdiff_t(at) + 4);
    auto* swapped = ProduceObject<MonoScript>();
    Read<StreamReadSwapTransfer>(swappedBytes, *swapped);
    EXPECT_EQ(swapped->GetExecutionOrder(), 1);
    EXPECT_EQ(swapped->GetScriptFullClassName(), "Game.Mover");

    TypeTree tree;
    BuildObjectTree(*script, tree);
    auto* safe = ProduceObject<MonoScript>();
    SafeReadObject(tree, bytes, *safe);
    EXPECT_EQ(safe->GetScriptFullClassName(), "Game.Mover");
    EXPECT_EQ(safe->GetExecutionOrder(), 1);
}

// Follows scripts from loading to destruction: one whose class exists, one whose class does not,
// and two created from a class.
TEST_F(ScriptAssetTest, ScriptsLoadTheirClassAndHoldItsCache)
{
    MonoScript* script = NewScript("CacheScript", "Scripts");
    script->FinishLoad(AwakeFromLoadMode::Default);
    ASSERT_EQ(script->GetClass(), Script("CacheScript"));
    EXPECT_EQ(script->GetScriptKind(), kScriptKindMonoBehaviour);
    // Manager and script must share one cache object, not hold equal copies.
    EXPECT_EQ(m_Manager->FindScriptCache(Script("CacheScript")), script->GetMethodCache());

    // A class that cannot be found is no load error: the script stays usable, with a null class
    // and its own kind and status.
    MonoScript* missing = NewScript("Nowhere", "");
    missing->FinishLoad(AwakeFromLoadMode::Default);
    EXPECT_EQ(missing->GetClass(), nullptr);
    EXPECT_EQ(missing->GetScriptKind(), kScriptKindNoClass);
    // With an empty namespace the full name has no leading dot.
    EXPECT_EQ(missing->GetScriptFullClassName(), "Nowhere");

    IScriptBehaviourSupport& support = GetScriptBehaviourSupport();
    EXPECT_EQ(support.FindScriptByClass(Script("CacheScript")), script);
    EXPECT_EQ(support.GetScriptStatus(*script), kScriptStatusValid);
    EXPECT_EQ(support.GetScriptStatus(*missing), kScriptStatusNotCompiled);

    // Goes the other way, from class to script: assembly name and kind have to be filled in from
    // the class alone.
    Object* created = support.CreateMonoScriptForClass(Script("Settings"));
    ASSERT_NE(created, nullptr);
    auto* settings = static_cast<MonoScript*>(created);
    EXPECT_EQ(settings->GetAssemblyName(), "Assembly-CSharp.dll");
    EXPECT_EQ(settings->GetScriptKind(), kScriptKindScriptableObject);
    EXPECT_EQ(support.FindScriptByClassName("Settings"), created);
    EXPECT_EQ(support.GetScriptClass(*created), Script("Settings"));
    EXPECT_FALSE(support.IsEditorScript(*created));

    // An abstract class still gets a script; just its status tells that it cannot be used as a
    // behaviour.
    Object* abstractScript = support.CreateMonoScriptForClass(Script("AbstractScript"));
    EXPECT_EQ(support.GetScriptStatus(*abstractScript), kScriptStatusAbstract);

    // The cache leaves the manager with its last holder.
    DestroyObjectHighLevel(script);
    // The destroyed script was the sole holder of this cache, so the lookup has to come back
    // empty.
    EXPECT_EQ(m_Manager->FindScriptCache(Script("CacheScript")), nullptr);
}

// Two scripts share a class name in different namespaces, so the search needs a fixed rule to
// choose between them. Neither is loaded, which shows that the search goes by the stored name.
TEST_F(ScriptAssetTest, SearchByClassNameReturnsTheLowestInstanceID)
{
    MonoScript* first = NewScript("Mover", "Alpha");
    MonoScript* second = NewScript("Mover", "Beta");
    // The expectations below rest on the later script having the lower ID, so this is asserted
    // first.
    ASSERT_LT(second->GetInstanceID(), first->GetInstanceID());
    EXPECT_EQ(m_Manager->FindMonoScriptByClassName("Mover"), second);

    // Read before the destruction, since the object must not be touched afterwards.
    const int gone = second->GetInstanceID();
    DestroyObjectHighLevel(second);
    EXPECT_EQ(m_Manager->FindMonoScriptByClassName("Mover"), first);
    // The manager's own list must drop the entry too, or a later search could reach a destroyed
    // script.
    EXPECT_EQ(m_Manager->GetScripts().count(gone), 0u);
    // An unknown name and a null class both give null.
    EXPECT_EQ(m_Manager->FindMonoScriptByClassName("Nobody"), nullptr);
    EXPECT_EQ(m_Manager->FindMonoScriptByClass(nullptr), nullptr);
}
