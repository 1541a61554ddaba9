// The tab view: layout, selection and tab images.
#include "CITabView.h"

#include "CIImages.h"
#include "support/CCPointExtension.h"

using namespace pel2d;
using namespace pel2d::extension;

// Lays out a row of tab buttons over a stack of equally sized pages and swaps the attached page
// when a button fires. setContentSize must run first, because it makes the buttons and pages that
// getTab, getTabButton and setTabImage look up. A button's tag carries its tab index to
// onSelectTab, which detaches the pages, attaches the chosen one and reports the change through
// onTabChanged.
const float CITabView::kTabHeight = 30;

namespace {

const char* const kBackgroundImage = "citabview_bg.png";
const char* const kPlaceholderImage = "Icon.png";
const ccColor3B kSelectedTint = {166, 166, 166};
// White leaves the image's own colours unchanged; the selected tint shows them at about 65%
// brightness.
const ccColor3B kUnselectedTint = {255, 255, 255};
const int kShownPageZOrder = 1;
const int kHiddenPageZOrder = 0;

void tintBackground(CCControlButton* button, const ccColor3B& tint) {
    if (button != nullptr && button->getBackgroundSprite() != nullptr) {
        button->getBackgroundSprite()->setColor(tint);
    }
}

}  // namespace

CITabView::CITabView(int count) : m_nTabCount(count), m_nSelectedTab(-1) {}

CITabView::~CITabView() {
    removeAllChildren();
    // Each page still has the reference from its new, held by m_pages, whether it was attached or
    // not.
    for (CITabLayer* page : m_pages) {
        page->release();
    }
}

CCControlButton* CITabView::getTabButton(int i) {
    return i >= 0 && i < static_cast<int>(m_tabButtons.size()) ? m_tabButtons[static_cast<size_t>(i)] : nullptr;
}

void CITabView::setContentSize(const CCSize& size) {
    CCLayer::setContentSize(size);
    const float w = size.width;
    const float h = size.height;

    if (CCSprite* background = ciSpriteStretchedTo(kBackgroundImage, size)) {
        background->setPosition(ccp(w / 2, h / 2));
        addChild(background, 0);
    }

    if (m_tabButtons.empty()) {
        for (int i = 0; i < m_nTabCount; ++i) {
            CCControlButton* button = CCControlButton::create(ciWholeImageNineSlice(kPlaceholderImage));
            if (button == nullptr) {
                continue;
            }
            button->setTag(i);
            button->setSelected(true);
            addChild(button, 0);
            m_tabButtons.push_back(button);
            button->addTargetWithActionForControlEvents(this, cccontrol_selector(CITabView::onSelectTab),
                                                        CCControlEventTouchUpInside);
            button->setTouchPriority(kButtonTouchPriority);
        }
    }
    if (!m_tabButtons.empty()) {
        // The division is sound because buttons exist only for a count of at least 1. With w = 320
        // and four tabs, each is 80 wide and the centres stand at 40, 120, 200 and 280.
        const float tabWidth = w / static_cast<float>(m_nTabCount);
        for (size_t i = 0; i < m_tabButtons.size(); ++i) {
            m_tabButtons[i]->setPreferredSize(CCSize(tabWidth, kTabHeight));
            m_tabButtons[i]->setPosition(ccp((static_cast<float>(i) + 0.5f) * tabWidth, h - kTabHeight / 2));
        }
    }

    if (m_pages.empty() && m_nTabCount >= 1) {
        for (int i = 0; i < m_nTabCount; ++i) {
            m_pages.push_back(new CITabLayer());
        }
        // The first page is shown from the start, although m_nSelectedTab stays -1 until a tab is
        // chosen or setTabImage marks tab 0.
        addChild(m_pages[0], kShownPageZOrder);
    }
    // Detached pages are sized too, so choosing a tab later needs no layout.
    for (CITabLayer* page : m_pages) {
        page->setContentSize(CCSize(w, h - kTabHeight));
        page->setPosition(CCPointZero);
    }
}

void CITabView::onTabChanged(CITabView*, int, int) {}

void CITabView::onSelectTab(CCObject* sender, unsigned int) {
    CCNode* node = dynamic_cast<CCNode*>(sender);
    if (node == nullptr) {
        return;
    }
    const int tab = node->getTag();
    for (size_t i = 0; i < m_pages.size(); ++i) {
        m_pages[i]->setZOrder(kHiddenPageZOrder);
        // Without cleanup, the page keeps its actions and schedules for when it is attached again.
        removeChild(m_pages[i], false);
        tintBackground(getTabButton(static_cast<int>(i)), kUnselectedTint);
    }
    if (tab >= 0 && tab < static_cast<int>(m_pages.size())) {
        m_pages[static_cast<size_t>(tab)]->setZOrder(kShownPageZOrder);
        addChild(m_pages[static_cast<size_t>(tab)], kShownPageZOrder);
        tintBackground(getTabButton(tab), kSelectedTint);
        const int previous = m_nSelectedTab;
        // The hook runs with the new page already attached but before m_nSelectedTab changes, so
        // getSelectedTab still returns the previous tab inside it. On the first selection
        // previousTab may be -1.
        onTabChanged(this, previous, tab);
        m_nSelectedTab = tab;
    }
}

CITabLayer* CITabView::getTab(int i) {
    return i >= 0 && i < static_cast<int>(m_pages.size()) ? m_pages[static_cast<size_t>(i)] : nullptr;
}

void CITabView::setTabImage(int i, const char* file) {
    CCControlButton* button = getTabButton(i);
    if (button == nullptr) {
        return;
    }
    CCScale9Sprite* background = ciWholeImageNineSlice(file);
    if (background == nullptr) {
        return;
    }
    button->setBackgroundSpriteForState(background, CCControlStateNormal);
    // Tinted after the exchange, since the new sprite does not carry the old one's tint.
    // onTabChanged is not called here.
    if (i == 0) {
        tintBackground(button, kSelectedTint);
        m_nSelectedTab = 0;
    }
}
