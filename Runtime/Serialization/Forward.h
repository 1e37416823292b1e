#pragma once
// Public types of the serialization layer, for headers that only name them.

class AwakeFromLoadQueue;
