/*
 * Keeps a queue of scripted answers for each ad kind, with one mutex over them all: setScript
 * refills a queue and nextStep takes from its front.
 */
#include "Platform/Services/ScriptedAdNetwork.h"

void ScriptedAdNetwork::setScript(ScriptedAdKind kind, std::vector<ScriptedAdStep> steps)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Scripts[std::size_t(kind)].assign(steps.begin(), steps.end());
}

ScriptedAdStep ScriptedAdNetwork::nextStep(ScriptedAdKind kind)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    std::deque<ScriptedAdStep>& script = m_Scripts[std::size_t(kind)];
    // An empty queue is left alone, and the default step it answers carries a reward of 0.
    if (script.empty())
        return ScriptedAdStep{};
    const ScriptedAdStep step = script.front();
    script.pop_front();
    return step;
}

std::size_t ScriptedAdNetwork::remainingSteps(ScriptedAdKind kind) const
{
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_Scripts[std::size_t(kind)].size();
}
