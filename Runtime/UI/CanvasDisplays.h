#pragma once
// The size a canvas lays itself out for and draws into on a display: the
// display's rendering size for displays 1 up to the display count, the
// screen manager's size otherwise (0 x 0 without one).
//
// Main thread.

void GetCanvasDisplayRenderingSize(int displayIndex, float& width, float& height);
