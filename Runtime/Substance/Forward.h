#pragma once
// Public types of the procedural-material layer.

class SubstanceSystem;
