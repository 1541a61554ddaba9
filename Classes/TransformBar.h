// The transform bar, the property bar of the transform mode: the rotation angle of the active
// layer by slider (0-360 degrees) or typed into an edit box, previewed by the canvas view, and
// the apply and cancel buttons. The pending transform, its preview and the handles belong to
// the canvas view; the bar converts its controls into calls and keeps its two angle controls in
// step.
#ifndef PELORIN_CLASSES_TRANSFORMBAR_H
#define PELORIN_CLASSES_TRANSFORMBAR_H

#include <string>

#include "CCControlSlider.h"
#include "CCEditBox.h"
#include "CIBar.h"
class DrawView;

class TransformBar : public CIBar, public pel2d::extension::CCEditBoxDelegate {
public:
    static TransformBar* create();
    bool init() override { return true; }
    virtual ~TransformBar();

    /// The bar's size, then its controls laid out for its height.
    void setContentSize(const pel2d::CCSize& size) override;
    void SetView(DrawView* view) { m_pView = view; }
    /// The bar, then the edit box and its text field, shown or hidden.
    void setVisible(bool visible) override;
    /// Observer of "notificationSetTransformBar": the angle back to 0.
    void setUIValue(pel2d::CCObject* object = nullptr);

    void sliderValueChanged(pel2d::CCObject* sender, pel2d::extension::CCControlEvent event);
    void applyTransform(pel2d::CCObject* sender, pel2d::extension::CCControlEvent event);
    void cancelTransform(pel2d::CCObject* sender, pel2d::extension::CCControlEvent event);

    void editBoxEditingDidBegin(pel2d::extension::CCEditBox* box) override;
    /// The box shows the angle with one decimal again (it is not rewritten while it is typed in).
    void editBoxEditingDidEnd(pel2d::extension::CCEditBox* box) override;
    /// The typed angle: the slider follows (clamped), the layer previews the typed angle.
    void editBoxTextChanged(pel2d::extension::CCEditBox* box, const std::string& text) override;
    void editBoxReturn(pel2d::extension::CCEditBox* box) override;

    pel2d::extension::CCControlSlider* getAngleSlider() const { return m_pAngleSlider; }
    pel2d::extension::CCEditBox* getAngleEditBox() const { return m_pAngleEditBox; }

    /// A typed angle: the number at the start of the text (white space skipped, C locale), 0
    /// when there is none or when it is not a finite float ("nan", "inf", "1e999").
    static float parseAngle(const std::string& text);
    /// An angle as the box shows it: one decimal, C locale.
    static std::string formatAngle(float degrees);

private:
    void initUI(float height);

    DrawView* m_pView = nullptr;
    pel2d::extension::CCControlSlider* m_pAngleSlider = nullptr;
    pel2d::extension::CCEditBox* m_pAngleEditBox = nullptr;
    bool m_bTyping = false;  // the slider follows a typed angle: the box keeps its text
};

#endif  // PELORIN_CLASSES_TRANSFORMBAR_H
