/*
 * Names the cloud service types without defining them, so a header can hold pointers or references
 * to them without including their own headers.
 */
#pragma once

namespace OrvanEngine::CloudWebService
{
class CloudJobScheduler;
class CloudServiceContext;
class CloudWebServicesManager;
class DataDispatcher;
class EventBlock;
class EventBlockProducer;
class ICloudJobScheduler;
class ICloudServiceHandlerListener;
class IDataProducerListener;
class IRestClient;
class IRestDownloaderListener;
class RestDownloader;
class RestFileDownloader;
class WWWRestClient;
struct DispatcherConfig;
} // namespace OrvanEngine::CloudWebService
