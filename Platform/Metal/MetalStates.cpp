/*
 * Turns shader source and filled-in descriptors into state objects. Source is compiled into one
 * module that the functions made from it share, and a vertex function works out at construction
 * which attributes it reads. Pipeline creation later checks that list against the vertex
 * descriptor, so a mismatch shows up there rather than at compilation. Compilation and pipeline
 * failures return null and fill an error record if the caller gave one, while a bad sampler value
 * is reported as a validation error.
 */
#include "Platform/Metal/MetalStates.h"

#include "Platform/Metal/MetalDevice.h"
#include "Platform/Metal/MetalShaderInternal.h"

#include <set>

// Sizes are component count times component size, without padding: Half3 is 3 x 2 = 6 bytes and
// UChar3 is 3, so a stride that needs alignment must add it separately.
std::uint32_t MTLVertexFormatSize(MTLVertexFormat format)
{
    switch (format)
    {
        case MTLVertexFormat::UChar2: return 2;
        case MTLVertexFormat::UChar3: return 3;
        case MTLVertexFormat::UChar4:
        case MTLVertexFormat::UChar4Normalized:
        case MTLVertexFormat::Half2:
        case MTLVertexFormat::Float: return 4;
        case MTLVertexFormat::Half3: return 6;
        case MTLVertexFormat::Half4:
        case MTLVertexFormat::Float2: return 8;
        case MTLVertexFormat::Float3: return 12;
        case MTLVertexFormat::Float4: return 16;
        // With no default label, compilers can warn when a new format is missing here; Invalid and
        // unlisted values reach the 0 below.
        case MTLVertexFormat::Invalid: break;
    }
    return 0;
}

MTLDepthStencilState::MTLDepthStencilState(const MTLDepthStencilDescriptor& descriptor) : m_Descriptor(descriptor)
{
    setLabel(descriptor.label);
}

MTLSamplerState::MTLSamplerState(const MTLSamplerDescriptor& descriptor) : m_Descriptor(descriptor)
{
    setLabel(descriptor.label);
}

// The copied descriptor carries its own references to the vertex and fragment functions, so the
// state doesn't depend on the caller's descriptor.
MTLRenderPipelineState::MTLRenderPipelineState(const MTLRenderPipelineDescriptor& descriptor)
    : m_Descriptor(descriptor)
{
    setLabel(descriptor.label);
}

MTLFunction::MTLFunction(std::string name, MTLFunctionType type, std::shared_ptr<const MTLShader::Module> module,
                         int entry)
    : m_Name(std::move(name)), m_Type(type), m_Module(std::move(module)), m_Entry(entry)
{
    setLabel(m_Name);
    // Fragment and kernel functions keep an empty attribute list.
    if (m_Type != MTLFunctionType::Vertex)
        return;
    // The set sorts and removes duplicates: members with indices 3, 0 and 3 give the list 0, 3.
    // Indices outside 0 to 30 are dropped, which lets CheckPipeline index the descriptor's
    // attribute array with these values without a bounds check.
    std::set<std::uint32_t> attributes;
    // Goes through m_Module because the constructor's parameter has already been moved from.
    for (const MTLShader::Parameter& parameter : m_Module->functions[std::size_t(m_Entry)].parameters)
        if (parameter.semantic == MTLShader::Semantic::StageIn)
            for (const MTLShader::Member& member : m_Module->structs[std::size_t(parameter.type.structIndex)].members)
                if (member.semantic == MTLShader::Semantic::Attribute && member.index >= 0 &&
                    member.index < kMTLMaxVertexAttributes)
                    attributes.insert(std::uint32_t(member.index));
    m_Attributes.assign(attributes.begin(), attributes.end());
}

// Built anew on each call from the module's parameters, in declaration order; textures, stage
// inputs and other non-buffer parameters are left out.
std::vector<MTLArgument> MTLFunction::BufferArguments() const
{
    std::vector<MTLArgument> arguments;
    for (const MTLShader::Parameter& parameter : m_Module->functions[std::size_t(m_Entry)].parameters)
    {
        if (parameter.semantic != MTLShader::Semantic::Buffer)
            continue;
        MTLArgument argument;
        argument.name = parameter.name;
        argument.typeName = m_Module->TypeName(parameter.type);
        argument.index = std::uint32_t(parameter.index);
        std::uint32_t align = 1;
        MTLShader::ByteLayout(*m_Module, parameter.type, argument.size, align);
        // Only a single struct gets its members listed. An array of structs keeps its type name
        // and size but has an empty member list.
        if (parameter.type.base == MTLShader::Base::Struct && parameter.type.arrayLength == 0)
            for (const MTLShader::Member& member : m_Module->structs[std::size_t(parameter.type.structIndex)].members)
                argument.members.push_back({member.name, m_Module->TypeName(member.type), member.byteOffset,
                                            member.byteSize});
        arguments.push_back(std::move(argument));
    }
    return arguments;
}

// Linear search where the first match wins. The retain gives the caller a reference of its own, to
// be released separately from the library's.
MTLFunction* MTLLibrary::newFunctionWithName(const std::string& name) const
{
    for (const MTLRef<MTLFunction>& function : m_Functions)
        if (function->name() == name)
            return static_cast<MTLFunction*>(function->retain());
    return nullptr;
}

std::vector<std::string> MTLLibrary::functionNames() const
{
    std::vector<std::string> names;
    for (const MTLRef<MTLFunction>& function : m_Functions)
        names.push_back(function->name());
    return names;
}

// Both texts from the compiler are copied to the error only on failure; on success a caller's
// error record is left untouched.
MTLLibrary* MTLCompileLibrary(const std::string& source, const MTLCompileOptions&, MTLError* error)
{
    std::string description, reason;
    std::shared_ptr<const MTLShader::Module> module = MTLShader::Compile(source, description, reason);
    if (!module)
    {
        if (error != nullptr)
        {
            error->localizedDescription = description;
            error->localizedFailureReason = reason;
        }
        return nullptr;
    }
    // Each function holds a shared pointer to the module, so it can outlive the library it came
    // from.
    std::vector<MTLRef<MTLFunction>> functions;
    for (std::size_t i = 0; i < module->functions.size(); ++i)
    {
        const MTLShader::Function& function = module->functions[i];
        // Helpers can't be bound to a pipeline, so they get no object. The entry index still
        // counts them: for a helper, a vertex and a fragment function, the last two get entries 1
        // and 2, not 0 and 1.
        if (function.stage == MTLShader::Stage::Helper)
            continue;
        // Any stage other than vertex or fragment becomes a kernel, which relies on helpers having
        // been skipped above.
        const MTLFunctionType type = function.stage == MTLShader::Stage::Vertex     ? MTLFunctionType::Vertex
                                     : function.stage == MTLShader::Stage::Fragment ? MTLFunctionType::Fragment
                                                                                    : MTLFunctionType::Kernel;
        functions.push_back(MTLRef<MTLFunction>::Adopt(new MTLFunction(function.name, type, module, int(i))));
    }
    return new MTLLibrary(std::move(functions));
}

MTLLibrary* MTLDevice::newLibraryWithSource(const std::string& source, const MTLCompileOptions& options,
                                            MTLError* error)
{
    return MTLCompileLibrary(source, options, error);
}

namespace
{
// Returns false in every case, so a check can fill the error and leave in one statement.
bool Fail(MTLError* error, const std::string& reason)
{
    if (error != nullptr)
    {
        error->localizedDescription = "Render pipeline state creation failed";
        error->localizedFailureReason = reason;
    }
    return false;
}

// A new integer format must be added here, or CheckPipeline will let it be blended.
bool IsIntegerFormat(MTLPixelFormat format)
{
    return format == MTLPixelFormat::R32Uint || format == MTLPixelFormat::RG32Uint ||
           format == MTLPixelFormat::RGBA32Uint;
}

// Stops at the first broken rule, so the error names one problem even when there are several. The
// null test on the vertex function must come first, as later checks dereference it.
bool CheckPipeline(const MTLDevice& device, const MTLRenderPipelineDescriptor& descriptor, MTLError* error)
{
    const MTLFunction* vertex = descriptor.vertexFunction.get();
    if (vertex == nullptr)
        return Fail(error, "No vertex function was set.");
    if (vertex->functionType() != MTLFunctionType::Vertex)
        return Fail(error, "Function " + vertex->name() + " is not a vertex function.");
    // A null fragment function is accepted; only one of the wrong type is refused.
    const MTLFunction* fragment = descriptor.fragmentFunction.get();
    if (fragment != nullptr && fragment->functionType() != MTLFunctionType::Fragment)
        return Fail(error, "Function " + fragment->name() + " is not a fragment function.");
    // Extra attributes in the descriptor that the function doesn't read are ignored.
    for (std::uint32_t attribute : vertex->Attributes())
        if (descriptor.vertexDescriptor.attributes[attribute].format == MTLVertexFormat::Invalid)
            return Fail(error, "Vertex attribute " + std::to_string(attribute) + " of vertex function " +
                                   vertex->name() + " has no format in the vertex descriptor.");
    for (int i = 0; i < kMTLMaxPipelineColorAttachments; ++i)
    {
        const MTLRenderPipelineColorAttachmentDescriptor& color = descriptor.colorAttachments[i];
        // An Invalid format marks an unused slot, so its blend settings go unchecked.
        if (color.pixelFormat == MTLPixelFormat::Invalid)
            continue;
        // Depth and stencil formats are refused by name because being renderable doesn't make them
        // usable as colour.
        if (!MTLIsRenderableFormat(color.pixelFormat) || color.pixelFormat == MTLPixelFormat::Depth32Float ||
            color.pixelFormat == MTLPixelFormat::Stencil8)
            return Fail(error, "Colour attachment " + std::to_string(i) + " has a pixel format that is not renderable.");
        if (color.blendingEnabled && IsIntegerFormat(color.pixelFormat))
            return Fail(error, "Colour attachment " + std::to_string(i) + " blends an integer pixel format.");
    }
    // Invalid means no attachment here too; depth and stencil are checked independently, so either
    // may be present alone.
    if (descriptor.depthAttachmentPixelFormat != MTLPixelFormat::Invalid &&
        descriptor.depthAttachmentPixelFormat != MTLPixelFormat::Depth32Float)
        return Fail(error, "The depth attachment pixel format is not a depth format.");
    if (descriptor.stencilAttachmentPixelFormat != MTLPixelFormat::Invalid &&
        descriptor.stencilAttachmentPixelFormat != MTLPixelFormat::Stencil8)
        return Fail(error, "The stencil attachment pixel format is not a stencil format.");
    const std::uint32_t samples = descriptor.sampleCount;
    const bool known = samples == 1 || samples == 2 || samples == 4 || samples == 8;
    // The fixed list is tested before the device: 3 fails at once, while 8 passes unless the
    // device answers sample count queries and says no.
    if (!known || (device.RespondsToSampleCountQuery() && !device.supportsTextureSampleCount(samples)))
        return Fail(error, "Sample count " + std::to_string(descriptor.sampleCount) + " is not supported.");
    return true;
}
} // namespace

MTLRenderPipelineState* MTLDevice::newRenderPipelineStateWithDescriptor(const MTLRenderPipelineDescriptor& descriptor,
                                                                        MTLError* error)
{
    // Checked before counting, so refused descriptors don't raise the total.
    if (!CheckPipeline(*this, descriptor, error))
        return nullptr;
    m_PipelineStatesMade.fetch_add(1);
    return new MTLRenderPipelineState(descriptor);
}

MTLDepthStencilState* MTLDevice::newDepthStencilStateWithDescriptor(const MTLDepthStencilDescriptor& descriptor)
{
    return new MTLDepthStencilState(descriptor);
}

MTLSamplerState* MTLDevice::newSamplerStateWithDescriptor(const MTLSamplerDescriptor& descriptor)
{
    // The report doesn't change the descriptor: 0 or 17 is reported, 1 and 16 are not, and the
    // state made below keeps the value as given.
    if (descriptor.maxAnisotropy < 1 || descriptor.maxAnisotropy > 16)
        ReportValidationError("sampler maxAnisotropy " + std::to_string(descriptor.maxAnisotropy) +
                              " outside 1 to 16");
    m_SamplerStatesMade.fetch_add(1);
    return new MTLSamplerState(descriptor);
}
