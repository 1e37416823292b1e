/*
 * Turns shader source with inline sub-program bodies into source whose sub-programs are just
 * indices, plus a compressed blob of the binary records they refer to. A light scanner finds the
 * blocks, the engine's parser reads each body, and the parsed program is written as little-endian
 * fields aligned to four bytes. Records are numbered in source order and the same number goes into
 * the rewritten text, so text and blob belong together. The last step stores the name, text and
 * blob in a shader object.
 */
#include "Tools/ShaderBaker/ShaderBaker.h"

#include "Runtime/Files/Compression.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Serialization/ShaderKeywordMap.h"
#include "Runtime/Shaders/Parser/ParserShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderErrors.h"

#include <cctype>
#include <cstring>

namespace
{
// Builds a record from 32-bit words and padded byte runs. Every write leaves the length a multiple
// of four, so the next word is aligned within the record.
class RecordWriter
{
public:
    void Word(std::uint32_t value)
    {
        // Shifting gives little-endian bytes on any host: 0x11223344 is stored as 44 33 22 11.
        for (int i = 0; i < 4; ++i)
            bytes.push_back(std::uint8_t(value >> (8 * i)));
    }
    void Int(std::int32_t value) { Word(std::uint32_t(value)); }
    void Bytes(const void* data, std::size_t size)
    {
        // The stored size leaves out the padding, so a reader has to round it up to find the next
        // field. Five bytes take 4 + 5 + 3 = 12 in all; an empty run is just the zero size.
        Word(std::uint32_t(size));
        const auto* p = static_cast<const std::uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + size);
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
    }
    void String(const LabelledString& text) { Bytes(text.data(), text.size()); }
    void String(const std::string& text) { Bytes(text.data(), text.size()); }

    // Vectors and matrices share one layout of a name and six words. A vector puts 1 where a
    // matrix has its row count, and 0 where a matrix has 1.
    void Vector(const GpuVectorParameter& p)
    {
        String(p.m_Name);
        for (std::int32_t w : {p.m_ValueType, 1, p.m_ColumnCount, 0, p.m_ArraySize, p.m_Index})
            Int(w);
    }
    void Matrix(const GpuMatrixParameter& p)
    {
        String(p.m_Name);
        for (std::int32_t w : {p.m_ValueType, p.m_RowCount, 4, 1, p.m_ArraySize, p.m_Index})
            Int(w);
    }

    std::vector<std::uint8_t> bytes;
};

constexpr std::uint32_t kTextureKind = 0;
constexpr std::uint32_t kConstantBufferKind = 1;
constexpr std::uint32_t kBufferKind = 2;
// Fills the 24 bits left for the sampler when a texture has no sampler index.
constexpr std::uint32_t kNoSamplerField = 0xFFFFFF;

bool Fail(std::string* error, const std::string& message)
{
    if (error != nullptr)
        *error = message;
    return false;
}

// A scanner over the source that knows strings and comments, enough to find
// the program blocks without the grammar.
class SourceScanner
{
public:
    explicit SourceScanner(const std::string& text) : m_Text(text) {}

    // Past blanks and comments; false at the end.
    bool SkipBlanks()
    {
        // Comments are skipped whole, so braces and keywords inside them are never seen as tokens.
        // A line comment on the last line, or a block comment that is not closed, moves the
        // position to the end of the text.
        while (m_Pos < m_Text.size())
        {
            const char c = m_Text[m_Pos];
            if (std::isspace(static_cast<unsigned char>(c)))
                ++m_Pos;
            else if (m_Text.compare(m_Pos, 2, "//") == 0)
                m_Pos = std::min(m_Text.find('\n', m_Pos), m_Text.size());
            else if (m_Text.compare(m_Pos, 2, "/*") == 0)
            {
                const std::size_t close = m_Text.find("*/", m_Pos + 2);
                m_Pos = close == std::string::npos ? m_Text.size() : close + 2;
            }
            else
                return true;
        }
        return false;
    }

    // The next token's text: an identifier, a quoted string (with quotes),
    // or one character. Empty at the end; a string without its closing
    // quote runs to the end.
    std::string Next()
    {
        if (!SkipBlanks())
            return {};
        const std::size_t start = m_Pos;
        // Quotes stay on the token, so a string holding a keyword or a brace cannot be mistaken
        // for the real one. Digits come out one at a time, which does no harm because bodies are
        // copied by position and not rebuilt from tokens.
        const char c = m_Text[m_Pos];
        if (c == '"')
        {
            const std::size_t close = m_Text.find('"', m_Pos + 1);
            m_Pos = close == std::string::npos ? m_Text.size() : close + 1;
        }
        else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_')
        {
            while (m_Pos < m_Text.size() &&
                   (std::isalnum(static_cast<unsigned char>(m_Text[m_Pos])) || m_Text[m_Pos] == '_'))
                ++m_Pos;
        }
        else
            ++m_Pos;
        return m_Text.substr(start, m_Pos - start);
    }

    std::size_t Position() const { return m_Pos; }

private:
    // Held by reference, so the source text has to outlive the scanner.
    const std::string& m_Text;
    std::size_t m_Pos = 0;
};

bool EqualsNoCase(const std::string& a, const char* b)
{
    if (a.size() != std::strlen(b))
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string Unquote(const std::string& token)
{
    // A token that is not a quoted string gives an empty result, which callers treat as a missing
    // name or stage.
    return token.size() >= 2 && token.front() == '"' ? token.substr(1, token.size() - 2) : std::string();
}

// The record of one sub-program body, parsed by the engine's own grammar.
std::unique_ptr<GpuProgramData> ParseBody(const std::string& body, std::string* error)
{
    // The grammar accepts whole shaders only, so the body is wrapped in the smallest one that
    // holds it. The stage is always "vp" here, whatever the real one is; the caller sets the
    // program type afterwards.
    const std::string wrapper =
        "Shader \"Baker\" { SubShader { Pass { Program \"vp\" { SubProgram { " + body + " } } } } }";
    ShaderErrors errors;
    std::unique_ptr<ParserShader> parsed = ParseShader(wrapper.data(), wrapper.size(), 0, errors);
    if (parsed == nullptr || errors.HasErrors() || parsed->subShaders.empty())
    {
        std::string message = "a sub-program does not parse";
        for (const ShaderErrors::Record& record : errors.GetRecords())
            message += ": " + record.message;
        Fail(error, message);
        return nullptr;
    }
    auto& pass = static_cast<Quillmark::ParserPass&>(*parsed->subShaders[0]->passes[0]);
    // The wrapper's single program ends up in slot 1 of the pass. An empty slot means that the
    // body produced no program, even though no error was recorded.
    if (pass.programs[1].empty())
    {
        Fail(error, "a sub-program does not parse");
        return nullptr;
    }
    // Ownership moves to the caller, since the rest of the parsed shader is destroyed on return.
    return std::move(pass.programs[1][0]);
}
} // namespace

std::vector<std::uint8_t> WriteSubProgramRecord(const GpuProgramData& record)
{
    RecordWriter w;
    for (std::uint32_t word : {kGpuProgramDataMagic, std::uint32_t(record.m_ProgramType), 0u, 0u, 0u})
        w.Word(word);
    LabelledVector<LabelledStdString<kMemShader>, kMemShader> keywords;
    GetKeywordNames(record.m_KeywordSet, keywords);
    w.Word(std::uint32_t(keywords.size()));
    for (const auto& keyword : keywords)
        w.Bytes(keyword.data(), keyword.size());
    w.Bytes(record.m_Code.data(), record.m_Code.size());

    const GpuProgramChannels& channels = record.m_Channels;
    std::vector<std::pair<int, int>> pairs;
    // Walks the slots in increasing order and keeps those set in the mask, as pairs of source and
    // target. A mask of 5 gives pairs for targets 0 and 2.
    for (int target = 0; target < kGpuProgramChannelSlotCount; ++target)
        if ((channels.m_TargetMask & (1u << target)) != 0)
            pairs.emplace_back(channels.m_SourceMap[target], target);
    w.Word(channels.m_SourceMask);
    w.Word(std::uint32_t(pairs.size()));
    for (const auto& [source, target] : pairs)
    {
        w.Int(source);
        w.Int(target);
    }

    // The first buffer has no name and size 0 and holds the parameters that belong to no constant
    // buffer. It is written even when there are none, hence the 1 added to the count.
    w.Word(std::uint32_t(1 + record.m_ConstantBuffers.size()));
    w.String(std::string());
    w.Word(0);
    w.Word(std::uint32_t(record.m_VectorParams.size() + record.m_MatrixParams.size()));
    for (const GpuVectorParameter& p : record.m_VectorParams)
        w.Vector(p);
    for (const GpuMatrixParameter& p : record.m_MatrixParams)
        w.Matrix(p);
    for (const GpuConstantBuffer& buffer : record.m_ConstantBuffers)
    {
        w.String(buffer.m_Name);
        w.Int(buffer.m_Size);
        w.Word(std::uint32_t(buffer.m_VectorParams.size() + buffer.m_MatrixParams.size()));
        for (const GpuVectorParameter& p : buffer.m_VectorParams)
            w.Vector(p);
        for (const GpuMatrixParameter& p : buffer.m_MatrixParams)
            w.Matrix(p);
    }

    // Textures, constant buffer bindings and buffers form one list under one count. Each entry is
    // a name and three words, of which the first tells the kind.
    w.Word(std::uint32_t(record.m_TextureParams.size() + record.m_ConstantBufferBindings.size() +
                         record.m_BufferParams.size()));
    for (const GpuTextureParameter& t : record.m_TextureParams)
    {
        w.String(t.m_Name);
        w.Word(kTextureKind);
        w.Int(t.m_Index);
        const std::uint32_t sampler = t.m_SamplerIndex < 0 ? kNoSamplerField : std::uint32_t(t.m_SamplerIndex);
        // The sampler takes the upper 24 bits and the dimension the low 8: sampler 3 with
        // dimension 2 gives 0x302, and no sampler with dimension 2 gives 0xFFFFFF02.
        w.Word((sampler << 8) | (std::uint32_t(t.m_Dimension) & 0xFF));
    }
    for (const GpuConstantBufferBinding& b : record.m_ConstantBufferBindings)
    {
        w.String(b.m_Name);
        w.Word(kConstantBufferKind);
        w.Int(b.m_Index);
        w.Word(0);
    }
    for (const GpuBufferParameter& b : record.m_BufferParams)
    {
        w.String(b.m_Name);
        w.Word(kBufferKind);
        w.Int(b.m_Index);
        w.Word(0);
    }
    return std::move(w.bytes);
}

std::vector<std::uint8_t> MakeSubProgramBlob(const std::vector<std::vector<std::uint8_t>>& records)
{
    RecordWriter w;
    w.Word(std::uint32_t(records.size()));
    // Offsets count from the start of the blob, past the count and one pair of offset and size per
    // record. Two records of 20 and 12 bytes start at 4 + 16 = 20 and at 40.
    std::uint32_t offset = 4 + 8 * std::uint32_t(records.size());
    for (const auto& record : records)
    {
        w.Word(offset);
        w.Word(std::uint32_t(record.size()));
        offset += std::uint32_t(record.size());
    }
    for (const auto& record : records)
        w.bytes.insert(w.bytes.end(), record.begin(), record.end());
    return std::move(w.bytes);
}

int BakedProgramType(const std::string& platformName, const std::string& stage)
{
    auto has = [&](const char* fragment) { return platformName.find(fragment) != std::string::npos; };
    if (has("metal"))
        return stage == "vp" ? kGpuProgramTypeMetalVertex : stage == "fp" ? kGpuProgramTypeMetalFragment : 0;
    // This test has to come before the one for "gles", which would match "gles3" too. The stage
    // matters only for Metal, where each stage has its own type; 0 means that nothing matched.
    if (has("gles3"))
        return kGpuProgramTypeGLES3;
    if (has("gles"))
        return kGpuProgramTypeGLES;
    if (has("glcore"))
        return kGpuProgramTypeGLCore32;
    return 0;
}

bool BakeShaderSource(const std::string& source, BakedShader& out, std::string* error)
{
    out = BakedShader{};
    std::vector<std::vector<std::uint8_t>> records;
    SourceScanner scanner(source);
    std::string stage;
    // Everything before this position has already been copied or replaced in out.source.
    std::size_t copied = 0;
    for (std::string token = scanner.Next(); !token.empty(); token = scanner.Next())
    {
        if (EqualsNoCase(token, "Shader") && out.name.empty())
        {
            out.name = Unquote(scanner.Next());
            continue;
        }
        if (EqualsNoCase(token, "Program"))
        {
            // Remembered for the sub-programs that follow, until the next program block names
            // another stage.
            stage = Unquote(scanner.Next());
            continue;
        }
        if (!EqualsNoCase(token, "SubProgram"))
            continue;
        // The scanner stands just after the token, so stepping back by its length gives the start
        // of the keyword, where the replacement begins.
        const std::size_t blockStart = scanner.Position() - token.size();
        std::string name = scanner.Next();
        if (name.empty() || name.front() != '"')
            return Fail(error, "a sub-program of \"" + out.name + "\" has no platform name");
        name = Unquote(name);
        if (scanner.Next() != "{")
            return Fail(error, "sub-program \"" + name + "\" of \"" + out.name + "\" has no body");
        const std::size_t bodyStart = scanner.Position();
        int depth = 1;
        std::size_t bodyEnd = bodyStart;
        while (depth > 0)
        {
            // Taken before each token is read, so when the loop ends it lies before the closing
            // brace and the body leaves that brace out. Nested braces are balanced by depth.
            bodyEnd = scanner.Position();
            const std::string inner = scanner.Next();
            if (inner.empty())
                return Fail(error, "sub-program \"" + name + "\" of \"" + out.name + "\" is not closed");
            depth += inner == "{" ? 1 : inner == "}" ? -1 : 0;
        }
        const int type = BakedProgramType(name, stage);
        if (type == 0)
            return Fail(error, "sub-program \"" + name + "\" of \"" + out.name + "\" names no known platform");
        std::unique_ptr<GpuProgramData> record = ParseBody(source.substr(bodyStart, bodyEnd - bodyStart), error);
        if (record == nullptr)
            return false;
        record->m_ProgramType = type;
        out.source += source.substr(copied, blockStart - copied);
        // The index is the number of records so far, which is the position this record takes in
        // the blob. The first block becomes GpuProgramIndex 0.
        out.source += "SubProgram \"" + name + "\" { GpuProgramIndex " + std::to_string(records.size()) + " }";
        copied = scanner.Position();
        records.push_back(WriteSubProgramRecord(*record));
    }
    out.source += source.substr(copied);
    if (out.name.empty())
        return Fail(error, "the source names no shader");
    out.blob = MakeSubProgramBlob(records);
    Lz4Compressor compressor;
    out.compressedBlob.resize(compressor.GetMaxCompressedSize(out.blob.size()));
    // Goes in as the capacity of the buffer and comes back as the number of bytes used, to which
    // the buffer is then cut.
    std::uint64_t size = out.compressedBlob.size();
    if (!compressor.Compress(out.blob.data(), out.blob.size(), out.compressedBlob.data(), &size, 0))
        return Fail(error, "the blob of \"" + out.name + "\" does not compress");
    out.compressedBlob.resize(size);
    return true;
}

void StoreBakedShader(const BakedShader& baked, Shader& shader)
{
    shader.SetName(baked.name.c_str());
    shader.StoreScriptText(baked.source);
    // The uncompressed size is passed along with the compressed bytes, which do not carry it
    // themselves.
    shader.SetCompressedSubProgramBlob(baked.compressedBlob.data(), baked.compressedBlob.size(),
                                       std::uint32_t(baked.blob.size()));
    shader.SetBaked(true);
}
