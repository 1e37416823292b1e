/*
 * Turns a web error code into its fixed English message by looking it up in a table.
 */
#include "Runtime/Web/WebErrors.h"

namespace
{
// The order is the code order, starting at code 2, so an entry put in the middle would shift the
// messages of all later codes.
const char* const kMessages[] = {
    "Unknown Error",
    "Backend Initialization Error",
    "Unsupported Protocol",
    "Malformed URL",
    "Cannot resolve proxy",
    "Cannot resolve destination host",
    "Cannot connect to destination host",
    "Access denied",
    "Generic/unknown HTTP error",
    "Unable to write data",
    "Unable to read data",
    "Out of memory",
    "Request timeout",
    "Error during HTTP POST transmission",
    "Unable to complete SSL connection",
    "Request aborted",
    "Redirect limit exceeded",
    "Received no data in response",
    "Destination host does not support SSL",
    "Failed to transmit data",
    "Failed to receive data",
    "Destination host has an erroneous SSL certificate",
    "Unable to load SSL Cipher for verification",
    "SSL CA certificate error",
    "Unrecognized content-encoding",
    "Login failed",
    "SSL shutdown failed",
    "Redirect limit is invalid",
    "Encountered invalid redirect (missing Location header?)",
    "Cannot modify request at this time",
    "Header name contains invalid characters",
    "Header value contains invalid characters",
    "Cannot override system-specified headers",
    "Request already transmitted",
    "Invalid HTTP Method",
    "Not implemented",
    "No Internet Connection",
};
// Codes 2 to 38 make 37 entries; a new message needs this number and the upper bound below changed
// together.
static_assert(sizeof(kMessages) / sizeof(kMessages[0]) == 37);
} // namespace

const char* GetWebErrorMessage(std::int32_t code)
{
    // Code 33 reads entry 31, the invalid header value text. Codes outside the range, 0 among
    // them, give null, which callers must expect.
    return code >= 2 && code <= 38 ? kMessages[code - 2] : nullptr;
}
