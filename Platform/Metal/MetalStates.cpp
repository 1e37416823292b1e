#include "Platform/Metal/MetalStates.h"

#include "Platform/Metal/MetalDevice.h"

#include <regex>
#include <set>
#include <sstream>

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

MTLRenderPipelineState::MTLRenderPipelineState(const MTLRenderPipelineDescriptor& descriptor)
    : m_Descriptor(descriptor)
{
    setLabel(descriptor.label);
}

MTLFunction::MTLFunction(std::string name, MTLFunctionType type, std::vector<std::uint32_t> attributes)
    : m_Name(std::move(name)), m_Type(type), m_Attributes(std::move(attributes))
{
    setLabel(m_Name);
}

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

// Entry points are found by their stage keyword; every vertex function of a
// source is taken to read each attribute index the source declares (the
// sources we compile hold one vertex function each).
MTLLibrary* MTLCompileLibrary(const std::string& source, const MTLCompileOptions&, MTLError* error)
{
    std::istringstream lines(source);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number)
    {
        const std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, 6, "#error") != 0)
            continue;
        if (error != nullptr)
        {
            std::string message = line.substr(start + 6);
            message.erase(0, message.find_first_not_of(" \t"));
            error->localizedDescription = "Compilation failed";
            error->localizedFailureReason =
                "program_source:" + std::to_string(number) + ":" + std::to_string(start + 2) + ": error: " + message;
        }
        return nullptr;
    }

    static const std::regex kAttribute(R"(\[\[\s*attribute\s*\(\s*(\d+)\s*\)\s*\]\])");
    std::set<std::uint32_t> attributes;
    for (auto it = std::sregex_iterator(source.begin(), source.end(), kAttribute); it != std::sregex_iterator(); ++it)
    {
        const unsigned long index = std::stoul((*it)[1].str());
        if (index < kMTLMaxVertexAttributes)
            attributes.insert(std::uint32_t(index));
    }

    static const std::regex kEntry(R"(\b(vertex|fragment|kernel)\s+[A-Za-z_][\w:<>]*\s+([A-Za-z_]\w*)\s*\()");
    std::vector<MTLRef<MTLFunction>> functions;
    for (auto it = std::sregex_iterator(source.begin(), source.end(), kEntry); it != std::sregex_iterator(); ++it)
    {
        const std::string stage = (*it)[1].str();
        const MTLFunctionType type = stage == "vertex"     ? MTLFunctionType::Vertex
                                     : stage == "fragment" ? MTLFunctionType::Fragment
                                                           : MTLFunctionType::Kernel;
        std::vector<std::uint32_t> reads;
        if (type == MTLFunctionType::Vertex)
            reads.assign(attributes.begin(), attributes.end());
        functions.push_back(MTLRef<MTLFunction>::Adopt(new MTLFunction((*it)[2].str(), type, std::move(reads))));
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
bool Fail(MTLError* error, const std::string& reason)
{
    if (error != nullptr)
    {
        error->localizedDescription = "Render pipeline state creation failed";
        error->localizedFailureReason = reason;
    }
    return false;
}

bool IsIntegerFormat(MTLPixelFormat format)
{
    return format == MTLPixelFormat::R32Uint || format == MTLPixelFormat::RG32Uint ||
           format == MTLPixelFormat::RGBA32Uint;
}

bool CheckPipeline(const MTLDevice& device, const MTLRenderPipelineDescriptor& descriptor, MTLError* error)
{
    const MTLFunction* vertex = descriptor.vertexFunction.get();
    if (vertex == nullptr)
        return Fail(error, "No vertex function was set.");
    if (vertex->functionType() != MTLFunctionType::Vertex)
        return Fail(error, "Function " + vertex->name() + " is not a vertex function.");
    const MTLFunction* fragment = descriptor.fragmentFunction.get();
    if (fragment != nullptr && fragment->functionType() != MTLFunctionType::Fragment)
        return Fail(error, "Function " + fragment->name() + " is not a fragment function.");
    for (std::uint32_t attribute : vertex->Attributes())
        if (descriptor.vertexDescriptor.attributes[attribute].format == MTLVertexFormat::Invalid)
            return Fail(error, "Vertex attribute " + std::to_string(attribute) + " of vertex function " +
                                   vertex->name() + " has no format in the vertex descriptor.");
    for (int i = 0; i < kMTLMaxPipelineColorAttachments; ++i)
    {
        const MTLRenderPipelineColorAttachmentDescriptor& color = descriptor.colorAttachments[i];
        if (color.pixelFormat == MTLPixelFormat::Invalid)
            continue;
        if (!MTLIsRenderableFormat(color.pixelFormat) || color.pixelFormat == MTLPixelFormat::Depth32Float ||
            color.pixelFormat == MTLPixelFormat::Stencil8)
            return Fail(error, "Colour attachment " + std::to_string(i) + " has a pixel format that is not renderable.");
        if (color.blendingEnabled && IsIntegerFormat(color.pixelFormat))
            return Fail(error, "Colour attachment " + std::to_string(i) + " blends an integer pixel format.");
    }
    if (descriptor.depthAttachmentPixelFormat != MTLPixelFormat::Invalid &&
        descriptor.depthAttachmentPixelFormat != MTLPixelFormat::Depth32Float)
        return Fail(error, "The depth attachment pixel format is not a depth format.");
    if (descriptor.stencilAttachmentPixelFormat != MTLPixelFormat::Invalid &&
        descriptor.stencilAttachmentPixelFormat != MTLPixelFormat::Stencil8)
        return Fail(error, "The stencil attachment pixel format is not a stencil format.");
    const std::uint32_t samples = descriptor.sampleCount;
    const bool known = samples == 1 || samples == 2 || samples == 4 || samples == 8;
    if (!known || (device.RespondsToSampleCountQuery() && !device.supportsTextureSampleCount(samples)))
        return Fail(error, "Sample count " + std::to_string(descriptor.sampleCount) + " is not supported.");
    return true;
}
} // namespace

MTLRenderPipelineState* MTLDevice::newRenderPipelineStateWithDescriptor(const MTLRenderPipelineDescriptor& descriptor,
                                                                        MTLError* error)
{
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
    if (descriptor.maxAnisotropy < 1 || descriptor.maxAnisotropy > 16)
        ReportValidationError("sampler maxAnisotropy " + std::to_string(descriptor.maxAnisotropy) +
                              " outside 1 to 16");
    m_SamplerStatesMade.fetch_add(1);
    return new MTLSamplerState(descriptor);
}
