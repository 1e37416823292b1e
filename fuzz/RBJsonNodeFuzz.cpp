// Arbitrary bytes decoded as a web reply's body is (UTF-8, malformed bytes
// as replacement characters) and parsed into the ad client's JSON node
// tree, loosely and strictly, in the headless UI scene; the tree is
// printed compact and pretty, cloned, merged into its clone and into an
// empty node, and turned into a text map. A number past the float range is
// the one error Parse may raise, a repeated name the text map's; nothing
// else may escape.

#include "App/Scripts/Ads/RBJsonNode.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Tests/Support/UiTestScene.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace
{
void Check(bool condition)
{
    if (!condition)
        std::abort();
}

bool IsOverflow(const ThrownScriptingException& thrown)
{
    return Scripting::IsInstanceOf(thrown.GetException(), System::OverflowException::s_ScriptingClass);
}

void Exercise(const Scripting::StringRef& text, bool strict)
{
    using AdScripts::RBJsonNode;
    RBJsonNode::NodeRef node;
    try
    {
        node = RBJsonNode::Parse(text, strict);
    }
    catch (const ThrownScriptingException& thrown)
    {
        Check(IsOverflow(thrown));
        return;
    }
    const Scripting::StringRef compact = node->ToText();
    node->ToText(true);
    RBJsonNode::NodeRef clone;
    try
    {
        clone = node->Clone();
    }
    catch (const ThrownScriptingException& thrown)
    {
        // A number printed with seven digits may round past the range.
        Check(IsOverflow(thrown));
        return;
    }
    Check(clone != nullptr);
    try
    {
        clone->Merge(node);
        RBJsonNode::New()->Merge(node);
        node->ToTextMap();
    }
    catch (const ThrownScriptingException& thrown)
    {
        // Repeated member names are the text map's one error.
        Check(Scripting::IsInstanceOf(thrown.GetException(), System::ArgumentException::s_ScriptingClass));
    }
    Check(compact != nullptr);
}
} // namespace

// The headless UI scene: the node's messages go through the engine's log.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (!UiTestScene::StartRuntime("fuzz_rbjsonnode"))
        return 1;
    SetConsoleStream(nullptr);
    new UiTestScene({.createHierarchy = false});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Scripting::StringRef text = Scripting::NewString(std::string_view(reinterpret_cast<const char*>(data), size));
    Exercise(text, false);
    Exercise(text, true);
    return 0;
}
