/*
 * Names the event classes so that headers can refer to them without including rapidjson.
 */
#pragma once

namespace OrvanEngine::CloudWebService
{
class JsonObjectNode;
class CloudServiceEvent;
class QueuedEventRecord;
} // namespace OrvanEngine::CloudWebService

namespace OrvanEngine::Analytics
{
class UserCustomEvent;
class TransactionEvent;
} // namespace OrvanEngine::Analytics
