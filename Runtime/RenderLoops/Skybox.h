#pragma once
// Drawing a camera's sky box material after the opaque geometry: a box of
// six faces when the shader has six passes (one face per pass), otherwise a
// sphere of unit directions drawn with every drawable pass. Both vertex
// buffers are made on first use and kept on the device until released.
//
// Main thread (the thread that drives the device).

class Camera;
class GfxDevice;
class Material;

void DrawSkybox(Material* material, Camera& camera);
// The sun's direction and colour and zero ambient harmonics for the sky pass.
void SetSkyboxLighting(GfxDevice& device);
void DrawSixSidedSkyboxFace(Material& material, int face);
void DrawSkySphere(Material& material);
// Deletes both buffers on the device when there is one.
void ReleaseSkyboxBuffers();

// Sky sphere geometry: unit positions, three vertices per triangle.
int GetSkySphereVertexCount();
const float* GetSkySphereVertices();
