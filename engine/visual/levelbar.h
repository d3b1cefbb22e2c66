// One channel's LED level bar, as the visual step sees it.
#pragma once

class LevelBar {
public:
    virtual ~LevelBar() = default;
    // A peak above the level moves the level there; the bar's own timer lets it fall.
    virtual void SetPico(int value) = 0;
    // One display frame of the visual step: the level falls for `ms` at the bar's own pace,
    // then `value` is the peak, in one move, so the bar paints once a frame at most.
    virtual void FrameStep(double ms, int value) = 0;
    // A value above the bar's maximum is ignored.
    virtual void SetPosition(int value) = 0;
};
