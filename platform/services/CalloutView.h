#pragma once
#include <memory>
#include <string>

#include "platform/ui/Label.h"
#include "platform/ui/View.h"

namespace platform {

// The bubble a map shows above a selected annotation's view: its title (and subtitle) and, at the right, the
// view's accessory; a pointer at the bottom middle points at the annotation. Taps on it stay on it (only
// the accessory reacts). Made and placed by the map.
class CalloutView : public View {
public:
    static constexpr double kHeight = 46;
    static constexpr double kPointerHeight = 10;
    static constexpr double kPadding = 12;
    static constexpr double kMaximumWidth = 300;

    static std::shared_ptr<CalloutView> create(const std::string& title, const std::string& subtitle,
                                               std::shared_ptr<View> accessory);
    CalloutView(const std::string& title, const std::string& subtitle, std::shared_ptr<View> accessory);

    std::shared_ptr<Label> titleLabel() const { return titleLabel_; }
    std::shared_ptr<Label> subtitleLabel() const { return subtitleLabel_; }
    std::shared_ptr<View> accessoryView() const { return accessory_; }
    // The width that shows the texts and the accessory, within kMaximumWidth and `limit`.
    double fittingWidth(double limit) const;

    void layoutSubviews() override;
    bool drawsContent() const override { return true; }
    void drawRect(GraphicsContext& context, Rect rect) override;
    void touchesBegan(const Touches& touches, const Event* event) override {}
    void touchesEnded(const Touches& touches, const Event* event) override {}

private:
    std::shared_ptr<Label> titleLabel_;
    std::shared_ptr<Label> subtitleLabel_;
    std::shared_ptr<View> accessory_;
};

}  // namespace platform
