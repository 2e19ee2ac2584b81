#pragma once
#include <map>
#include <memory>
#include <string>

#include "app/look/TTAlertView.h"
#include "platform/foundation/Object.h"

class SSAlertView;

// What a confirmation alert reports.
class SSAlertViewDelegate {
public:
    virtual ~SSAlertViewDelegate() = default;
    // The action button (index 1) was tapped.
    virtual void alertViewDidSelectActionButton(SSAlertView&) = 0;
    // Any other button: the cancel button, or the single "OK" of a simple alert.
    virtual void alertViewDidSelectCancelButton(SSAlertView&) {}
};

// The shared confirmation alert: builds one TTAlertView for each confirmation (cancel at index 0, the action
// at index 1) or simple alert (a single "OK"), styles it and shows it.
//
// Callers set themselves as the delegate right before showing. Each shown alert reports to the delegate
// that was set when it was shown, so an alert that another alert covered still answers the screen that
// asked it.
class SSAlertView : public platform::Object, public TTAlertViewDelegate {
public:
    static constexpr const char* kSimpleAlertButtonTitle = "OK";
    static constexpr int kActionButtonIndex = 1;

    static std::shared_ptr<SSAlertView> shared();

    std::shared_ptr<SSAlertViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<SSAlertViewDelegate> delegate) { delegate_ = std::move(delegate); }

    // Both answer the alert on screen.
    std::shared_ptr<TTAlertView> showAlertWithTitle(const std::string& title, const std::string& message,
                                                    const std::string& actionButtonTitle,
                                                    const std::string& cancelTitle);
    std::shared_ptr<TTAlertView> showSimpleAlertWithTitle(const std::string& title, const std::string& message);

    // The custom alert's reports.
    void clickedButtonAtIndex(TTAlertView& alert, int buttonIndex) override;
    void didDismissWithButtonIndex(TTAlertView& alert, int buttonIndex) override;

    SSAlertView() = default;

private:
    std::shared_ptr<TTAlertView> present(std::shared_ptr<TTAlertView> alert);
    static void style(TTAlertView& alert);

    std::weak_ptr<SSAlertViewDelegate> delegate_;
    std::map<const TTAlertView*, std::weak_ptr<SSAlertViewDelegate>> shownWith_;  // alert -> its delegate
};
