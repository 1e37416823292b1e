#pragma once
// The older light pre-pass path: a base pass writes each object's normal
// and specular data (with the deferred stencil layout), the lights add into
// a light buffer, and a final pass draws every object again reading it.
// Objects without pre-pass passes go back for the forward loop. Everything
// runs on the calling thread.

#include "Runtime/RenderLoops/Deferred/DeferredRenderLoop.h"

class RenderTexture;

// The opaque order, and among records it finds equal the node with the
// larger renderer sort key first.
bool ComparePrePassRenderObjects(const RenderObjectSortState& state, const RenderObject& a, const RenderObject& b);

// Light buffers of these sizes stand in when no light drew.
constexpr int kFakeLightBufferSize = 16;

void DoPrePassRenderLoop(RenderLoopContext& context, const RenderObjectList& objects, RenderObjectList& forwardList,
                         CullResults& cullResults, DeferredLoopOutputs& outputs);

// The 16 x 16 buffer the final pass reads when no light made one: white in
// LDR, black in HDR (slot 8); null when the pool gives none.
RenderTexture* MakeFakeLightBuffer(RenderLoop& loop, bool hdr, ShaderPassContext& passContext);
