#pragma once
#include <memory>

#include "platform/graphics/Geometry.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

// The framework's modal wait box, one per process: a full-window dimmed overlay with a dark rounded box
// holding a large white spinner and the framework's "quarvo_loading" text. It follows the device's
// orientation while it lies on the key window.
//
// QXAppState shows it while its wait count is at least 1: `instance` installs the box as the activity
// state's wait handler, so whatever starts the framework asks for `instance` once (and again after the
// activity state was made anew).
class QXWaitView : public platform::View {
public:
    static constexpr const char* kLoadingKey = "quarvo_loading";
    static constexpr double kCornerRadius = 15;

    static std::shared_ptr<QXWaitView> instance();
    QXWaitView();
    ~QXWaitView() override;

    // Lays the overlay over the application's window and fades it in; nothing when it is already shown.
    void show();
    // Takes the overlay off its window at once; nothing when it is not shown.
    void hide();

    void layoutSubviews() override;
    // The usable screen size for an orientation: sides exchanged in landscape, less the status bar.
    platform::Size sizeInOrientation(platform::InterfaceOrientation orientation) const;
    void deviceDidChangeOrientation();

    std::shared_ptr<platform::ActivityIndicatorView> activityIndicator() const { return activityIndicator_; }
    void setActivityIndicator(std::shared_ptr<platform::ActivityIndicatorView> v) { activityIndicator_ = std::move(v); }
    std::shared_ptr<platform::Label> activityTextLabel() const { return activityTextLabel_; }
    void setActivityTextLabel(std::shared_ptr<platform::Label> label) { activityTextLabel_ = std::move(label); }
    std::shared_ptr<platform::View> activityView() const { return activityView_; }
    void setActivityView(std::shared_ptr<platform::View> view) { activityView_ = std::move(view); }

private:
    static std::shared_ptr<QXWaitView> sharedView();
    void observeOrientation();

    std::shared_ptr<platform::ActivityIndicatorView> activityIndicator_;
    std::shared_ptr<platform::Label> activityTextLabel_;
    std::shared_ptr<platform::View> activityView_;
    bool observing_ = false;
};
