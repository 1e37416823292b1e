#pragma once
// What the phone's and the watch's reports share: the JSON POST, its send
// with the count of reports still waiting for an answer, the background
// task around a report and the answer line that names no body.

#include "Platform/Foundation/NSURLConnection.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

class RBAnalyticLiteConfigParser;

namespace RBAnalyticsLiteInternal
{
// Parses "rb_analytics_lite_config": a failure is logged and raises
// "couldn't parse file, see log above".
void ParseLiteConfig(RBAnalyticLiteConfigParser& parser);

// A report being built or sent; allReportsAnswered waits for all of them.
void ReportSent();
void ReportAnswered();

// "<what> <url> status code <status> (body of <size> bytes)".
std::string AnswerLine(const char* what, const std::string& url, long status, std::size_t bodySize);

// A background task whose expiration ends it; whichever of the expiration
// and the answer comes first ends it, the other finds it invalid.
std::shared_ptr<std::atomic<unsigned long>> BeginBackgroundTask();
void EndBackgroundTask(std::atomic<unsigned long>& identifier);

// A period's "time_on": truncated toward zero; a time that is no number is 0.
std::int64_t WholeSeconds(double seconds);

NSMutableURLRequest JsonPost(const std::string& url, const std::string& json);
// On a queue of the request's own; counted until the completion returned.
void Send(const NSURLRequest& request, NSURLConnection::AsynchronousCompletion completion);
}  // namespace RBAnalyticsLiteInternal
