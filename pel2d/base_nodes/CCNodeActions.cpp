// The node's pass-throughs to its action manager, and the pause and resume of its schedules
// and actions together.
#include "CCNode.h"

#include "actions/CCActionManager.h"

NS_CC_BEGIN

void CCNode::setActionManager(CCActionManager* actionManager) {
    // Setting the manager already held leaves the running actions alone. For a different one, the
    // actions must be removed while m_pActionManager still points at the old manager; they are not
    // carried over to the new one.
    if (actionManager != m_pActionManager) {
        stopAllActions();
        CC_SAFE_RETAIN(actionManager);
        CC_SAFE_RELEASE(m_pActionManager);
        m_pActionManager = actionManager;
    }
}

CCActionManager* CCNode::getActionManager() { return m_pActionManager; }

CCAction* CCNode::runAction(CCAction* action) {
    if (action != NULL && m_pActionManager != NULL) {
        // The last argument is the paused flag, so an action given to a node that is not running
        // waits until the node's actions are resumed.
        m_pActionManager->addAction(action, this, !m_bRunning);
    }
    // The action comes back even when there was no manager to add it to.
    return action;
}

void CCNode::stopAllActions() {
    if (m_pActionManager != NULL) {
        m_pActionManager->removeAllActionsFromTarget(this);
    }
}

void CCNode::stopAction(CCAction* action) {
    if (m_pActionManager != NULL) {
        m_pActionManager->removeAction(action);
    }
}

void CCNode::stopActionByTag(int tag) {
    if (m_pActionManager != NULL) {
        // The cast turns tag -1 into the largest unsigned value; getActionByTag casts the same
        // way, so both look for the same number.
        m_pActionManager->removeActionByTag(static_cast<unsigned int>(tag), this);
    }
}

CCAction* CCNode::getActionByTag(int tag) {
    return m_pActionManager != NULL ? m_pActionManager->getActionByTag(static_cast<unsigned int>(tag), this) : NULL;
}

unsigned int CCNode::numberOfRunningActions() {
    return m_pActionManager != NULL ? m_pActionManager->numberOfRunningActionsInTarget(this) : 0;
}

void CCNode::resumeSchedulerAndActions() {
    // Each pointer is tested on its own, so a missing scheduler does not keep the actions from
    // resuming.
    if (m_pScheduler != NULL) {
        m_pScheduler->resumeTarget(this);
    }
    if (m_pActionManager != NULL) {
        m_pActionManager->resumeTarget(this);
    }
}

void CCNode::pauseSchedulerAndActions() {
    if (m_pScheduler != NULL) {
        m_pScheduler->pauseTarget(this);
    }
    if (m_pActionManager != NULL) {
        m_pActionManager->pauseTarget(this);
    }
}

NS_CC_END
