#pragma once
// Public types of the byte streams, for headers that only name them.

class ThreadedByteStream;
