#pragma once
// Public types of the graphics device layer.

class AsyncUploadManager;
struct AsyncUploadTicket;
