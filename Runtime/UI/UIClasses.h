#pragma once
// Registers Canvas, CanvasGroup and CanvasRenderer; the canvas's class
// start-up creates the CanvasManager and its cleanup destroys it.
void RegisterUIClasses();
