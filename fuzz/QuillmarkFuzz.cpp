// Arbitrary text as Quillmark shader source. The scanner and the grammar
// must take any bytes: no read past the text, no leak of the partly built
// tree, no crash on nesting, unclosed blocks or runaway directives.

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/InitCleanup.h"
#include "Runtime/Shaders/Parser/ParserShader.h"
#include "Runtime/Shaders/ShaderErrors.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartMainThreadMemory();
    SetConsoleStream(nullptr);
    RunInitCallbacks();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    ShaderErrors errors;
    std::unique_ptr<ParserShader> shader =
        ParseShader(reinterpret_cast<const char*>(bytes), size, 11, errors);
    (void)shader;
    return 0;
}
