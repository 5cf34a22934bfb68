/*
 * Finds states and triggers by name, and turns clip curves into channel numbers ahead of play. The
 * preparing pass gathers the distinct (path, property) pairs of all states, then settles for each
 * state which curve feeds a channel and which channels stay at rest, and last lists the triggers.
 * It clears what it fills, so running it again gives a fresh result.
 */
#include "engine/anim/animator_controller.h"

#include <algorithm>

namespace engine {

int AnimatorController::stateIndex(const std::string& n) const {
    // The first match wins, so a second state of the same name can't be reached by name.
    for (std::size_t i = 0; i < states.size(); ++i)
        if (states[i].name == n) return static_cast<int>(i);
    return -1;
}

bool AnimatorController::hasTrigger(const std::string& n) const {
    for (const auto& t : transitions)
        if (t.trigger == n) return true;
    return false;
}

void AnimatorController::prepare() {
    channels.clear();
    triggers.clear();
    maxCurves = 0;
    for (AnimatorState& st : states) {
        st.curveChannels.clear();
        if (!st.clip) continue;
        maxCurves = std::max(maxCurves, st.clip->curves.size());
        for (const AnimationCurve& c : st.clip->curves) {
            std::size_t k = 0;
            while (k < channels.size() && !(channels[k].property == c.property && channels[k].path == c.path)) ++k;
            if (k == channels.size()) channels.push_back(AnimatorChannel{c.path, c.property});
            st.curveChannels.push_back(static_cast<int>(k));
        }
    }
    // Rest channels need the full channel list, so this second loop waits until all states' curves
    // are read.
    std::vector<int> lastCurve(channels.size());
    for (AnimatorState& st : states) {
        std::fill(lastCurve.begin(), lastCurve.end(), -1);
        // A later curve overwrites an earlier one: curves on channels 0, 1, 0 give lastCurve {2,
        // 1}, so curves 1 and 2 become tracks and curve 0 none.
        for (std::size_t i = 0; i < st.curveChannels.size(); ++i) lastCurve[st.curveChannels[i]] = static_cast<int>(i);
        st.tracks.clear();
        st.restChannels.clear();
        // Tracks in the order of their curves, as a sample of the whole clip would write them.
        for (std::size_t i = 0; i < st.curveChannels.size(); ++i)
            if (lastCurve[st.curveChannels[i]] == static_cast<int>(i))
                st.tracks.push_back(AnimatorState::Track{static_cast<std::uint32_t>(i), st.curveChannels[i]});
        for (std::size_t k = 0; k < channels.size(); ++k)
            if (lastCurve[k] < 0) st.restChannels.push_back(static_cast<int>(k));
    }
    for (const AnimatorTransition& t : transitions)
        if (!t.trigger.empty() && std::find(triggers.begin(), triggers.end(), t.trigger) == triggers.end())
            triggers.push_back(t.trigger);
    prepared = true;
}

}  // namespace engine
