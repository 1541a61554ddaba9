// What the next frame needs: the changes noted since the last drawn frame, the display sources
// and whether frames can be seen.
#include "CCDisplayChanges.h"

#include <algorithm>

NS_CC_BEGIN

namespace {

// true at start, when nothing was drawn yet
bool s_bNeedsDisplay = true;
bool s_bSkipsUnchangedFrames = false;
bool s_bShowing = true;
unsigned long long s_uDrawnFrames = 0;

std::vector<CCDisplaySource*>& sources() {
    static std::vector<CCDisplaySource*>* list = new std::vector<CCDisplaySource*>();
    return *list;
}

}  // namespace

void CCDisplayChanges::setNeedsDisplay() { s_bNeedsDisplay = true; }

bool CCDisplayChanges::needsDisplay() { return s_bNeedsDisplay; }

void CCDisplayChanges::setSkipsUnchangedFrames(bool skip) {
    s_bSkipsUnchangedFrames = skip;
    s_bNeedsDisplay = true;
}

bool CCDisplayChanges::skipsUnchangedFrames() { return s_bSkipsUnchangedFrames; }

void CCDisplayChanges::setShowing(bool showing) { s_bShowing = showing; }

bool CCDisplayChanges::isShowing() { return s_bShowing; }

void CCDisplayChanges::addSource(CCDisplaySource* source) {
    std::vector<CCDisplaySource*>& list = sources();
    if (source != NULL && std::find(list.begin(), list.end(), source) == list.end()) {
        list.push_back(source);
        s_bNeedsDisplay = true;
    }
}

void CCDisplayChanges::removeSource(CCDisplaySource* source) {
    std::vector<CCDisplaySource*>& list = sources();
    auto it = std::find(list.begin(), list.end(), source);
    if (it != list.end()) {
        list.erase(it);
        s_bNeedsDisplay = true;
    }
}

bool CCDisplayChanges::frameIsDue(bool pending) {
    if (!s_bSkipsUnchangedFrames) {
        return true;
    }
    // what no one can see waits, still due, until it can be seen
    if (!s_bShowing) {
        return false;
    }
    if (s_bNeedsDisplay || pending) {
        return true;
    }
    for (CCDisplaySource* source : sources()) {
        if (source->displayChanged()) {
            return true;
        }
    }
    return false;
}

void CCDisplayChanges::frameDrawn() {
    s_bNeedsDisplay = false;
    ++s_uDrawnFrames;
}

unsigned long long CCDisplayChanges::drawnFrames() { return s_uDrawnFrames; }

NS_CC_END
