#pragma once
// The error codes every web transfer reports through. 0 and 1 are no error
// (1: finished without a transfer); 2 to 38 have a fixed message each.

#include <cstdint>

enum WebError : std::int32_t
{
    kWebErrorNone = 0,
    kWebErrorNoTransfer = 1,
    kWebErrorUnknown = 2,
    kWebErrorBackendInit = 3,
    kWebErrorMalformedUrl = 5,
    kWebErrorCannotResolveProxy = 6,
    kWebErrorCannotResolveHost = 7,
    kWebErrorCannotConnect = 8,
    kWebErrorCannotWrite = 11,
    kWebErrorCannotRead = 12,
    kWebErrorOutOfMemory = 13,
    kWebErrorTimeout = 14,
    kWebErrorSslConnect = 16,
    kWebErrorAborted = 17,
    kWebErrorRedirectLimitExceeded = 18,
    kWebErrorNoData = 19,
    kWebErrorNoSslSupport = 20,
    kWebErrorBadCertificate = 23,
    kWebErrorContentEncoding = 26,
    kWebErrorLoginFailed = 27,
    kWebErrorRedirectLimitInvalid = 29,
    kWebErrorInvalidRedirect = 30,
    kWebErrorCannotModify = 31,
    kWebErrorInvalidHeaderName = 32,
    kWebErrorInvalidHeaderValue = 33,
    kWebErrorProtectedHeader = 34,
    kWebErrorAlreadySent = 35,
    kWebErrorInvalidMethod = 36,
    kWebErrorNotImplemented = 37,
    kWebErrorNoInternet = 38,
};

// The message of a code, null outside 2..38.
const char* GetWebErrorMessage(std::int32_t code);
