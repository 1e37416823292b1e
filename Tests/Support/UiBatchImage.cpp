/*
 * Copies the toolkit's active draw calls out of the engine into plain batches and redraws them
 * with a small shader of its own. ReadBatches updates each draw call, turns its vertices into
 * screen pixels, reads back its texture and clip values, and sorts the result by render queue.
 * Draw uploads the batches one after another into an offscreen target, reads the pixels, turns the
 * rows over and passes the image through a PNG file. The batches hold copies, so Draw does not go
 * back to the scene.
 */
#include "Tests/Support/UiBatchImage.h"

#include "App/UIToolkit/Widgets/UIDrawCall.h"
#include "App/UIToolkit/Widgets/UIPanel.h"
#include "Platform/GLES/ShellGL.h"
#include "Runtime/Mono/ScriptingObjectHelpers.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertyID.h"
#include "Scripts/EngineApi/Core/Camera.h"
#include "Scripts/EngineApi/Core/Transform.h"
#include "Scripts/EngineApi/Rendering/Mesh.h"
#include "Tests/Support/UiTestScene.h"
#include "Tests/Support/TestTempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace UiBatchImage
{
    namespace
    {
        namespace Script = OrvanEngine;
        using Scripting::Ref;

        // A world point on screen, in pixels from the bottom left, through the
        // UI camera's orthographic projection.
        std::array<float, 2> ToScreen(const UiTestScene& scene, Script::Vector3 world, int width, int height)
        {
            // The orthographic size is half the visible height in world units, and the same scale
            // serves both axes. With a height of 640 and a size of 1 a unit is 320 pixels, so on a
            // width of 1136 a point half a unit right of the camera lands at 568 + 160 = 728.
            // Depth and the camera's rotation play no part, so the camera has to look straight
            // along z.
            const Script::Vector3 cam = scene.camera->get_transform()->get_position();
            const float halfHeight = scene.camera->get_orthographicSize();
            const float pixelsPerUnit = float(height) / (2.0f * halfHeight);
            return {float(width) / 2.0f + (world.x - cam.x) * pixelsPerUnit,
                    float(height) / 2.0f + (world.y - cam.y) * pixelsPerUnit};
        }

        // The texels as the scripts read them back; the engine's bilinear read
        // lands on a texel exactly at its lower-left corner.
        void ReadTexels(const Ref<Script::Texture>& texture, Batch& batch)
        {
            // A missing texture, or one that is not a Texture2D, leaves the batch its single white
            // texel, and the draw then shows the vertex colours alone.
            auto* tex2D = dynamic_cast<Script::Texture2D*>(texture.Get());
            if (tex2D == nullptr)
                return;
            const Ref<Script::Texture2D> t(tex2D);
            batch.texWidth = t->get_width();
            batch.texHeight = t->get_height();
            batch.texels.assign(std::size_t(batch.texWidth) * std::size_t(batch.texHeight) * 4, 0);
            for (int y = 0; y < batch.texHeight; ++y)
            {
                for (int x = 0; x < batch.texWidth; ++x)
                {
                    // Row 0 is read at v = 0, so rows run from the bottom, the order in which
                    // glTexImage2D takes them in Draw.
                    const Script::Color c =
                        t->GetPixelBilinear(float(x) / float(batch.texWidth), float(y) / float(batch.texHeight));
                    const float channels[4] = {c.r, c.g, c.b, c.a};
                    // Clamped before scaling, since a channel outside 0..1 would wrap in the byte.
                    // Rounding instead of cutting off brings a stored byte back to itself: 128 /
                    // 255 times 255 may come out just under 128.
                    for (int i = 0; i < 4; ++i)
                        batch.texels[(std::size_t(y) * std::size_t(batch.texWidth) + std::size_t(x)) * 4 + std::size_t(i)] =
                            std::uint8_t(std::lround(std::clamp(channels[i], 0.0f, 1.0f) * 255.0f));
                }
            }
        }

        ::Material* NativeOf(const Ref<Script::Material>& material)
        {
            // Goes from the script object to the engine's own material by instance id. The result
            // is null when the id leads to no object or to one of another class.
            return dynamic_cast<::Material*>(DereferenceInstanceID(material->GetInstanceID()));
        }

        // Pixels become clip space: on a width of 1136, x = 284 gives 284 / 1136 * 2 - 1 = -0.5.
        // The last two components carry the panel-local position for the clip test. The fixed
        // locations 0, 1 and 2 must match the attribute indices used in Draw.
        const char* kVertexSource = "#version 300 es\n"
                                    "layout(location = 0) in vec4 vertex;\n"
                                    "layout(location = 1) in vec4 color;\n"
                                    "layout(location = 2) in vec2 uv;\n"
                                    "uniform vec2 screen;\n"
                                    "out vec4 vColor;\n"
                                    "out vec2 vLocal;\n"
                                    "out vec2 vUV;\n"
                                    "void main() {\n"
                                    "  gl_Position = vec4(vertex.xy / screen * 2.0 - 1.0, 0.0, 1.0);\n"
                                    "  vColor = color;\n"
                                    "  vLocal = vertex.zw;\n"
                                    "  vUV = uv;\n"
                                    "}\n";
        // The toolkit's clip falloff for one region: the nearest soft edge,
        // 0..1, in panel-local pixels.
        const char* kFragmentSource = "#version 300 es\n"
                                      "precision highp float;\n"
                                      "in vec4 vColor;\n"
                                      "in vec2 vLocal;\n"
                                      "in vec2 vUV;\n"
                                      "uniform sampler2D tex;\n"
                                      "uniform vec4 clipRange;\n"
                                      "uniform vec4 clipArgs;\n"
                                      "uniform float clipped;\n"
                                      "out vec4 color;\n"
                                      "void main() {\n"
                                      "  vec2 f = (vec2(1.0) - abs(vLocal * clipRange.zw + clipRange.xy)) * clipArgs.xy;\n"
                                      "  float k = mix(1.0, clamp(min(f.x, f.y), 0.0, 1.0), clipped);\n"
                                      "  vec4 t = texture(tex, vUV);\n"
                                      "  color = vec4(vColor.rgb * t.rgb, vColor.a * t.a * k);\n"
                                      "}\n";

    // Compile results are not asked for here; a shader that fails to compile makes the link fail,
    // which Draw checks. The shaders can be deleted at once because GL keeps them for as long as
    // they are attached to the program.
    GLuint Build(GLESEntryPoints& gl)
    {
        const GLuint vs = gl.glCreateShader(GL_VERTEX_SHADER);
        gl.glShaderSource(vs, 1, &kVertexSource, nullptr);
        gl.glCompileShader(vs);
        const GLuint fs = gl.glCreateShader(GL_FRAGMENT_SHADER);
        gl.glShaderSource(fs, 1, &kFragmentSource, nullptr);
        gl.glCompileShader(fs);
        const GLuint program = gl.glCreateProgram();
        gl.glAttachShader(program, vs);
        gl.glAttachShader(program, fs);
        gl.glLinkProgram(program);
        gl.glDeleteShader(vs);
        gl.glDeleteShader(fs);
        return program;
    }
    }

    // The scene is taken const, yet its draw calls are updated on the way. The width and height
    // should be those of the target later given to Draw, since the positions are already in its
    // pixels.
    std::vector<Batch> ReadBatches(const UiTestScene& scene, int width, int height)
    {
        std::vector<Batch> batches;
        const auto active = UIDrawCall::get_activeList();
        for (std::int32_t i = 0; i < active->size; ++i)
        {
            const Ref<UIDrawCall> dc = active->buffer[i];
            // What the camera's render asks of it before drawing.
            dc->OnWillRenderObject();
            Batch batch;
            // Read after the update above, so that the queue and the mesh are those the camera
            // would draw with.
            batch.queue = dc->get_dynamicMaterial()->get_renderQueue();
            const Ref<Script::Mesh> mesh = dc->mMesh;
            const auto vertices = mesh->get_vertices();
            const auto colors = mesh->get_colors32();
            const auto uvs = mesh->get_uv();
            const Ref<Script::Transform> trans = dc->get_cachedTransform();
            for (std::int32_t v = 0; v < vertices.Length(); ++v)
            {
                // Both forms of the position are kept: the screen pixels place the vertex, and the
                // untransformed x and y are what the clip region is measured in.
                const auto screen = ToScreen(scene, trans->TransformPoint(vertices[v]), width, height);
                batch.vertices.insert(batch.vertices.end(), {screen[0], screen[1], float(vertices[v].x), float(vertices[v].y)});
                // A vertex without a uv samples the texture's middle, which for the single white
                // texel is plain white.
                if (v < uvs.Length())
                    batch.uvs.insert(batch.uvs.end(), {uvs[v].x, uvs[v].y});
                else
                    batch.uvs.insert(batch.uvs.end(), {0.5f, 0.5f});
                // Colours have no such fallback: the mesh must carry one for each vertex.
                batch.colors.insert(batch.colors.end(), {colors[v].r, colors[v].g, colors[v].b, colors[v].a});
            }
            ReadTexels(dc->get_mainTexture(), batch);
            // Only the first submesh is read. Indices are narrowed to 16 bits to match
            // GL_UNSIGNED_SHORT in Draw, so they must stay below 65536.
            const auto indices = mesh->GetIndices(0);
            for (std::int32_t k = 0; k < indices.Length(); ++k)
                batch.indices.push_back(std::uint16_t(indices[k]));
            // A base shader without clip variants takes the single-region
            // form: the region in the main texture's offset and scale, the
            // edge sharpness in a vector of its own.
            ::Material* material = NativeOf(dc->get_dynamicMaterial());
            // A missing material fails the test but does not stop the loop; the batch is then
            // drawn unclipped.
            EXPECT_NE(material, nullptr);
            if (material != nullptr && dc->panel->get_clipCount() > 0)
            {
                batch.clipped = true;
                // The scale is in x and y and the offset in z and w, while the fragment shader
                // multiplies by zw and adds xy, hence the swapped order below. A region from 0 to
                // 200 has scale 0.01 and offset -1, which maps its edges to -1 and 1. With a
                // sharpness of 10, local x = 195 gives (1 - 0.95) * 10 = 0.5, half faded, and from
                // 190 inwards it is fully shown.
                const Vector4f st = material->GetTextureScaleAndOffset(ShaderPropertyID::Lookup("_MainTex"));
                const ColorRGBAf sharpness = material->GetColor(ShaderPropertyID::Lookup("_ClipSharpness"));
                batch.clipRange = {st.z, st.w, st.x, st.y};
                batch.clipArgs = {sharpness.r, sharpness.g, 0.0f, 1.0f};
            }
            batches.push_back(std::move(batch));
        }
        // Stable, so draw calls with equal queues keep the order of the active list; with blending
        // on and no depth test that order decides what lies on top.
        std::stable_sort(batches.begin(), batches.end(),
                         [](const Batch& a, const Batch& b) { return a.queue < b.queue; });
        return batches;
    }

    // Needs the GL context current and draws the batches in the order given. The checks here are
    // non-fatal, so the clean-up at the end runs even after a failed one.
    FrameImage Draw(GLESEntryPoints& gl, const std::vector<Batch>& batches, const std::string& name, int width,
                    int height)
    {
        // A target of its own keeps the shell's back buffer untouched and lets the image have any
        // size the driver accepts.
        GLuint target = 0;
        GLuint storage = 0;
        gl.glGenFramebuffers(1, &target);
        gl.glGenRenderbuffers(1, &storage);
        gl.glBindRenderbuffer(GL_RENDERBUFFER, storage);
        gl.glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        gl.glBindFramebuffer(GL_FRAMEBUFFER, target);
        gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, storage);
        EXPECT_EQ(GLenum(GL_FRAMEBUFFER_COMPLETE), gl.glCheckFramebufferStatus(GL_FRAMEBUFFER));
        gl.glViewport(0, 0, width, height);
        // Whatever used the context before may have left these on. Without them neither a quad's
        // winding nor its depth can hide it.
        gl.glDisable(GL_CULL_FACE);
        gl.glDisable(GL_DEPTH_TEST);
        gl.glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        gl.glClear(GL_COLOR_BUFFER_BIT);
        gl.glEnable(GL_BLEND);
        // Colours blend by source alpha, while the target's alpha keeps the 1 it was cleared to,
        // so the image stays opaque: white at alpha 0.5 over black gives mid grey with alpha 255.
        gl.glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
        const GLuint program = Build(gl);
        GLint linked = 0;
        gl.glGetProgramiv(program, GL_LINK_STATUS, &linked);
        EXPECT_EQ(GL_TRUE, linked);
        gl.glUseProgram(program);
        const float screen[2] = {float(width), float(height)};
        gl.glUniform2fv(gl.glGetUniformLocation(program, "screen"), 1, screen);
        gl.glUniform1i(gl.glGetUniformLocation(program, "tex"), 0);
        // Slot 0 holds positions, 1 colours, 2 indices and 3 uvs.
        GLuint buffers[4] = {0, 0, 0, 0};
        gl.glGenBuffers(4, buffers);
        GLuint texture = 0;
        gl.glGenTextures(1, &texture);
        gl.glActiveTexture(GL_TEXTURE0);
        gl.glBindTexture(GL_TEXTURE_2D, texture);
        // The default minifying filter expects mipmaps. Only level 0 is uploaded, so without this
        // the texture would be incomplete and sample as black.
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        for (const Batch& b : batches)
        {
            // One texture object serves the whole loop: each batch replaces its image, size
            // included, before its own draw. GL runs commands in order, so earlier draws keep the
            // texels they were issued with.
            gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, b.texWidth, b.texHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                            b.texels.data());
            gl.glBindBuffer(GL_ARRAY_BUFFER, buffers[3]);
            gl.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(b.uvs.size() * sizeof(float)), b.uvs.data(), GL_STREAM_DRAW);
            gl.glEnableVertexAttribArray(2);
            gl.glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
            gl.glUniform4fv(gl.glGetUniformLocation(program, "clipRange"), 1, b.clipRange.data());
            gl.glUniform4fv(gl.glGetUniformLocation(program, "clipArgs"), 1, b.clipArgs.data());
            // 0 makes the shader's mix ignore the falloff, so the zero clip values of an unclipped
            // batch do not blank it.
            const float clipped = b.clipped ? 1.0f : 0.0f;
            gl.glUniform1fv(gl.glGetUniformLocation(program, "clipped"), 1, &clipped);
            gl.glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
            gl.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(b.vertices.size() * sizeof(float)), b.vertices.data(),
                            GL_STREAM_DRAW);
            gl.glEnableVertexAttribArray(0);
            gl.glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 0, nullptr);
            gl.glBindBuffer(GL_ARRAY_BUFFER, buffers[1]);
            gl.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(b.colors.size()), b.colors.data(), GL_STREAM_DRAW);
            gl.glEnableVertexAttribArray(1);
            // Four bytes to a colour, normalised: 255 reaches the shader as 1.0.
            gl.glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, 0, nullptr);
            gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[2]);
            gl.glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(b.indices.size() * 2), b.indices.data(),
                            GL_STREAM_DRAW);
            gl.glDrawElements(GL_TRIANGLES, GLsizei(b.indices.size()), GL_UNSIGNED_SHORT, nullptr);
        }
        std::vector<std::uint8_t> rows(std::size_t(width) * height * 4);
        // Read while the target is still bound, and ahead of the error check, so that glGetError
        // covers the drawing and the reading together.
        gl.glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
        EXPECT_EQ(GLenum(GL_NO_ERROR), gl.glGetError());
        gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
        gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        gl.glDeleteBuffers(4, buffers);
        gl.glBindTexture(GL_TEXTURE_2D, 0);
        gl.glDeleteTextures(1, &texture);
        gl.glDisableVertexAttribArray(2);
        gl.glUseProgram(0);
        gl.glDeleteProgram(program);
        gl.glDisable(GL_BLEND);
        // The shell's back buffer is bound again before the target is deleted; otherwise GL would
        // fall back to framebuffer 0, which need not be the one the shell draws into.
        gl.glBindFramebuffer(GL_FRAMEBUFFER, GetShellBackBufferFramebuffer());
        gl.glDeleteFramebuffers(1, &target);
        gl.glDeleteRenderbuffers(1, &storage);

        FrameImage image;
        image.width = width;
        image.height = height;
        image.rgba.resize(rows.size());
        // GL returns the bottom row first. At a height of 640, row 0 is copied to row 639, so the
        // image starts at the top.
        for (int y = 0; y < height; ++y)
            std::copy_n(rows.begin() + std::ptrdiff_t(y) * width * 4, width * 4,
                        image.rgba.begin() + std::ptrdiff_t(height - 1 - y) * width * 4);
        const std::string path = TestTempDir() + "/" + name + ".png";
        // The caller gets the image as decoded from the file, not the pixels in memory. If writing
        // fails, reading is skipped and an empty image comes back along with the test failure. The
        // same name within one process overwrites the earlier file.
        FrameImage read;
        EXPECT_TRUE(WritePNG(path, image) && ReadPNG(path, read)) << path;
        return read;
    }
}
