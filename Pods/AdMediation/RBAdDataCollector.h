#pragma once
// Fills report records from the collector the analytics-lite start (or the
// watch report) sets. Filling without a collector raises an
// invalid-argument exception "RBAdDataCollector collector is nil". One
// process-wide instance; the collector is set on the main thread before
// reports are built and read from background queues afterwards.

#include <memory>
#include <mutex>

class RBAnalyticCollector;
class RBInstallAppData;
class RBRequestAdData;
class RBUsageData;

class RBAdDataCollector
{
public:
    static RBAdDataCollector& shared();

    std::shared_ptr<RBAnalyticCollector> collector() const;
    void setCollector(std::shared_ptr<RBAnalyticCollector> collector);

    void prepareClientData(RBRequestAdData& data) const;
    // Fills through the shared instance, whichever receives it.
    void prepareUsageData(RBUsageData& data) const;
    void prepareInstallData(RBInstallAppData& data) const;

private:
    std::shared_ptr<RBAnalyticCollector> RequireCollector() const;

    mutable std::mutex m_Lock;
    std::shared_ptr<RBAnalyticCollector> m_Collector;
};
