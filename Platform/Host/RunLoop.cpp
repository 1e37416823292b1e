#include "Platform/Host/RunLoop.h"

#include "Platform/Host/NSTimer.h"

#include <algorithm>

MainRunLoop& MainRunLoop::main()
{
    static MainRunLoop loop;
    return loop;
}

void MainRunLoop::dispatchAsync(std::function<void()> block)
{
    if (!block)
        return;
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_Pending.push_back(std::move(block));
    }
    m_Queued.notify_all();
}

void MainRunLoop::runPendingBlocks()
{
    std::vector<std::function<void()>> turn;
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        turn.swap(m_Pending);
    }
    for (auto& block : turn)
        block();
    NSTimer::FireDueTimers();
}

bool MainRunLoop::hasPendingBlocks() const
{
    std::lock_guard<std::mutex> guard(m_Lock);
    return !m_Pending.empty();
}

void MainRunLoop::dispatchSync(const std::function<void()>& block)
{
    if (std::this_thread::get_id() == m_MainThread)
    {
        block();
        return;
    }
    bool done = false;
    std::unique_lock<std::mutex> lock(m_Lock);
    m_Pending.push_back([this, &block, &done] {
        block();
        std::lock_guard<std::mutex> guard(m_Lock);
        done = true;
        m_Ran.notify_all();
    });
    m_SyncWaiters.push_back(&done);
    m_Queued.notify_all();
    m_Ran.wait(lock, [&done] { return done; });
    m_SyncWaiters.erase(std::find(m_SyncWaiters.begin(), m_SyncWaiters.end(), &done));
}

void MainRunLoop::waitForPendingBlocks()
{
    std::unique_lock<std::mutex> lock(m_Lock);
    m_Queued.wait(lock, [this] { return !m_Pending.empty(); });
}

void MainRunLoop::addDisplayLink(CADisplayLink* link)
{
    if (std::find(m_Links.begin(), m_Links.end(), link) == m_Links.end())
        m_Links.push_back(link);
}

void MainRunLoop::removeDisplayLink(CADisplayLink* link)
{
    m_Links.erase(std::remove(m_Links.begin(), m_Links.end(), link), m_Links.end());
}

int MainRunLoop::refresh()
{
    // A target may add or remove links: walk a copy.
    const std::vector<CADisplayLink*> links = m_Links;
    int fired = 0;
    for (CADisplayLink* link : links)
        if (std::find(m_Links.begin(), m_Links.end(), link) != m_Links.end() && link->screenRefreshed())
            ++fired;
    return fired;
}

void MainRunLoop::reset()
{
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_Pending.clear();
        for (bool* done : m_SyncWaiters)
            *done = true;
    }
    m_Ran.notify_all();
    m_Links.clear();
    NSTimer::InvalidateAll();
}

CADisplayLink::~CADisplayLink()
{
    invalidate();
}

void CADisplayLink::setFrameInterval(int interval)
{
    if (interval >= 1)
        m_FrameInterval = interval;
}

void CADisplayLink::addToRunLoop(MainRunLoop& loop)
{
    invalidate();
    m_Loop = &loop;
    loop.addDisplayLink(this);
}

void CADisplayLink::invalidate()
{
    if (m_Loop != nullptr)
        m_Loop->removeDisplayLink(this);
    m_Loop = nullptr;
}

bool CADisplayLink::screenRefreshed()
{
    if (m_Paused)
        return false;
    if (++m_RefreshesSinceFire < m_FrameInterval)
        return false;
    m_RefreshesSinceFire = 0;
    ++m_Fired;
    m_Target();
    return true;
}
