// The eraser bar: the property bar of the eraser mode. One button per eraser of the eraser list
// "eraser.txt" (an eraser is a brush of the package) and the four brush sliders; the chosen eraser
// becomes the canvas view's brush through the BrushDelegate and its slider values live in the
// brush parameter memory, as on the brushes bar.
#ifndef PELORIN_CLASSES_ERASERBAR_H
#define PELORIN_CLASSES_ERASERBAR_H

#include <string>
#include <vector>

#include "BrushDelegate.h"
#include "BrushSliders.h"
#include "CCControlButton.h"
#include "CIBar.h"

class EraserBar : public CIBar {
public:
    static constexpr int kButtonTouchPriority = -10;
    static constexpr int kSliderTouchPriority = -10;
    /// The eraser list, a resource of the application.
    static const char* const kListFile;

    EraserBar();
    virtual ~EraserBar();
    static EraserBar* create();
    /// Reads the eraser list.
    bool init() override;

    void setContentSize(const pel2d::CCSize& size) override;

    void setBrushDelegate(BrushDelegate* delegate) { m_pDelegate = delegate; }
    BrushDelegate* getBrushDelegate() { return m_pDelegate; }
    /// The selected eraser becomes the canvas view's brush and its remembered values return;
    /// nothing when the list is empty.
    void setCurrentEraser();
    void setSliderValueFromRecord();
    void selectEraser(pel2d::CCObject* sender, unsigned int event);
    void sliderValueChanged(pel2d::CCObject* sender, unsigned int event);
    /// Replaces the name list with the checked names of the file.
    void readEraserNameFromFile(const std::string& path);

    const std::vector<std::string>& getNames() const { return m_names; }
    const std::vector<pel2d::extension::CCControlButton*>& getButtons() const { return m_buttons; }
    int getSelectedIndex() const { return m_nSelected; }
    pel2d::CCSprite* getSeparator() const { return m_pSeparator; }
    pel2d::extension::CCControlSlider* getSlider(int tag) const { return m_sliders.slider(tag); }
    pel2d::CCLabelTTF* getLabel(int tag) const { return m_sliders.label(tag); }

private:
    void initUI(float width, float height);
    std::string selectedName() const;

    std::vector<pel2d::extension::CCControlButton*> m_buttons;
    std::vector<std::string> m_names;
    BrushDelegate* m_pDelegate = nullptr;
    int m_nSelected = 0;
    BrushSliders m_sliders;
    pel2d::CCSprite* m_pToolSprite = nullptr;
    pel2d::CCSprite* m_pSeparator = nullptr;
};

#endif  // PELORIN_CLASSES_ERASERBAR_H
