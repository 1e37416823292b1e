#pragma once
// Shared between the integer and the float halves of the blitter.

#include "Runtime/RenderLoops/Image/ImageBlitter.h"

// Row functions between a float or half format and ARGB32; null for other
// formats.
RowFunction GetFloatToArgb32Converter(TextureFormat source);
RowFunction GetArgb32ToFloatConverter(TextureFormat target);
// Copies the overlapping lower-left rectangle of two views of one format.
void CopyImageRows(const ImageReference& source, ImageReference& destination);
