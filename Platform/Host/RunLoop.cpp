/*
 * Runs queued blocks, due timers and display links for the main thread. dispatchAsync and
 * dispatchSync feed one locked queue, which runPendingBlocks empties; a dispatchSync caller from
 * another thread sleeps on its own waiter until its block has run or a reset lets it go. Display
 * links are raw pointers kept outside that lock, and a link takes itself off the list when
 * destroyed.
 */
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
    // Told under the lock: once the main thread can see the block, this
    // thread no longer touches the loop (which may end as soon as the block
    // has run).
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Pending.push_back(std::move(block));
    m_Queued.notify_all();
}

void MainRunLoop::runPendingBlocks()
{
    std::vector<std::function<void()>> turn;
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        // Blocks run with the lock released, since one that queues another would otherwise
        // deadlock on it.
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
    // Waiting here on the main thread would block the very turn that has to run the block.
    if (std::this_thread::get_id() == m_MainThread)
    {
        block();
        return;
    }
    auto waiter = std::make_shared<SyncWaiter>();
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_Pending.push_back([this, &block, waiter] {
            {
                // Let go by a reset earlier in this turn: the caller has
                // returned, and its block with it.
                std::lock_guard<std::mutex> guard(m_Lock);
                if (std::find(m_SyncWaiters.begin(), m_SyncWaiters.end(), waiter) == m_SyncWaiters.end())
                    return;
            }
            block();
            {
                std::lock_guard<std::mutex> guard(m_Lock);
                m_SyncWaiters.erase(std::remove(m_SyncWaiters.begin(), m_SyncWaiters.end(), waiter),
                                    m_SyncWaiters.end());
            }
            waiter->release();
        });
        // Listed under the same lock that queues the block: a turn finding the block without its
        // waiter would skip it and leave the caller asleep.
        m_SyncWaiters.push_back(waiter);
        m_Queued.notify_all();
    }
    waiter->wait();
}

void MainRunLoop::SyncWaiter::release()
{
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Done = true;
    m_Released.notify_all();
}

void MainRunLoop::SyncWaiter::wait()
{
    std::unique_lock<std::mutex> lock(m_Lock);
    // The flag covers a release that comes before the wait, and spurious wake-ups.
    m_Released.wait(lock, [this] { return m_Done; });
}

void MainRunLoop::releaseSyncWaiters()
{
    std::vector<std::shared_ptr<SyncWaiter>> waiters;
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        // Queue and waiters are emptied in one locked step, so no later turn finds a block whose
        // caller has gone.
        m_Pending.clear();
        waiters.swap(m_SyncWaiters);
    }
    for (const auto& waiter : waiters)
        waiter->release();
}

MainRunLoop::~MainRunLoop()
{
    releaseSyncWaiters();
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
    // The lookup compares pointers without following them, so a link destroyed by an earlier
    // target is skipped. One added meanwhile waits for the next refresh.
    for (CADisplayLink* link : links)
        if (std::find(m_Links.begin(), m_Links.end(), link) != m_Links.end() && link->screenRefreshed())
            ++fired;
    return fired;
}

void MainRunLoop::reset()
{
    releaseSyncWaiters();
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
    // Leaves the previous loop first, so a link is on one list at most.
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
    // With an interval of 3, two refreshes only count and the third fires. A pause keeps the
    // count.
    if (++m_RefreshesSinceFire < m_FrameInterval)
        return false;
    m_RefreshesSinceFire = 0;
    ++m_Fired;
    m_Target();
    return true;
}
