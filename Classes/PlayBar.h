// The replay bar: speed, again, play or pause, progress, edit and exit.
// (A stand-in until the bar is built: it has the bar's place, size and the operations the
// workspace calls.)
#ifndef PELORIN_CLASSES_PLAYBAR_H
#define PELORIN_CLASSES_PLAYBAR_H

#include "CIBar.h"

class PlayBar : public CIBar {
public:
    static PlayBar* create();
    bool init() override { return true; }

    /// Speed 32, progress 0.
    void reset();

private:
};

#endif  // PELORIN_CLASSES_PLAYBAR_H
