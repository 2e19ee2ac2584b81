#pragma once
#include <memory>

#include "framework/navigation/QXBaseFrontViewController.h"
#include "framework/ui/QXListView.h"
#include "platform/ui/Label.h"

class QXLink;

// The support hub: the framework content's links of the page "Support", rebuilt on every appearance. A link
// whose type has a content agent opens through it; any other link leads to phone support.
class QXCustomerSupportViewController : public QXBaseFrontViewController {
public:
    static constexpr const char* kClassName = "QXCustomerSupportViewController";
    static constexpr const char* kSupportPage = "Support";

    // Made with the default interface file.
    static std::shared_ptr<QXCustomerSupportViewController> create();
    QXCustomerSupportViewController();
    ~QXCustomerSupportViewController() override;

    std::shared_ptr<QXListView> listView() const { return listView_; }
    std::shared_ptr<platform::Label> headerLabel() const { return headerLabel_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidUnload() override;

    void reloadScreen();
    void linkCellTap(const std::shared_ptr<QXLink>& link);
    void preferredContentSizeChanged();

private:
    std::shared_ptr<QXListView> listView_;
    std::shared_ptr<platform::Label> headerLabel_;
};
