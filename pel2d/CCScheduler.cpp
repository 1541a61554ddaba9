#include "CCScheduler.h"

NS_CC_BEGIN

CCTimer::CCTimer()
    : m_pTarget(NULL)
    , m_fElapsed(-1.0f)
    , m_bRunForever(false)
    , m_bUseDelay(false)
    , m_uTimesExecuted(0)
    , m_uRepeat(0)
    , m_fDelay(0.0f)
    , m_fInterval(0.0f)
    , m_pfnSelector(NULL)
    , m_nScriptHandler(0)
{
}

bool CCTimer::initWithScriptHandler(int nHandler, float seconds)
{
    m_nScriptHandler = nHandler;
    m_fElapsed = -1.0f;
    m_fInterval = seconds;
    return true;
}

NS_CC_END
